#pragma once

#include "KRCore/Identifiers.h"
#include "KRPersistence/Session.h"
#include "KRPersistence/SessionStoring.h"
#include "KRPersistence/SharedSessionStore.h"
#include "library/LibraryError.h"

#include <KRSession/PendingSession.h>
#include <KRSession/SessionLibrary.h>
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

// The interface's view of the session library (session::SessionLibrary,
// which owns the store, its actor, the pending session and every record's
// write state): the rows as the library has them, the single selection shown
// in the detail and the multiple selection of the list, Recently Deleted's
// selection, undo and purge request, and the library's state in the
// interface's words. Every change is the library's: this model calls it and
// follows its events (rows, records, failures), so views show what is stored.
//
// Lives on the GUI thread, which never waits on the store. Members return at
// once: the rows and the shown record change at once where the outcome is
// known (a rename, a deletion, a purge), or when the record read for a change
// comes back; what became of each store call comes back on a later turn of
// the event loop (lastError()). Observable fields signal only when their
// value changes.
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

    // The session library's store places and choice (SessionLibrary).
    using StoreLocations = session::SessionLibrary::StoreLocations;
    using StoreChoice = session::SessionLibrary::StoreChoice;
    static StoreChoice openStore(const StoreLocations& locations) {
        return session::SessionLibrary::openStore(locations);
    }

    // How long a deleted session is kept: 30 days.
    static constexpr double retention = 2'592'000;

    // Over a library of its own: a null store means the default store
    // (openStore with the default locations).
    LibraryViewModel(std::unique_ptr<SessionStoring> store, Date now, QObject* parent = nullptr);
    LibraryViewModel(StoreChoice choice, Date now, QObject* parent = nullptr);
    // Over the application's library, which outlives it.
    LibraryViewModel(session::SessionLibrary& library, Date now, QObject* parent = nullptr);
    ~LibraryViewModel() override;

    // The current date for deletions; Date::now unless replaced.
    void setClock(Clock clock) { clock_ = std::move(clock); }

    // --- store ---
    // The library this model shows.
    session::SessionLibrary& sessionLibrary() const { return *library_; }
    // Done when every store call and every record handed to the pending
    // session's writer so far is done (or failed); what became of each reaches
    // the library on a later turn of the event loop.
    QFuture<void> flushWrites() const { return library_->flush(); }
    // Done on the GUI thread once every store call and write handed over so
    // far is done and what became of it is settled into the library.
    QFuture<void> settled() { return library_->settled(); }
    // True while a write of the session is handed over and its outcome has
    // not come back.
    bool isWriting(const QUuid& id) const { return library_->isWriting(id); }
    bool isOnFallbackStore() const { return library_->isOnFallbackStore(); }
    // False once the store failed to open or a write failed, for the rest of
    // the run. A store that failed to open stays the error shown; otherwise
    // the latest failed write is.
    bool ok() const { return !lastError_; }
    const std::optional<LibraryError>& lastError() const { return lastError_; }
    // One line for the library pane; empty while ok.
    QString lastErrorMessage() const;
    // Re-reads the rows from the store and holds the selection again, when
    // the read comes back.
    void reload() { library_->reload(); }

    // --- rows and selection ---
    const std::vector<SessionSummary>& sessions() const { return library_->rows(); }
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
    // record just saved behind the library's back. Never inserts a row.
    void settle(const Session& record) { library_->settle(record); }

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
    session::PendingSession& pending() const { return library_->pending(); }
    // Its row; none without one.
    std::optional<SessionSummary> pendingSession() const { return library_->pendingRow(); }
    // What became of a Save once the store has it: none when it was written.
    using KeepOutcome = session::SessionLibrary::KeepOutcome;
    // Save: the pending session becomes an ordinary one and, unless
    // `select` is false, the library's selection. When its write does not
    // reach the store (notWritten) it is the pending session again, as the
    // store still has it. `done` learns the outcome on a later turn of the
    // event loop, never inside this call.
    void keepPending(const QUuid& id, bool select = true, KeepOutcome done = {});
    void discardPending(const QUuid& id, Date now) { library_->discardPending(id, now); }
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
    void follow();
    void holdSelection();
    const SessionSummary* row(const QUuid& id) const { return library_->row(id); }
    void noteError(LibraryError error);
    void takeRecord(const Session& record);
    void selectOnly(const std::optional<QUuid>& id);
    void putOnClipboard(const QString& text);
    void softDelete(const QSet<QUuid>& ids, Date now);
    void setDeletedAt(std::optional<Date> date, const QSet<QUuid>& ids);

    std::unique_ptr<session::SessionLibrary> owned_;
    session::SessionLibrary* library_;
    std::optional<LibraryError> lastError_;
    Clock clock_;

    std::optional<QUuid> selection_;
    std::optional<Session> selected_;
    QSet<QUuid> selectedIDs_;
    QSet<QUuid> deletedSelection_;
    std::optional<PurgeRequest> purgeRequest_;
    std::vector<QSet<QUuid>> lastDeletedIDs_;
};

} // namespace kr::ui
