#include "library/LibraryViewModel.h"

#include "KRPersistence/FileSessionStore.h"
#include "KRPersistence/ModelContainer.h"
#include "KRPersistence/ObjectSessionStore.h"
#include "KRPersistence/RecordingFiles.h"
#include "library/SessionTitleCleaning.h"

#include <KRCore/Futures.h>
#include <QClipboard>
#include <QGuiApplication>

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
      writer_(std::make_unique<session::PendingSessionWriter>(store_)),
      isFallback_(choice.isFallback), lastError_(choice.error), clock_(&Date::now) {
    {
        const auto store = lease();
        sessions_ = store->summaries();
        if (store->lastReadFailed() && !lastError_)
            lastError_ = LibraryError::storeUnreadable;
    }
    // A pending session left by the last run is the writer's to end.
    if (const auto pending = pendingSession())
        writer_->setID(pending->id);
    holdSelection();
    purgeExpired(now);
}

LibraryViewModel::~LibraryViewModel() {
    // Still writes what it was handed; the outcomes are no one's concern now.
    writer_.reset();
}

SessionStoring& LibraryViewModel::store() const {
    waitForResult(writer_->flush());
    return *raw_;
}

QFuture<void> LibraryViewModel::flushWrites() const {
    return writer_->flush();
}

SharedSessionStore::Lease LibraryViewModel::lease() const {
    waitForResult(writer_->flush());
    return store_->lock();
}

void LibraryViewModel::takeWritten() {
    while (std::optional<session::PendingSessionWritten> event = writer_->events().tryNext()) {
        noteWritten(*event);
        finishKeeping(*event);
    }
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
    const auto held = held_.find(event.id);
    if (held != held_.end() && selection_ != event.id && !held->second.isPending)
        held_.erase(held);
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

std::optional<StoreWriteError> LibraryViewModel::save(const Session& record) {
    if (record.isPending || writer_->owns(record.id)) {
        writing_.insert_or_assign(record.id, writer_->write(record));
        // The events are taken on a later turn of the event loop, after this
        // write is settled, and not at all once the library is gone: no
        // coroutine waits for them. A flush already done when the
        // continuation is attached runs it at once, inside this call, hence
        // the second hop.
        writer_->flush().then(this, [this] {
            QMetaObject::invokeMethod(this, &LibraryViewModel::takeWritten, Qt::QueuedConnection);
        });
        return std::nullopt;
    }
    const auto store = lease();
    store->save(record);
    return store->lastWriteError();
}

void LibraryViewModel::write(const Session& record) {
    const auto outcome = save(record);
    settle(record, outcome);
}

void LibraryViewModel::reload() {
    {
        const auto store = lease();
        setSessions(store->summaries());
        if (store->lastReadFailed())
            noteError(LibraryError::storeUnreadable);
    }
    held_.clear();
    unsaved_.clear();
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
        if (it->first == selection_ || it->second.isPending || unsaved_.contains(it->first) ||
            writing_.contains(it->first))
            ++it;
        else
            it = held_.erase(it);
    }
    if (selection_) {
        if (auto record = session(*selection_)) {
            held_.insert_or_assign(*selection_, *record);
            setSelected(std::move(record));
            return;
        }
    }
    setSelected(std::nullopt);
}

std::optional<Session> LibraryViewModel::session(const QUuid& id) const {
    const auto it = held_.find(id);
    if (it != held_.end())
        return it->second;
    return lease()->session(id);
}

void LibraryViewModel::settle(const Session& record) {
    settle(record, lease()->lastWriteError());
}

void LibraryViewModel::settle(const Session& record, std::optional<StoreWriteError> outcome) {
    const QUuid& id = record.id;
    // A record at the writer learns its outcome later (noteWritten).
    if (!writing_.contains(id)) {
        noteWrite(outcome);
        if (outcome)
            unsaved_.insert(id);
        else
            unsaved_.remove(id);
    }
    if (selection_ == id || record.isPending || unsaved_.contains(id) || writing_.contains(id))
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

QString LibraryViewModel::copiedText() const {
    QSet<QUuid> ids = selectedIDs_;
    if (ids.isEmpty() && selection_)
        ids.insert(*selection_);
    QStringList transcripts;
    for (const auto& r : sessions_) {
        if (!ids.contains(r.id))
            continue;
        if (const auto record = session(r.id))
            transcripts.push_back(record->transcript);
    }
    return transcripts.join(QStringLiteral("\n\n"));
}

void LibraryViewModel::copySelected() const {
    const QString text = copiedText();
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (text.isEmpty() || !app)
        return;
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(text);
}

// --- renaming ---

bool LibraryViewModel::rename(const QUuid& id, const QString& typed) {
    const QString title = cleanedSessionTitle(typed);
    if (title.isEmpty())
        return false;
    const SessionSummary* r = row(id);
    if (!r || r->title == title)
        return false;
    // Nothing written is no rename: the list would show the old title again.
    auto record = session(id);
    if (!record)
        return false;
    record->title = title;
    write(*record);
    return true;
}

} // namespace kr::ui
