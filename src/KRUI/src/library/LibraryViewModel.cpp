#include "library/LibraryViewModel.h"

#include "KRPersistence/FileSessionStore.h"
#include "KRPersistence/ModelContainer.h"
#include "KRPersistence/ObjectSessionStore.h"
#include "KRPersistence/RecordingFiles.h"
#include "library/SessionTitleCleaning.h"

#include <KRCore/Futures.h>
#include <QClipboard>
#include <QGuiApplication>
#include <QMetaObject>
#include <QPromise>
#include <QStringList>
#include <utility>

namespace kr::ui {

// --- creation and store ---

LibraryViewModel::StoreLocations LibraryViewModel::StoreLocations::defaults() {
    return {std::nullopt, FileSessionStore::defaultDirectory(), recordings::defaultFolder()};
}

LibraryViewModel::StoreChoice LibraryViewModel::openStore(const StoreLocations& locations) {
    std::optional<LibraryError> error;
    try {
        SessionModelContainer container(locations.storeFile, false);
        auto store =
            std::make_unique<ObjectSessionStore>(container, locations.recordingsFolder,
                                                 QStringLiteral("local"), locations.sessionsFolder);
        // Sessions an earlier run could only keep as files (the store refused
        // them, or could not be opened at all) go back into the store before
        // anything is listed, purged or adopted.
        store->takeBackKeptSessions();
        return {std::move(store), false, std::nullopt};
    } catch (const ModelContainerError& e) {
        error = e.reason() == StoreRefusal::damaged      ? LibraryError::storeDamaged
                : e.reason() == StoreRefusal::unreadable ? LibraryError::storeUnreadable
                                                         : LibraryError::storeUnavailable;
    } catch (const std::exception&) {
        error = LibraryError::storeUnavailable;
    }
    return {
        std::make_unique<FileSessionStore>(locations.sessionsFolder, locations.recordingsFolder),
        true, error};
}

LibraryViewModel::LibraryViewModel(std::unique_ptr<SessionStoring> store, Date now, QObject* parent)
    : LibraryViewModel(store ? StoreChoice{std::move(store), false, std::nullopt}
                             : openStore(StoreLocations::defaults()),
                       now, parent) {}

LibraryViewModel::LibraryViewModel(StoreChoice choice, Date now, QObject* parent)
    : QObject(parent), raw_(choice.store.get()),
      store_(std::make_shared<SharedSessionStore>(std::move(choice.store))),
      pending_(std::make_unique<session::PendingSession>(store_, &LibraryViewModel::defaultTitle)),
      actor_(std::make_unique<LibraryStore>(
          store_, [pending = pending_.get()] { return pending->flush(); }, this)),
      isFallback_(choice.isFallback), lastError_(choice.error), clock_(&Date::now) {
    // Opening reads the rows (and the pending session's record, which the
    // recording flow takes up at once) before the library is shown; nothing
    // else uses the store yet.
    {
        const auto store = store_->lock();
        sessions_ = store->summaries();
        if (store->lastReadFailed() && !lastError_)
            lastError_ = LibraryError::storeUnreadable;
        for (const SessionSummary& r : sessions_) {
            if (!r.isPending)
                continue;
            if (auto record = store->session(r.id))
                held_.insert_or_assign(r.id, std::move(*record));
            break;
        }
    }
    connect(pending_.get(), &session::PendingSession::recordChanged, this,
            &LibraryViewModel::takePendingRecord);
    connect(pending_.get(), &session::PendingSession::written, this,
            [this](const session::PendingSessionWritten& event) {
                noteWritten(event);
                finishKeeping(event);
            });
    // A pending session left by the last run is the pending session's to end.
    followPendingRow();
    holdSelection();
    purgeExpired(now);
}

LibraryViewModel::~LibraryViewModel() {
    // Both still write what they were handed; the outcomes are no one's
    // concern now.
    actor_.reset();
    pending_.reset();
}

SessionStoring& LibraryViewModel::store() const {
    return *raw_;
}

QFuture<void> LibraryViewModel::flushWrites() const {
    return actor_->flush();
}

QFuture<void> LibraryViewModel::settled() {
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> future = promise->future();
    settleInto(std::move(promise));
    return future;
}

void LibraryViewModel::settleInto(std::shared_ptr<QPromise<void>> promise) {
    actor_->run([](SessionStoring&) { return 0; },
                [this, promise](int) {
                    // The pending session's outcomes of writes before this
                    // are in.
                    pending_->takeWritten();
                    // A record read since handed its changes on as new writes.
                    if (!loading_.empty() || !storing_.empty() || !writing_.empty()) {
                        settleInto(promise);
                        return;
                    }
                    promise->finish();
                });
}

void LibraryViewModel::followPendingRow() {
    // A pending session removed behind the library's back is gone: a
    // recording that still runs makes a new one from its next snapshot.
    if (const auto& id = pending_->id(); id && rowIndex(*id) < 0)
        pending_->restore(std::nullopt);
    if (pending_->id())
        return;
    for (const auto& r : sessions_) {
        if (r.isPending) {
            pending_->restore(session(r.id));
            return;
        }
    }
}

void LibraryViewModel::takePendingRecord(const Session& record, std::uint64_t sequence) {
    writing_.insert_or_assign(record.id, sequence);
    if (rowIndex(record.id) < 0) {
        sessions_.insert(sessions_.begin(), record.summary());
        emit sessionsChanged();
    }
    settleRecord(record);
}

void LibraryViewModel::noteWritten(const session::PendingSessionWritten& event) {
    noteWrite(event.outcome);
    const auto writing = writing_.find(event.id);
    // An older write's outcome says nothing of the record now held.
    if (writing == writing_.end() || writing->second != event.sequence)
        return;
    writing_.erase(writing);
    if (event.outcome) {
        unsaved_.insert(event.id);
        return;
    }
    unsaved_.remove(event.id);
    release(event.id);
}

void LibraryViewModel::noteStored(const QUuid& id, std::uint64_t sequence,
                                  std::optional<StoreWriteError> outcome) {
    noteWrite(outcome);
    const auto storing = storing_.find(id);
    // An older save's outcome says nothing of the record now held.
    if (storing == storing_.end() || storing->second != sequence)
        return;
    storing_.erase(storing);
    if (outcome) {
        unsaved_.insert(id);
        return;
    }
    unsaved_.remove(id);
    release(id);
}

bool LibraryViewModel::needsHolding(const QUuid& id) const {
    if (selection_ == id || unsaved_.contains(id) || writing_.contains(id) || storing_.contains(id))
        return true;
    const auto held = held_.find(id);
    return held != held_.end() && held->second.isPending;
}

void LibraryViewModel::release(const QUuid& id) {
    if (!needsHolding(id))
        held_.erase(id);
}

QString LibraryViewModel::lastErrorMessage() const {
    return lastError_ ? libraryErrorMessage(*lastError_) : QString();
}

void LibraryViewModel::noteError(LibraryError error) {
    // A store that could not be opened stays the warning for the whole run.
    if (lastError_ == LibraryError::storeUnavailable || lastError_ == LibraryError::storeDamaged ||
        lastError_ == LibraryError::storeUnreadable)
        return;
    if (lastError_ == error)
        return;
    lastError_ = error;
    emit lastErrorChanged();
}

void LibraryViewModel::noteWrite(std::optional<StoreWriteError> outcome) {
    if (outcome)
        noteError(*outcome == StoreWriteError::keptAsFile ? LibraryError::writeKeptAsFile
                                                          : LibraryError::writeFailed);
}

void LibraryViewModel::save(const Session& record, Stored stored) {
    if (record.isPending || pending_->owns(record.id)) {
        // Its outcome comes back as the pending session's event.
        writing_.insert_or_assign(record.id, pending_->write(record));
        return;
    }
    const std::uint64_t sequence = ++storeSequence_;
    storing_.insert_or_assign(record.id, sequence);
    actor_->run(
        [record](SessionStoring& store) {
            store.save(record);
            return store.lastWriteError();
        },
        [this, id = record.id, sequence, stored](std::optional<StoreWriteError> outcome) {
            noteStored(id, sequence, outcome);
            if (stored)
                stored(outcome);
        });
}

void LibraryViewModel::write(const Session& record) {
    save(record);
    settleRecord(record);
}

void LibraryViewModel::withSession(const QUuid& id, Change change) {
    if (const auto held = held_.find(id); held != held_.end()) {
        change(held->second);
        return;
    }
    auto& waiting = loading_[id];
    waiting.push_back(std::move(change));
    if (waiting.size() > 1)
        return;
    actor_->run([id](SessionStoring& store) { return store.session(id); },
                [this, id](std::optional<Session> record) { loaded(id, std::move(record)); });
}

void LibraryViewModel::loaded(const QUuid& id, std::optional<Session> record) {
    auto node = loading_.extract(id);
    if (node.empty())
        return;
    const SessionSummary* r = row(id);
    // Purged since the read was handed over: nothing may write it back.
    if (!r)
        record.reset();
    if (record && !held_.contains(id)) {
        // A deletion or restore handed over after the read is in the row
        // already; a change written now must not undo it.
        record->deletedAt = r->deletedAt;
        held_.insert_or_assign(id, *record);
    }
    for (Change& change : node.mapped())
        change(record ? session(id) : std::nullopt);
    release(id);
    if (selection_ == id)
        setSelected(session(id));
}

QFuture<std::optional<Session>> LibraryViewModel::read(const QUuid& id) {
    if (auto record = session(id))
        return readyFuture(std::move(record));
    auto promise = std::make_shared<QPromise<std::optional<Session>>>();
    promise->start();
    QFuture<std::optional<Session>> future = promise->future();
    withSession(id, [promise](std::optional<Session> record) {
        promise->addResult(std::move(record));
        promise->finish();
    });
    return future;
}

struct LibraryViewModel::Reloaded {
    std::vector<SessionSummary> rows;
    bool failed = false;
    std::vector<Session> pending;
};

void LibraryViewModel::reload() {
    actor_->run(
        [](SessionStoring& store) {
            Reloaded out;
            out.rows = store.summaries();
            out.failed = store.lastReadFailed();
            for (const SessionSummary& r : out.rows) {
                if (!r.isPending)
                    continue;
                if (auto record = store.session(r.id))
                    out.pending.push_back(std::move(*record));
            }
            return out;
        },
        [this](Reloaded r) { reloaded(std::move(r)); });
}

void LibraryViewModel::reloaded(Reloaded reloaded) {
    setSessions(std::move(reloaded.rows));
    if (reloaded.failed)
        noteError(LibraryError::storeUnreadable);
    held_.clear();
    unsaved_.clear();
    for (Session& record : reloaded.pending) {
        const QUuid id = record.id;
        held_.insert_or_assign(id, std::move(record));
    }
    followPendingRow();
    holdSelection();
}

// --- rows and selection ---

void LibraryViewModel::setSessions(std::vector<SessionSummary> rows) {
    const bool changed = rows != sessions_;
    sessions_ = std::move(rows);
    if (changed)
        emit sessionsChanged();
}

std::vector<SessionSummary> LibraryViewModel::activeSessions() const {
    std::vector<SessionSummary> out;
    for (const auto& r : sessions_) {
        if (!r.deletedAt && !r.isPending)
            out.push_back(r);
    }
    return out;
}

const SessionSummary* LibraryViewModel::row(const QUuid& id) const {
    const qsizetype i = rowIndex(id);
    return i < 0 ? nullptr : &sessions_[static_cast<size_t>(i)];
}

qsizetype LibraryViewModel::rowIndex(const QUuid& id) const {
    for (size_t i = 0; i < sessions_.size(); ++i) {
        if (sessions_[i].id == id)
            return static_cast<qsizetype>(i);
    }
    return -1;
}

void LibraryViewModel::setSelection(std::optional<QUuid> id) {
    const bool changed = id != selection_;
    selection_ = id;
    if (!changed)
        return;
    holdSelection();
    emit selectionChanged();
}

void LibraryViewModel::setSelected(std::optional<Session> session) {
    const bool changed = session != selected_;
    selected_ = std::move(session);
    if (changed)
        emit selectedChanged();
}

void LibraryViewModel::setSelectedIDs(QSet<QUuid> ids) {
    const bool changed = ids != selectedIDs_;
    selectedIDs_ = std::move(ids);
    // Extending the multiple selection keeps the detail; a new one without the
    // shown session shows its first member in list order, so the detail never
    // depends on the set's hash order.
    if (!(selection_ && selectedIDs_.contains(*selection_))) {
        std::optional<QUuid> first;
        for (const auto& r : sessions_) {
            if (selectedIDs_.contains(r.id)) {
                first = r.id;
                break;
            }
        }
        setSelection(first);
    }
    if (changed)
        emit selectedIDsChanged();
}

void LibraryViewModel::selectOnly(const std::optional<QUuid>& id) {
    setSelection(id);
    setSelectedIDs(id ? QSet<QUuid>{*id} : QSet<QUuid>{});
}

void LibraryViewModel::selectAll() {
    QSet<QUuid> ids;
    for (const auto& r : sessions_) {
        if (!r.deletedAt && !r.isPending)
            ids.insert(r.id);
    }
    setSelectedIDs(std::move(ids));
}

void LibraryViewModel::holdSelection() {
    for (auto it = held_.begin(); it != held_.end();) {
        if (needsHolding(it->first))
            ++it;
        else
            it = held_.erase(it);
    }
    if (selection_) {
        if (auto record = session(*selection_)) {
            setSelected(std::move(record));
            return;
        }
        // Shown once it is read (loaded() holds it while it is the selection).
        setSelected(std::nullopt);
        if (row(*selection_))
            withSession(*selection_, [](std::optional<Session>) {});
        return;
    }
    setSelected(std::nullopt);
}

std::optional<Session> LibraryViewModel::session(const QUuid& id) const {
    const auto it = held_.find(id);
    if (it != held_.end())
        return it->second;
    return std::nullopt;
}

void LibraryViewModel::settle(const Session& record) {
    // Saved behind the library's back: whatever that write's outcome, it is
    // not one of the library's writes.
    if (!writing_.contains(record.id) && !storing_.contains(record.id))
        unsaved_.remove(record.id);
    settleRecord(record);
}

void LibraryViewModel::settleRecord(const Session& record) {
    const QUuid& id = record.id;
    if (needsHolding(id) || record.isPending)
        held_.insert_or_assign(id, record);
    else
        held_.erase(id);
    if (selection_ == id && selected_ != record)
        setSelected(record);
    const qsizetype i = rowIndex(id);
    if (i < 0)
        return;
    SessionSummary summary = record.summary();
    auto& current = sessions_[static_cast<size_t>(i)];
    if (current == summary)
        return;
    current = std::move(summary);
    emit sessionsChanged();
}

// --- copying ---

void LibraryViewModel::copySelected() {
    QSet<QUuid> ids = selectedIDs_;
    if (ids.isEmpty() && selection_)
        ids.insert(*selection_);
    // In row order: the transcripts held now, the others read on the store's
    // actor, where the writes handed over before are done.
    struct Part {
        QUuid id;
        std::optional<QString> transcript;
    };
    std::vector<Part> parts;
    bool allHeld = true;
    for (const auto& r : sessions_) {
        if (!ids.contains(r.id))
            continue;
        const auto record = session(r.id);
        allHeld = allHeld && record.has_value();
        parts.push_back({r.id, record ? std::optional<QString>(record->transcript) : std::nullopt});
    }
    const auto joined = [](const std::vector<Part>& from, SessionStoring* store) {
        QStringList transcripts;
        for (const Part& part : from) {
            if (part.transcript) {
                transcripts.push_back(*part.transcript);
            } else if (store) {
                if (const auto record = store->session(part.id))
                    transcripts.push_back(record->transcript);
            }
        }
        return transcripts.join(QStringLiteral("\n\n"));
    };
    if (allHeld) {
        putOnClipboard(joined(parts, nullptr));
        return;
    }
    actor_->run([parts, joined](SessionStoring& store) { return joined(parts, &store); },
                [this](const QString& text) { putOnClipboard(text); });
}

void LibraryViewModel::putOnClipboard(const QString& text) {
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (text.isEmpty() || !app)
        return;
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(text);
    emit copied(text);
}

// --- renaming ---

bool LibraryViewModel::rename(const QUuid& id, const QString& typed) {
    const QString title = cleanedSessionTitle(typed);
    if (title.isEmpty())
        return false;
    const qsizetype i = rowIndex(id);
    if (i < 0 || sessions_[static_cast<size_t>(i)].title == title)
        return false;
    const QString before = sessions_[static_cast<size_t>(i)].title;
    if (!held_.contains(id)) {
        // The row shows the title now; the record follows once it is read.
        sessions_[static_cast<size_t>(i)].title = title;
        emit sessionsChanged();
    }
    withSession(id, [this, id, title, before](std::optional<Session> record) {
        if (record) {
            record->title = title;
            write(*record);
            return;
        }
        // Nothing written is no rename: the list shows the old title again.
        const qsizetype at = rowIndex(id);
        if (at >= 0 && sessions_[static_cast<size_t>(at)].title == title) {
            sessions_[static_cast<size_t>(at)].title = before;
            emit sessionsChanged();
        }
    });
    return true;
}

} // namespace kr::ui
