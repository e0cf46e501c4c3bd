// Two-stage deletion: soft delete into Recently Deleted with undo, restore,
// and the purge that removes records and recordings for good.
#include "library/LibraryViewModel.h"

#include <algorithm>
#include <cmath>

namespace kr::ui {

void LibraryViewModel::deleteSession(const QUuid& id) {
    softDelete({id}, clock_());
}

void LibraryViewModel::deleteSessions(const QSet<QUuid>& ids) {
    softDelete(ids, clock_());
}

void LibraryViewModel::deleteSelected() {
    if (!selectedIDs_.isEmpty())
        softDelete(selectedIDs_, clock_());
    else if (selection_)
        softDelete({*selection_}, clock_());
}

void LibraryViewModel::softDelete(const QSet<QUuid>& ids, Date now) {
    if (ids.isEmpty())
        return;
    // A pending row is the session of a running or just-ended recording: only
    // discardPending() may end it, or its recording could be purged under the
    // recorder's feet.
    QSet<QUuid> targets;
    for (const auto& r : sessions()) {
        if (ids.contains(r.id) && !r.deletedAt && !r.isPending)
            targets.insert(r.id);
    }
    if (targets.isEmpty())
        return;
    // The undo entry exists before the list announces the change, so whatever
    // refreshes on that announcement (the Edit menu's Undo Delete) sees it.
    // It holds only what this call deleted: undoing it must not bring back a
    // session deleted earlier that happened to be in the set.
    lastDeletedIDs_.push_back(targets);
    setDeletedAt(now, targets);
    std::optional<QUuid> next = selection_;
    if (selection_ && ids.contains(*selection_)) {
        next.reset();
        for (const auto& r : sessions()) {
            if (!r.deletedAt && !r.isPending) {
                next = r.id;
                break;
            }
        }
    }
    selectOnly(next);
}

void LibraryViewModel::setDeletedAt(std::optional<Date> date, const QSet<QUuid>& ids) {
    // The shown record follows through the library's recordChanged.
    library_->setDeletedAt(date, ids);
}

void LibraryViewModel::restore(const QSet<QUuid>& ids) {
    if (ids.isEmpty())
        return;
    setDeletedAt(std::nullopt, ids);
    deletedSelection_.subtract(ids);
    emit deletedSelectionChanged();
}

void LibraryViewModel::undoDelete() {
    if (lastDeletedIDs_.empty())
        return;
    const QSet<QUuid> ids = std::move(lastDeletedIDs_.back());
    lastDeletedIDs_.pop_back();
    restore(ids);
}

std::vector<SessionSummary> LibraryViewModel::deletedSessions() const {
    std::vector<SessionSummary> out;
    for (const auto& r : sessions()) {
        if (r.deletedAt)
            out.push_back(r);
    }
    std::stable_sort(out.begin(), out.end(), [](const SessionSummary& a, const SessionSummary& b) {
        return *a.deletedAt > *b.deletedAt;
    });
    return out;
}

void LibraryViewModel::setDeletedSelection(QSet<QUuid> ids) {
    const bool changed = ids != deletedSelection_;
    deletedSelection_ = std::move(ids);
    if (changed)
        emit deletedSelectionChanged();
}

void LibraryViewModel::restoreDeletedSelection() {
    QSet<QUuid> ids;
    for (const auto& r : sessions()) {
        if (r.deletedAt && deletedSelection_.contains(r.id))
            ids.insert(r.id);
    }
    restore(ids);
}

void LibraryViewModel::selectAllDeleted() {
    QSet<QUuid> ids;
    for (const auto& r : sessions()) {
        if (r.deletedAt)
            ids.insert(r.id);
    }
    setDeletedSelection(std::move(ids));
}

void LibraryViewModel::setPurgeRequest(std::optional<PurgeRequest> request) {
    const bool changed = request != purgeRequest_;
    purgeRequest_ = std::move(request);
    if (changed)
        emit purgeRequestChanged();
}

void LibraryViewModel::requestPurge(const QSet<QUuid>& ids) {
    QSet<QUuid> deleted;
    for (const auto& r : sessions()) {
        if (r.deletedAt && ids.contains(r.id))
            deleted.insert(r.id);
    }
    if (!deleted.isEmpty())
        setPurgeRequest(PurgeRequest::sessions(std::move(deleted)));
}

void LibraryViewModel::requestEmptyDeleted() {
    const bool any = std::any_of(sessions().begin(), sessions().end(),
                                 [](const auto& r) { return r.deletedAt; });
    if (any)
        setPurgeRequest(PurgeRequest::everything());
}

void LibraryViewModel::confirmPurge() {
    if (!purgeRequest_)
        return;
    const PurgeRequest request = *purgeRequest_;
    setPurgeRequest(std::nullopt);
    if (request.isEverything()) {
        purgeAllDeleted();
        return;
    }
    // The request names the sessions that were in the bin when it was made;
    // one restored since (from the menu while the alert was open) is not
    // destroyed with the others.
    QSet<QUuid> ids;
    for (const auto& r : sessions()) {
        if (r.deletedAt && request.ids().contains(r.id))
            ids.insert(r.id);
    }
    purge(ids);
}

void LibraryViewModel::purge(const QSet<QUuid>& requested) {
    // Pending sessions are never purged (see softDelete).
    const QSet<QUuid> ids = library_->purge(requested);
    if (ids.isEmpty())
        return;
    if (selection_ && ids.contains(*selection_))
        setSelected(std::nullopt);
    deletedSelection_.subtract(ids);
    emit deletedSelectionChanged();
    for (auto& entry : lastDeletedIDs_)
        entry.subtract(ids);
    std::erase_if(lastDeletedIDs_, [](const QSet<QUuid>& entry) { return entry.isEmpty(); });
}

void LibraryViewModel::purgeAllDeleted() {
    QSet<QUuid> ids;
    for (const auto& r : sessions()) {
        if (r.deletedAt)
            ids.insert(r.id);
    }
    purge(ids);
}

void LibraryViewModel::purgeExpired(Date now) {
    QSet<QUuid> ids;
    for (const auto& r : sessions()) {
        if (r.deletedAt &&
            now.secondsSinceReference - r.deletedAt->secondsSinceReference >= retention)
            ids.insert(r.id);
    }
    purge(ids);
}

int LibraryViewModel::daysUntilPurge(const SessionSummary& row, Date now) {
    if (!row.deletedAt)
        return 0;
    const double elapsed = now.secondsSinceReference - row.deletedAt->secondsSinceReference;
    const double days = std::ceil((retention - elapsed) / 86'400.0);
    // A deletion date in the future (the clock was set back) never promises
    // more than the retention.
    constexpr double most = retention / 86'400.0;
    if (!(days > 0))
        return 0;
    return static_cast<int>(std::min(days, most));
}

} // namespace kr::ui
