#pragma once

#include <KRCore/Identifiers.h>
#include <KRPersistence/Session.h>
#include <KRPersistence/SessionStoring.h>
#include <KRPersistence/SharedSessionStore.h>
#include <KRSession/LibraryError.h>
#include <KRSession/LibraryStore.h>
#include <KRSession/PendingSession.h>
#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QSet>
#include <QString>
#include <QUuid>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

namespace kr::session {

// The session library below the interface: it owns the store (the object
// store, or the JSON store standing in for it), the store's actor, the pending
// session (the recording on show, with its writer) and the one account of
// every record it has in memory. It keeps the list rows of every stored
// session in store order, the full records it needs (the one shown, those with
// a write outstanding or a write that failed), and one write state per
// record; every change of a record goes to the store off its owner's thread,
// the pending session's through its writer, every other through the actor,
// which runs each call after the writer's earlier writes, so a session's
// changes reach the store in the order they were made.
//
// Its observers (the interface's library model among them) only call and
// subscribe: rowsChanged, recordChanged and failed tell what changed. Lives on
// its owner's thread (the GUI thread in the application), which never waits
// on the store, with one exception stated at close(): the end of the process.
class SessionLibrary : public QObject {
    Q_OBJECT

public:
    // Where the default store lives.
    struct StoreLocations {
        // The object store's file; absent: "KestrelRoom.store" in its default folder.
        std::optional<QString> storeFile;
        QString sessionsFolder;
        QString recordingsFolder;
        static StoreLocations defaults();
    };
    // The store the library runs on, and why it is not the object store.
    struct StoreChoice {
        std::unique_ptr<SessionStoring> store;
        // The JSON store stands in for an object store that could not be opened.
        bool isFallback = false;
        std::optional<LibraryError> error;
    };
    // The object store when its file opens (and passes its checks), with the
    // sessions folder's files taken back into it; else the JSON store in the
    // sessions folder, with the reason.
    static StoreChoice openStore(const StoreLocations& locations);

    using DefaultTitle = PendingSession::DefaultTitle;

    // Opening reads the rows and the pending session's record: the store is
    // not yet anyone else's.
    SessionLibrary(StoreChoice choice, DefaultTitle defaultTitle, QObject* parent = nullptr);
    // Closes the library (close()) when nobody did.
    ~SessionLibrary() override;

    // --- the store ---
    bool isOnFallbackStore() const { return isFallback_; }
    // The store could not be opened, or its rows not read, at opening.
    const std::optional<LibraryError>& openingError() const { return openingError_; }
    // Done when every store call and every record handed to the pending
    // session's writer so far is done (or failed); what became of each
    // reaches the library on a later turn of the event loop.
    QFuture<void> flush() const { return actor_->flush(); }
    // Done on the owner's thread once every store call and write handed over
    // so far is done and what became of it is settled into the library.
    QFuture<void> settled();
    // Re-reads the rows from the store; reloaded() tells when they are in.
    void reload();
    // Runs call(store) on the store's actor, after everything handed over so
    // far, for tests and tools that look at the store behind the library.
    // Runs call(store) on the store's actor, after everything handed over so
    // far, for tests and tools that look at the store behind the library; its
    // future is done on the actor, so a worker (or a harness at its end) may
    // wait for it.
    template <typename Call>
    QFuture<std::invoke_result_t<Call, SessionStoring&>> onStore(Call call) {
        using Result = std::invoke_result_t<Call, SessionStoring&>;
        auto promise = std::make_shared<QPromise<Result>>();
        promise->start();
        QFuture<Result> future = promise->future();
        actor_->run(
            [promise, call = std::move(call)](SessionStoring& store) mutable {
                promise->addResult(call(store));
                promise->finish();
                return 0;
            },
            [](int) {});
        return future;
    }
    // The end of the library, at the end of the process, in this order: the
    // reads still on their way at the actor are taken, and the changes that
    // waited for them handed over; the pending session's writer writes what
    // it was handed (the recording's last snapshot among it); then the store's
    // actor runs its calls. It waits for all of that: the one wait of the
    // owner's thread on the store, made once its event loop has ended.
    // Later calls are ignored.
    void close();
    bool isClosed() const { return closed_; }

    // --- rows ---
    const std::vector<SessionSummary>& rows() const { return rows_; }
    const SessionSummary* row(const QUuid& id) const;
    // The pending session's row; none without one.
    std::optional<SessionSummary> pendingRow() const;

    // --- records ---
    // The full record when it is in memory: the pending session's, the one
    // shown, those with a write outstanding or failed. Never reads the store.
    std::optional<Session> record(const QUuid& id) const;
    // The record on show (the interface's selection) stays in memory; one not
    // in memory is read, and recordChanged() brings it.
    void show(std::optional<QUuid> id);
    const std::optional<QUuid>& shown() const { return shown_; }
    // The full record, from memory when held, else read on the actor after
    // the changes handed over before it; done on the owner's thread.
    QFuture<std::optional<Session>> read(const QUuid& id);
    // Changes a record: at once when it is in memory, else once it is read.
    // `change` edits the record and says whether there is anything to write;
    // it is not called for a session that cannot be loaded.
    using Change = std::function<bool(Session& record)>;
    void change(const QUuid& id, Change change);
    // Renames the session: its row shows the title at once, the store has it
    // once the record is read and written; a session that cannot be loaded
    // shows its old title again. False without a row or for the same title.
    bool rename(const QUuid& id, const QString& title);
    // Brings the cache and the row up to date with a record saved behind the
    // library's back. Never inserts a row.
    void settle(const Session& record);
    // A write of the session is handed over and its outcome not come back.
    bool isWriting(const QUuid& id) const;
    // The transcripts of the sessions in that order, one blank line apart: at
    // once when all are in memory, else once the others are read.
    void transcripts(const std::vector<QUuid>& ids, std::function<void(const QString&)> done);

    // --- the ends of a session's life ---
    // What became of a Save once the store has it: none when it was written.
    using KeepOutcome = std::function<void(std::optional<StoreWriteError>)>;
    // Save: the pending session becomes an ordinary one. When its write does
    // not reach the store (notWritten) it is the pending session again, as
    // the store still has it (pendingAgain(), then `done`); `done` learns the
    // outcome on a later turn of the event loop, never inside this call.
    void keepPending(const QUuid& id, KeepOutcome done = {});
    // Discard: the pending session goes to Recently Deleted, dated `now`.
    void discardPending(const QUuid& id, Date now);
    // A new record, made outside a recording: stored (a pending one through
    // the pending session's writer), its row inserted before the first older
    // one, as the store lists it.
    void add(const Session& record);
    // A record made for a recording that no session names, added. Skipped on
    // the stand-in JSON store, where every recording would look orphaned.
    void adopt(const Session& record);
    // Moves the sessions to Recently Deleted (a date) or back (none).
    void setDeletedAt(std::optional<Date> date, const QSet<QUuid>& ids);
    // Removes the sessions and their recordings for good, pending ones
    // excepted; returns the ones it removed.
    QSet<QUuid> purge(QSet<QUuid> ids);

    // --- the pending session ---
    PendingSession& pending() const { return *pending_; }

signals:
    // The rows changed (an insert, a removal, a row's fields).
    void rowsChanged();
    // A record in memory changed, or a read brought it.
    void recordChanged(const kr::Session& record);
    // A write did not reach the store, or a reload could not read it.
    void failed(kr::session::LibraryError error);
    // A Save that did not go through made the session pending again.
    void pendingAgain(const QUuid& id);
    // The rows were read again (reload()); the records in memory are the
    // store's.
    void reloaded();

private:
    // A change of the record: absent when the session cannot be loaded.
    using Changed = std::function<void(std::optional<Session>)>;
    struct Keeping {
        std::uint64_t sequence = 0;
        KeepOutcome done;
    };
    // All the library knows of one record besides its row.
    struct Entry {
        // The record held in memory; never the pending session's, which its
        // PendingSession holds.
        std::optional<Session> record;
        // The latest write handed to the pending session's writer, and to the
        // store's actor, whose outcome has not come back (0: none).
        std::uint64_t writing = 0;
        std::uint64_t storing = 0;
        // The last write did not reach the store: the record stays held, so
        // later changes build on what was meant, not on the stale copy.
        bool unsaved = false;
        // The changes waiting for the record to be read, in order.
        std::vector<Changed> waiting;
        // A Save at the writer whose outcome is not known yet.
        std::optional<Keeping> keeping;
    };
    struct Reloaded;

    qsizetype rowIndex(const QUuid& id) const;
    Entry* entry(const QUuid& id);
    const Entry* entry(const QUuid& id) const;
    bool needsHolding(const QUuid& id) const;
    // Lets go of what nothing needs any more.
    void release(const QUuid& id);
    using Stored = std::function<void(std::optional<StoreWriteError>)>;
    void save(const Session& record, Stored stored = {});
    void write(const Session& record);
    void settleRecord(const Session& record);
    void withRecord(const QUuid& id, Changed change);
    void loaded(const QUuid& id, std::optional<Session> record);
    void noteWrite(std::optional<StoreWriteError> outcome);
    void noteWritten(const PendingSessionWritten& event);
    void noteStored(const QUuid& id, std::uint64_t sequence,
                    std::optional<StoreWriteError> outcome);
    void finishKeeping(const PendingSessionWritten& event);
    void endKeeping(const QUuid& id, std::optional<StoreWriteError> outcome, KeepOutcome done);
    void followPendingRow(std::optional<Session> stored);
    void takePendingRecord(const Session& record, std::uint64_t sequence);
    void settleInto(std::shared_ptr<QPromise<void>> promise);
    void takeReloaded(Reloaded reloaded);
    bool isBusy() const;

    std::shared_ptr<SharedSessionStore> store_;
    std::unique_ptr<PendingSession> pending_;
    std::unique_ptr<LibraryStore> actor_;
    bool isFallback_ = false;
    std::optional<LibraryError> openingError_;
    bool closed_ = false;
    std::vector<SessionSummary> rows_;
    std::optional<QUuid> shown_;
    std::map<QUuid, Entry> entries_;
    std::uint64_t storeSequence_ = 0;
};

} // namespace kr::session
