#include "KRSession/SessionLibrary.h"

#include <KRCore/Futures.h>
#include <KRPersistence/FileSessionStore.h>
#include <KRPersistence/ModelContainer.h>
#include <KRPersistence/ObjectSessionStore.h>
#include <KRPersistence/RecordingFiles.h>
#include <QCoreApplication>
#include <QStringList>
#include <algorithm>
#include <utility>

namespace kr::session {

// --- opening ---

SessionLibrary::StoreLocations SessionLibrary::StoreLocations::defaults() {
    return {std::nullopt, FileSessionStore::defaultDirectory(), recordings::defaultFolder()};
}

SessionLibrary::StoreChoice SessionLibrary::openStore(const StoreLocations& locations) {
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

SessionLibrary::SessionLibrary(StoreChoice choice, DefaultTitle defaultTitle, QObject* parent)
    : QObject(parent), store_(std::make_shared<SharedSessionStore>(std::move(choice.store))),
      pending_(std::make_unique<PendingSession>(store_, std::move(defaultTitle))),
      actor_(std::make_unique<LibraryStore>(
          store_, [pending = pending_.get()] { return pending->flush(); }, this)),
      isFallback_(choice.isFallback), openingError_(choice.error) {
    // Opening reads the rows (and the pending session's record, which the
    // recording flow takes up at once) before anyone else uses the store.
    std::vector<Session> pendingRecords;
    {
        const auto store = store_->lock();
        rows_ = store->summaries();
        if (store->lastReadFailed() && !openingError_)
            openingError_ = LibraryError::storeUnreadable;
        for (const SessionSummary& r : rows_) {
            if (!r.isPending)
                continue;
            if (auto record = store->session(r.id))
                pendingRecords.push_back(std::move(*record));
            break;
        }
    }
    connect(pending_.get(), &PendingSession::recordChanged, this,
            &SessionLibrary::takePendingRecord);
    connect(pending_.get(), &PendingSession::written, this,
            [this](const PendingSessionWritten& event) {
                noteWritten(event);
                finishKeeping(event);
            });
    // A pending session left by the last run is the pending session's to end.
    followPendingRow(pendingRecords.empty() ? std::nullopt : std::optional(pendingRecords[0]));
}

SessionLibrary::~SessionLibrary() {
    close();
    // Both have written what they were handed; the outcomes are no one's
    // concern now.
    actor_.reset();
    pending_.reset();
}

bool SessionLibrary::isBusy() const {
    return std::any_of(entries_.begin(), entries_.end(), [](const auto& e) {
        return !e.second.waiting.empty() || e.second.writing || e.second.storing;
    });
}

void SessionLibrary::close() {
    if (closed_)
        return;
    closed_ = true;
    // A change that waits for its record's read would be lost with the event
    // loop: the reads' results are taken here, and what they hand on goes to
    // the writer or the actor before those are flushed.
    for (int round = 0; round < 64; ++round) {
        const bool reading = std::any_of(entries_.begin(), entries_.end(),
                                         [](const auto& e) { return !e.second.waiting.empty(); });
        if (!reading)
            break;
        actor_->flush().waitForFinished();
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    }
    // The writer first (the recording's last snapshot, a quit handed it, is
    // the one the next start restores), then the actor's calls, which each
    // wait for the writes handed over before them anyway.
    pending_->flush().waitForFinished();
    actor_->flush().waitForFinished();
}

QFuture<void> SessionLibrary::settled() {
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> future = promise->future();
    settleInto(std::move(promise));
    return future;
}

void SessionLibrary::settleInto(std::shared_ptr<QPromise<void>> promise) {
    actor_->run([](SessionStoring&) { return 0; },
                [this, promise](int) {
                    // The pending session's outcomes of writes before this
                    // are in.
                    pending_->takeWritten();
                    // A record read since handed its changes on as new writes.
                    if (isBusy()) {
                        settleInto(promise);
                        return;
                    }
                    promise->finish();
                });
}

struct SessionLibrary::Reloaded {
    std::vector<SessionSummary> rows;
    bool failed = false;
    std::vector<Session> pending;
};

void SessionLibrary::reload() {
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
        [this](Reloaded r) { takeReloaded(std::move(r)); });
}

void SessionLibrary::takeReloaded(Reloaded fresh) {
    const bool changed = fresh.rows != rows_;
    rows_ = std::move(fresh.rows);
    if (changed)
        emit rowsChanged();
    if (fresh.failed)
        emit failed(LibraryError::storeUnreadable);
    // What is in memory is what the store holds now.
    for (auto it = entries_.begin(); it != entries_.end();) {
        it->second.record.reset();
        it->second.unsaved = false;
        const Entry& e = it->second;
        if (!e.writing && !e.storing && e.waiting.empty() && !e.keeping)
            it = entries_.erase(it);
        else
            ++it;
    }
    std::optional<Session> first;
    for (Session& record : fresh.pending) {
        if (!first)
            first = record;
        if (!pending_->owns(record.id))
            entries_[record.id].record = std::move(record);
    }
    followPendingRow(first);
    if (first && pending_->owns(first->id))
        if (Entry* e = entry(first->id))
            e->record.reset();
    emit reloaded();
}

void SessionLibrary::followPendingRow(std::optional<Session> stored) {
    // A pending session removed behind the library's back is gone: a
    // recording that still runs makes a new one from its next snapshot.
    if (const auto& id = pending_->id(); id && rowIndex(*id) < 0)
        pending_->restore(std::nullopt);
    if (pending_->id())
        return;
    for (const auto& r : rows_) {
        if (!r.isPending)
            continue;
        if (stored && stored->id == r.id)
            pending_->restore(std::move(stored));
        else
            pending_->restore(record(r.id));
        return;
    }
}

// --- rows and records ---

qsizetype SessionLibrary::rowIndex(const QUuid& id) const {
    for (size_t i = 0; i < rows_.size(); ++i) {
        if (rows_[i].id == id)
            return static_cast<qsizetype>(i);
    }
    return -1;
}

const SessionSummary* SessionLibrary::row(const QUuid& id) const {
    const qsizetype i = rowIndex(id);
    return i < 0 ? nullptr : &rows_[static_cast<size_t>(i)];
}

std::optional<SessionSummary> SessionLibrary::pendingRow() const {
    const std::optional<QUuid>& id = pending_->id();
    if (!id)
        return std::nullopt;
    const SessionSummary* r = row(*id);
    return r ? std::optional(*r) : std::nullopt;
}

SessionLibrary::Entry* SessionLibrary::entry(const QUuid& id) {
    const auto it = entries_.find(id);
    return it == entries_.end() ? nullptr : &it->second;
}

const SessionLibrary::Entry* SessionLibrary::entry(const QUuid& id) const {
    const auto it = entries_.find(id);
    return it == entries_.end() ? nullptr : &it->second;
}

std::optional<Session> SessionLibrary::record(const QUuid& id) const {
    if (const auto& pending = pending_->record(); pending && pending->id == id)
        return pending;
    if (const Entry* e = entry(id); e && e->record)
        return e->record;
    return std::nullopt;
}

bool SessionLibrary::isWriting(const QUuid& id) const {
    const Entry* e = entry(id);
    return e && (e->writing || e->storing);
}

bool SessionLibrary::needsHolding(const QUuid& id) const {
    if (shown_ == id)
        return true;
    const Entry* e = entry(id);
    if (!e)
        return false;
    return e->unsaved || e->writing || e->storing || !e->waiting.empty() ||
           (e->record && e->record->isPending);
}

void SessionLibrary::release(const QUuid& id) {
    const auto it = entries_.find(id);
    if (it == entries_.end())
        return;
    if (!needsHolding(id))
        it->second.record.reset();
    const Entry& e = it->second;
    if (!e.record && !e.writing && !e.storing && !e.unsaved && e.waiting.empty() && !e.keeping)
        entries_.erase(it);
}

void SessionLibrary::show(std::optional<QUuid> id) {
    const std::optional<QUuid> before = std::exchange(shown_, id);
    if (before && before != id)
        release(*before);
    for (auto it = entries_.begin(); it != entries_.end();) {
        const QUuid key = it->first;
        ++it;
        release(key);
    }
    // Shown once it is read (loaded() holds it while it is on show).
    if (id && !record(*id) && row(*id))
        withRecord(*id, [](std::optional<Session>) {});
}

void SessionLibrary::settle(const Session& record) {
    // Saved behind the library's back: whatever that write's outcome, it is
    // not one of the library's writes.
    if (Entry* e = entry(record.id); e && !e->writing && !e->storing)
        e->unsaved = false;
    settleRecord(record);
}

void SessionLibrary::settleRecord(const Session& record) {
    const QUuid& id = record.id;
    if (!pending_->owns(id)) {
        if (needsHolding(id) || record.isPending)
            entries_[id].record = record;
        else
            release(id);
    } else if (Entry* e = entry(id)) {
        // The pending session holds its own record: one copy only.
        e->record.reset();
    }
    emit recordChanged(record);
    const qsizetype i = rowIndex(id);
    if (i < 0)
        return;
    SessionSummary summary = record.summary();
    auto& current = rows_[static_cast<size_t>(i)];
    if (current == summary)
        return;
    current = std::move(summary);
    emit rowsChanged();
}

void SessionLibrary::takePendingRecord(const Session& record, std::uint64_t sequence) {
    entries_[record.id].writing = sequence;
    if (rowIndex(record.id) < 0) {
        rows_.insert(rows_.begin(), record.summary());
        emit rowsChanged();
    }
    settleRecord(record);
}

// --- writes and their outcomes ---

void SessionLibrary::noteWrite(std::optional<StoreWriteError> outcome) {
    if (outcome)
        emit failed(*outcome == StoreWriteError::keptAsFile ? LibraryError::writeKeptAsFile
                                                            : LibraryError::writeFailed);
}

void SessionLibrary::noteWritten(const PendingSessionWritten& event) {
    noteWrite(event.outcome);
    Entry* e = entry(event.id);
    // An older write's outcome says nothing of the record now held.
    if (!e || e->writing != event.sequence)
        return;
    e->writing = 0;
    if (event.outcome) {
        e->unsaved = true;
        return;
    }
    e->unsaved = false;
    release(event.id);
}

void SessionLibrary::noteStored(const QUuid& id, std::uint64_t sequence,
                                std::optional<StoreWriteError> outcome) {
    noteWrite(outcome);
    Entry* e = entry(id);
    // An older save's outcome says nothing of the record now held.
    if (!e || e->storing != sequence)
        return;
    e->storing = 0;
    if (outcome) {
        e->unsaved = true;
        return;
    }
    e->unsaved = false;
    release(id);
}

void SessionLibrary::save(const Session& record, Stored stored) {
    if (record.isPending || pending_->owns(record.id)) {
        // Its outcome comes back as the pending session's event.
        const std::uint64_t sequence = pending_->write(record);
        entries_[record.id].writing = sequence;
        return;
    }
    const std::uint64_t sequence = ++storeSequence_;
    entries_[record.id].storing = sequence;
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

void SessionLibrary::write(const Session& record) {
    save(record);
    settleRecord(record);
}

void SessionLibrary::withRecord(const QUuid& id, Changed change) {
    if (auto held = record(id)) {
        change(std::move(held));
        return;
    }
    auto& waiting = entries_[id].waiting;
    waiting.push_back(std::move(change));
    if (waiting.size() > 1)
        return;
    actor_->run([id](SessionStoring& store) { return store.session(id); },
                [this, id](std::optional<Session> record) { loaded(id, std::move(record)); });
}

void SessionLibrary::loaded(const QUuid& id, std::optional<Session> read) {
    Entry* e = entry(id);
    if (!e || e->waiting.empty())
        return;
    std::vector<Changed> waiting = std::exchange(e->waiting, {});
    const SessionSummary* r = row(id);
    // Purged since the read was handed over: nothing may write it back.
    if (!r)
        read.reset();
    if (read && !record(id)) {
        // A deletion or restore handed over after the read is in the row
        // already; a change written now must not undo it.
        read->deletedAt = r->deletedAt;
        if (!pending_->owns(id))
            e->record = *read;
    }
    for (Changed& change : waiting)
        change(read ? record(id) : std::nullopt);
    release(id);
    if (shown_ == id)
        if (auto shown = record(id))
            emit recordChanged(*shown);
}

QFuture<std::optional<Session>> SessionLibrary::read(const QUuid& id) {
    if (auto held = record(id))
        return readyFuture(std::move(held));
    auto promise = std::make_shared<QPromise<std::optional<Session>>>();
    promise->start();
    QFuture<std::optional<Session>> future = promise->future();
    withRecord(id, [promise](std::optional<Session> record) {
        promise->addResult(std::move(record));
        promise->finish();
    });
    return future;
}

void SessionLibrary::change(const QUuid& id, Change change) {
    withRecord(id, [this, change = std::move(change)](std::optional<Session> record) {
        if (record && change(*record))
            write(*record);
    });
}

bool SessionLibrary::rename(const QUuid& id, const QString& title) {
    const qsizetype i = rowIndex(id);
    if (i < 0 || rows_[static_cast<size_t>(i)].title == title)
        return false;
    const QString before = rows_[static_cast<size_t>(i)].title;
    if (!record(id)) {
        // The row shows the title now; the record follows once it is read.
        rows_[static_cast<size_t>(i)].title = title;
        emit rowsChanged();
    }
    withRecord(id, [this, id, title, before](std::optional<Session> record) {
        if (record) {
            record->title = title;
            write(*record);
            return;
        }
        // Nothing written is no rename: the list shows the old title again.
        const qsizetype at = rowIndex(id);
        if (at >= 0 && rows_[static_cast<size_t>(at)].title == title) {
            rows_[static_cast<size_t>(at)].title = before;
            emit rowsChanged();
        }
    });
    return true;
}

void SessionLibrary::transcripts(const std::vector<QUuid>& ids,
                                 std::function<void(const QString&)> done) {
    // The transcripts held now, the others read on the store's actor, where
    // the writes handed over before are done.
    struct Part {
        QUuid id;
        std::optional<QString> transcript;
    };
    std::vector<Part> parts;
    bool allHeld = true;
    for (const QUuid& id : ids) {
        const auto held = record(id);
        allHeld = allHeld && held.has_value();
        parts.push_back({id, held ? std::optional<QString>(held->transcript) : std::nullopt});
    }
    const auto joined = [](const std::vector<Part>& from, SessionStoring* store) {
        QStringList texts;
        for (const Part& part : from) {
            if (part.transcript) {
                texts.push_back(*part.transcript);
            } else if (store) {
                if (const auto stored = store->session(part.id))
                    texts.push_back(stored->transcript);
            }
        }
        return texts.join(QStringLiteral("\n\n"));
    };
    if (allHeld) {
        done(joined(parts, nullptr));
        return;
    }
    actor_->run([parts, joined](SessionStoring& store) { return joined(parts, &store); },
                [done = std::move(done)](const QString& text) { done(text); });
}

// --- the ends of a session's life ---

void SessionLibrary::keepPending(const QUuid& id, KeepOutcome done) {
    const SessionSummary* r = row(id);
    if (!r || !r->isPending)
        return;
    withRecord(id, [this, id, done](std::optional<Session> record) {
        if (!record)
            return;
        record->isPending = false;
        const bool atWriter = pending_->owns(id);
        // The store's actor tells its outcome on a later turn, as the writer
        // does.
        save(*record, [this, id, done](std::optional<StoreWriteError> outcome) {
            endKeeping(id, outcome, done);
        });
        settleRecord(*record);
        if (Entry* e = entry(id); atWriter && e && e->writing)
            e->keeping = Keeping{e->writing, done};
    });
}

void SessionLibrary::finishKeeping(const PendingSessionWritten& event) {
    Entry* e = entry(event.id);
    // A later write of the same session may have taken the Save's place at
    // the writer; its outcome is the Save's.
    if (!e || !e->keeping || event.sequence < e->keeping->sequence)
        return;
    KeepOutcome done = std::move(e->keeping->done);
    e->keeping.reset();
    endKeeping(event.id, event.outcome, std::move(done));
    release(event.id);
}

void SessionLibrary::endKeeping(const QUuid& id, std::optional<StoreWriteError> outcome,
                                KeepOutcome done) {
    if (outcome == StoreWriteError::notWritten) {
        // The store still holds the session as pending: so does the library,
        // and the writer ends its pending life at the next Save or Discard.
        auto held = record(id);
        const qsizetype i = rowIndex(id);
        if (held && !held->isPending && !held->deletedAt && i >= 0) {
            held->isPending = true;
            Entry& e = entries_[id];
            e.unsaved = true;
            if (!pending_->id()) {
                pending_->restore(*held);
                e.record.reset();
            } else {
                e.record = *held;
            }
            rows_[static_cast<size_t>(i)] = held->summary();
            emit pendingAgain(id);
            emit rowsChanged();
        }
    }
    if (done)
        done(outcome);
}

void SessionLibrary::discardPending(const QUuid& id, Date now) {
    const SessionSummary* r = row(id);
    if (!r || !r->isPending)
        return;
    change(id, [now](Session& record) {
        record.isPending = false;
        record.deletedAt = now;
        return true;
    });
}

void SessionLibrary::add(const Session& record) {
    if (rowIndex(record.id) >= 0)
        return;
    save(record);
    auto at = rows_.begin();
    while (at != rows_.end() && !(at->date < record.date))
        ++at;
    rows_.insert(at, record.summary());
    emit rowsChanged();
    settleRecord(record);
}

void SessionLibrary::adopt(const Session& record) {
    if (!isFallback_)
        add(record);
}

void SessionLibrary::setDeletedAt(std::optional<Date> date, const QSet<QUuid>& ids) {
    actor_->run(
        [date, ids](SessionStoring& store) {
            store.setDeletedAt(date, ids);
            return store.lastWriteError();
        },
        [this](std::optional<StoreWriteError> outcome) { noteWrite(outcome); });
    bool changed = false;
    for (auto& r : rows_) {
        if (ids.contains(r.id) && r.deletedAt != date) {
            r.deletedAt = date;
            changed = true;
        }
    }
    for (auto& [id, e] : entries_) {
        if (ids.contains(id) && e.record && e.record->deletedAt != date) {
            e.record->deletedAt = date;
            emit recordChanged(*e.record);
        }
    }
    if (changed)
        emit rowsChanged();
}

QSet<QUuid> SessionLibrary::purge(QSet<QUuid> ids) {
    // A pending session is the one of a running or just-ended recording:
    // only its Discard ends it, or its recording could be purged under the
    // recorder's feet.
    for (const auto& r : rows_) {
        if (r.isPending)
            ids.remove(r.id);
    }
    for (const auto& [id, e] : entries_) {
        if (e.record && e.record->isPending)
            ids.remove(id);
    }
    if (const auto& pending = pending_->record())
        ids.remove(pending->id);
    if (ids.isEmpty())
        return ids;
    // The store removes each record's recording from the recordings folder
    // too, whichever store it is, and only a bare file name is ever used.
    actor_->run(
        [ids](SessionStoring& store) {
            store.deleteSessions(ids);
            return store.lastWriteError();
        },
        [this](std::optional<StoreWriteError> outcome) { noteWrite(outcome); });
    std::erase_if(rows_, [&](const SessionSummary& r) { return ids.contains(r.id); });
    emit rowsChanged();
    for (const QUuid& id : ids) {
        if (Entry* e = entry(id)) {
            e->record.reset();
            e->unsaved = false;
            e->storing = 0;
            release(id);
        }
    }
    return ids;
}

} // namespace kr::session
