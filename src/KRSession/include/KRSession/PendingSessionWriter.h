#pragma once

#include <KRCore/AsyncQueue.h>
#include <KRCore/SerialExecutor.h>
#include <KRPersistence/Session.h>
#include <KRPersistence/SessionStoring.h>
#include <KRPersistence/SharedSessionStore.h>
#include <QFuture>
#include <QUuid>
#include <cstdint>
#include <memory>
#include <optional>

class QThread;

namespace kr::session {

// What became of one write of the pending session's writer: the "sessions
// changed" event its owner observes.
struct PendingSessionWritten {
    QUuid id;
    // None: the record reached the store.
    std::optional<StoreWriteError> outcome;
    // False after the write that ended the record's pending life (saved or
    // discarded).
    bool stillPending = true;
    // How long the store call took.
    double seconds = 0;
    // The write() whose record was written; the records of earlier write()s
    // of the same session that were still queued were replaced by it.
    std::uint64_t sequence = 0;
};

// The actor that writes the pending session (the recording on show, until it
// is saved or discarded) to the store, off its owner's thread. Its owner hands
// it each record as it must now be stored and never waits: the record is
// written on the writer's own executor, only what changed since the last write
// (SessionChanges), and a record handed over while an earlier one of the same
// session still waits replaces it, so a slow store never makes a queue grow.
// Writes are taken in order, so a save or discard is never overtaken by an
// older snapshot. It also holds the pending session's identifier.
//
// Made and used on one thread (its owner), which must run an event loop for
// the events; destroying it waits until every record handed over is written.
class PendingSessionWriter {
public:
    explicit PendingSessionWriter(std::shared_ptr<SharedSessionStore> store);
    ~PendingSessionWriter();
    PendingSessionWriter(const PendingSessionWriter&) = delete;
    PendingSessionWriter& operator=(const PendingSessionWriter&) = delete;

    // The pending session's identifier: set by the first pending record
    // written, cleared by the record that ends its pending life.
    const std::optional<QUuid>& id() const;
    // Restores the identifier at start-up, or forgets it.
    void setID(std::optional<QUuid> id);
    bool owns(const QUuid& id) const { return id_ && *id_ == id; }

    // Queues the record as it must now be stored; returns at once with the
    // write's sequence number, which its event carries.
    std::uint64_t write(const Session& record);
    // Done when every record handed over so far is in the store (or failed).
    QFuture<void> flush();
    // The same, with whether the store now holds the session's last record:
    // false when that write failed.
    QFuture<bool> flushStored(const QUuid& id);
    // One event per store write, in order; one consumer, on its own thread.
    const AsyncQueue<PendingSessionWritten>& events() const { return events_; }

private:
    struct Shared;
    static void writeNext(Shared& shared);

    AsyncQueue<PendingSessionWritten> events_;
    std::shared_ptr<Shared> shared_;
    std::optional<QUuid> id_;
    std::uint64_t sequence_ = 0;
    QThread* owner_;
    // Last: destroyed first, so its queued writes end while the rest is alive.
    SerialExecutor executor_{QStringLiteral("session.pending")};
};

} // namespace kr::session
