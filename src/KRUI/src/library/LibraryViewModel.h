#pragma once

#include "KRCore/Identifiers.h"
#include "KRPersistence/Session.h"
#include "KRPersistence/SessionStoring.h"
#include "KRPersistence/SharedSessionStore.h"
#include "library/LibraryError.h"
#include "library/LibraryStore.h"

#include <KRSession/PendingSession.h>
#include <KRSession/PendingSessionWriter.h>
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
#include <vector>

namespace kr::ui {

// The one model through which the rest of the system sees and changes the
// session library. It owns the session store, keeps the list rows of every
// stored session (active, pending and Recently Deleted alike) in store order,
// the single selection shown in the detail and the multiple selection of the
// list, and caches the full records of the selected session and of pending
// sessions. Every write is handed to the store and settled into the rows, the
// cache and the shown record, so views show what is stored.
//
// Lives on the GUI thread, which never waits on the store. The pending
// session (session::PendingSession, made over the library's store) takes a
// recording's snapshots, briefings and translations itself and writes them
// off the GUI thread; the library's own changes to that session (a rename,
// the Save or Discard that ends its pending life) go the same way. The
// library observes the records it makes and what became of each write. Every
// other store call (renames, deletions, restores, purges, saves of briefings
// and translations, reads of a record not in memory, reloads) goes to the
// library's store actor (LibraryStore), which runs each after the pending
// session's earlier writes, so a session's changes reach the store in the
// order the user made them. Members return at once: the rows, the cache and
// the shown record change at once where the outcome is known (a rename, a
// deletion, a purge), or when the record read for a change comes back; what
// became of each store call comes back on a later turn of the event loop and
// is settled then (lastError()). A record stays held until its writes are
// done, so later changes build on it. Observable fields signal only when
// their value changes.
//
// Unlike a store that fails silently, this model reports a store that could
// not be opened and writes that did not reach the store (lastError()), so the
// library pane can warn in one line; while it runs on the stand-in JSON store,
// recordings on disk are not adopted. Pending sessions can be neither deleted
// nor purged: only discardPending() ends one, so a running recording never
// loses its file.
class LibraryViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool ok READ ok NOTIFY lastErrorChanged)
    Q_PROPERTY(QString lastErrorMessage READ lastErrorMessage NOTIFY lastErrorChanged)

public:
    using Clock = std::function<Date()>;

    // A permanent delete that awaits the user's confirmation.
    class PurgeRequest {
    public:
        static PurgeRequest sessions(QSet<QUuid> ids) {
            return PurgeRequest(false, std::move(ids));
        }
        static PurgeRequest everything() { return PurgeRequest(true, {}); }
        bool isEverything() const { return everything_; }
        // The sessions to purge; empty for everything.
        const QSet<QUuid>& ids() const { return ids_; }
        friend bool operator==(const PurgeRequest&, const PurgeRequest&) = default;

    private:
        PurgeRequest(bool everything, QSet<QUuid> ids)
            : everything_(everything), ids_(std::move(ids)) {}
        bool everything_;
        QSet<QUuid> ids_;
    };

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

    // How long a deleted session is kept: 30 days.
    static constexpr double retention = 2'592'000;

    // A null store means the default store (openStore with the default locations).
    LibraryViewModel(std::unique_ptr<SessionStoring> store, Date now, QObject* parent = nullptr);
    LibraryViewModel(StoreChoice choice, Date now, QObject* parent = nullptr);
    ~LibraryViewModel() override;

    // The current date for deletions; Date::now unless replaced.
    void setClock(Clock clock) { clock_ = std::move(clock); }

    // --- store ---
    // The store itself, for tests and tools that act on it behind the
    // library's back while nothing else writes: only once flushWrites() is
    // done. It does not wait.
    SessionStoring& store() const;
    // Done when every store call and every record handed to the pending
    // session's writer so far is done (or failed); what became of each reaches
    // the library on a later turn of the event loop.
    QFuture<void> flushWrites() const;
    // Done on the GUI thread once every store call and write handed over so
    // far is done and what became of it is settled into the library.
    QFuture<void> settled();
    // True while a write of the session is handed over and its outcome has
    // not come back.
    bool isWriting(const QUuid& id) const { return writing_.contains(id) || storing_.contains(id); }
    bool isOnFallbackStore() const { return isFallback_; }
    // False once the store failed to open or a write failed, for the rest of
    // the run. A store that failed to open stays the error shown; otherwise
    // the latest failed write is.
    bool ok() const { return !lastError_; }
    const std::optional<LibraryError>& lastError() const { return lastError_; }
    // One line for the library pane; empty while ok.
    QString lastErrorMessage() const;
    // Re-reads the rows from the store and holds the selection again, when
    // the read comes back.
    void reload();

    // --- rows and selection ---
    const std::vector<SessionSummary>& sessions() const { return sessions_; }
    void setSessions(std::vector<SessionSummary> rows);
    // Neither deleted nor pending, in store order: what the library list shows.
    std::vector<SessionSummary> activeSessions() const;
    const std::optional<QUuid>& selection() const { return selection_; }
    void setSelection(std::optional<QUuid> id);
    const std::optional<Session>& selected() const { return selected_; }
    void setSelected(std::optional<Session> session);
    const QSet<QUuid>& selectedIDs() const { return selectedIDs_; }
    void setSelectedIDs(QSet<QUuid> ids);
    void selectAll();

    // Whether the library has a row of the session.
    bool hasSession(const QUuid& id) const { return row(id) != nullptr; }
    // The full record when it is in memory: the shown session's, the pending
    // session's and those of sessions with a write outstanding. Never reads
    // the store: read() does.
    std::optional<Session> session(const QUuid& id) const;
    // The full record, from memory when held, else read on the store's actor
    // after the changes handed over before it; done on the GUI thread.
    QFuture<std::optional<Session>> read(const QUuid& id);
    // Brings the cache, the shown record and the list row up to date with a
    // record just saved through store(). Never inserts a row.
    void settle(const Session& record);

    // --- copying ---
    // Puts the transcripts of the selected sessions on the clipboard, in row
    // order, one blank line apart: at once when all are in memory, else once
    // the others are read (copied() tells); does nothing when that text is
    // empty.
    void copySelected();

    // True when the title changed: the row shows it at once, the store has it
    // once the record is read and written. False for a title that is empty
    // after cleaning or unchanged, and for a session without a row; a session
    // that cannot be loaded shows its old title again.
    bool rename(const QUuid& id, const QString& typed);

    // --- pending session, adoption and saves ---
    // The pending session, which knows which session that is.
    session::PendingSession& pending() const { return *pending_; }
    // Its row; none without one.
    std::optional<SessionSummary> pendingSession() const;
    QUuid add(const QString& transcript, const std::optional<QString>& audioPath, Date startedAt,
              double duration, const std::vector<double>& paragraphStarts, const TextMap& briefings,
              const std::optional<QString>& detectedType,
              const std::optional<QString>& spokenLanguage, bool pending);
    void updateRecording(const QUuid& id, const QString& transcript,
                         const std::vector<double>& paragraphStarts, double duration,
                         const std::optional<QString>& spokenLanguage);
    // What became of a Save once the store has it: none when it was written.
    using KeepOutcome = std::function<void(std::optional<StoreWriteError>)>;
    // Save: the pending session becomes an ordinary one and, unless
    // `select` is false, the library's selection. When its write does not
    // reach the store (notWritten) it is the pending session again, as the
    // store still has it. `done` learns the outcome on a later turn of the
    // event loop, never inside this call.
    void keepPending(const QUuid& id, bool select = true, KeepOutcome done = {});
    void discardPending(const QUuid& id, Date now);
    // Skipped while the library runs on the stand-in JSON store: every
    // recording would look orphaned there and be scheduled for deletion.
    void adoptRecording(const QString& fileName, Date recordedAt, double duration, Date now);
    void saveBriefing(const QUuid& id, const QString& kind, const QString& text);
    void saveDetectedType(const QUuid& id, const QString& rawValue);
    void saveTranscriptTranslation(const QUuid& id, const QString& source, const QString& target,
                                   const QString& translated, bool refined);
    void saveTranslatedBriefing(const QUuid& id, const QString& kind, const QString& translated,
                                bool refined);

    // --- Recently Deleted, undo and purge ---
    void deleteSession(const QUuid& id);
    void deleteSessions(const QSet<QUuid>& ids);
    void deleteSelected();
    void restore(const QSet<QUuid>& ids);
    void undoDelete();
    bool canUndoDelete() const { return !lastDeletedIDs_.empty(); }
    const std::vector<QSet<QUuid>>& lastDeletedIDs() const { return lastDeletedIDs_; }
    // The deleted rows, newest deletion first (stable).
    std::vector<SessionSummary> deletedSessions() const;
    const QSet<QUuid>& deletedSelection() const { return deletedSelection_; }
    void setDeletedSelection(QSet<QUuid> ids);
    void restoreDeletedSelection();
    void selectAllDeleted();
    const std::optional<PurgeRequest>& purgeRequest() const { return purgeRequest_; }
    void setPurgeRequest(std::optional<PurgeRequest> request);
    void requestPurge(const QSet<QUuid>& ids);
    void requestEmptyDeleted();
    void confirmPurge();
    void purge(const QSet<QUuid>& ids);
    void purgeAllDeleted();
    void purgeExpired(Date now);
    static int daysUntilPurge(const SessionSummary& row, Date now);

    // --- default titles ---
    // The date (medium style) and time (short style) in the locale, in the
    // current time zone.
    static QString stamp(Date date, const QString& localeIdentifier);
    // "Session · " and the stamp, in the interface language and locale
    // (SessionTitles::defaultTitle).
    static QString defaultTitle(Date date);
    // Whether the row's title is still a default title of its date (also one
    // written before a change of time zone or region).
    bool hasDefaultTitle(const QUuid& id) const;
    // Stores the title as it is, but only over a default title.
    void setGeneratedTitle(const QUuid& id, const QString& title);

signals:
    void sessionsChanged();
    void selectionChanged();
    void selectedChanged();
    void selectedIDsChanged();
    void deletedSelectionChanged();
    void purgeRequestChanged();
    void lastErrorChanged();
    // The text copySelected() put on the clipboard.
    void copied(const QString& text);

private:
    void holdSelection();
    const SessionSummary* row(const QUuid& id) const;
    qsizetype rowIndex(const QUuid& id) const;
    // What became of a save at the store's actor.
    using Stored = std::function<void(std::optional<StoreWriteError>)>;
    // The pending session's records go to the writer, any other to the
    // store's actor; either way the outcome comes back later (`stored` learns
    // an actor's save's).
    void save(const Session& record, Stored stored = {});
    // Saves, then settles the record.
    void write(const Session& record);
    // Holds the record and brings the shown record and the row up to date.
    void settleRecord(const Session& record);
    // A change of the record: absent when the session cannot be loaded.
    using Change = std::function<void(std::optional<Session>)>;
    // Hands the change the record now when held; else once it is read on the
    // store's actor, after the changes already waiting for that read.
    void withSession(const QUuid& id, Change change);
    void loaded(const QUuid& id, std::optional<Session> record);
    // Lets go of a record nothing needs held any more.
    void release(const QUuid& id);
    bool needsHolding(const QUuid& id) const;
    void noteStored(const QUuid& id, std::uint64_t sequence,
                    std::optional<StoreWriteError> outcome);
    void settleInto(std::shared_ptr<QPromise<void>> promise);
    struct Reloaded;
    void reloaded(Reloaded reloaded);
    void noteWrite(std::optional<StoreWriteError> outcome);
    void noteError(LibraryError error);
    void noteWritten(const session::PendingSessionWritten& event);
    // The outcome of a Save, when the event is (or follows) its write.
    void finishKeeping(const session::PendingSessionWritten& event);
    void endKeeping(const QUuid& id, std::optional<StoreWriteError> outcome, KeepOutcome done);
    // The pending session follows the rows as read from the store: one that
    // is gone is forgotten, a pending row it does not know is taken.
    void followPendingRow();
    // A record the pending session made or changed itself: its row (made
    // at the top for a new one), the cache and the shown record follow it.
    void takePendingRecord(const Session& record, std::uint64_t sequence);
    void selectOnly(const std::optional<QUuid>& id);
    void putOnClipboard(const QString& text);
    void softDelete(const QSet<QUuid>& ids, Date now);
    void setDeletedAt(std::optional<Date> date, const QSet<QUuid>& ids);

    SessionStoring* raw_;
    std::shared_ptr<SharedSessionStore> store_;
    std::unique_ptr<session::PendingSession> pending_;
    std::unique_ptr<LibraryStore> actor_;
    // The sessions with a write at the writer, each with its latest write's
    // sequence number: their records stay held until it is done.
    std::map<QUuid, std::uint64_t> writing_;
    // Saves at the writer whose outcome is not known yet: the sequence of the
    // write and who waits for it.
    struct Keeping {
        std::uint64_t sequence = 0;
        KeepOutcome done;
    };
    std::map<QUuid, Keeping> keeping_;
    // The sessions with a save at the store's actor, each with its latest
    // save's sequence number: their records stay held until it is done.
    std::map<QUuid, std::uint64_t> storing_;
    std::uint64_t storeSequence_ = 0;
    // The changes waiting for their session's record to be read, in order.
    std::map<QUuid, std::vector<Change>> loading_;
    bool isFallback_ = false;
    std::optional<LibraryError> lastError_;
    Clock clock_;

    std::vector<SessionSummary> sessions_;
    std::optional<QUuid> selection_;
    std::optional<Session> selected_;
    std::map<QUuid, Session> held_;
    // Sessions whose last write did not reach the store: their record stays
    // held, so later changes build on what the user sees, not on the stale
    // stored copy.
    QSet<QUuid> unsaved_;
    QSet<QUuid> selectedIDs_;
    QSet<QUuid> deletedSelection_;
    std::optional<PurgeRequest> purgeRequest_;
    std::vector<QSet<QUuid>> lastDeletedIDs_;
};

} // namespace kr::ui
