#pragma once

#include <KRCore/Identifiers.h>
#include <KRPersistence/Session.h>
#include <KRPersistence/SessionStoring.h>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <functional>
#include <optional>

namespace kr::ui {

class CaptureViewModel;
class InsightViewModel;
class LibraryViewModel;
class LiveTranslationState;

// Ends the life of the pending session (the library's session::PendingSession,
// which takes the running recording's snapshots): Save keeps it as an ordinary library session,
// Discard moves it to Recently Deleted, and both clear the live pane for the
// next recording. At start-up it puts a pending session left by a quit or a
// crash back on show, with its recording's header repaired, and adopts the
// recordings that no session names.
//
// Holds no state of its own: whether a pending session exists, and whether it
// is on show, is read from the library's pending session each time, so any number of these act
// alike on the same models. GUI thread only; every member runs to its end without waiting (adoption
// reads the recordings folder, which start-up does before any window shows).
class SessionFlowModel {
public:
    // What adoption did with the recordings that no session names.
    struct Adoption {
        // Made into sessions in Recently Deleted.
        int adopted = 0;
        // Deleted because they provably hold no audio: empty files, or a valid
        // header with no frame.
        QStringList deleted;
        // Left in place because they could not be read as audio.
        QStringList unreadable;
        // Nothing was done: the library runs on its stand-in store, where
        // every recording would look unnamed.
        bool skipped = false;
    };

    // None of the four is kept alive: all outlive the model.
    SessionFlowModel(LibraryViewModel& library, CaptureViewModel& capture,
                     LiveTranslationState& translation, InsightViewModel& insight);

    // The pending session's row.
    std::optional<SessionSummary> pendingSession() const;
    bool hasPendingSession() const { return pendingSession().has_value(); }
    // A pending session exists and no live briefing is being drafted.
    bool canSave() const;

    // Keeps the pending session (it becomes the library's selection) and
    // clears the live pane. Refused while the live briefing is drafted. A
    // Save whose write does not reach the library comes back on the live
    // pane, still unsaved, with the reason; one kept only as a file says so
    // there.
    void save();
    // Whether the library is translating or refining the session it shows.
    // Save then leaves the library's selection alone: moving it would end
    // that pass, which only the library's own controls may stop.
    void setLibraryBusy(std::function<bool()> busy) { libraryBusy_ = std::move(busy); }
    // Moves the pending session to Recently Deleted with `now` as its deletion
    // date and clears the live pane; also while a briefing is drafted (the
    // draft is cancelled).
    void discard(Date now);
    // Puts a pending session from an earlier run back on show: the recording
    // session shows it as the finished recording (when idle) and repairs its
    // header, takes its file's length and transcribes what a quit left
    // untranscribed, off this thread (RecordingSession::restorePendingSession);
    // this shows its briefing and its translations. False when there is
    // none, it cannot be loaded, or it is on show already.
    bool restorePendingSession();
    // Turns recordings that no session names into sessions in Recently
    // Deleted, dated by the file's creation (else `now`).
    Adoption adoptOrphanedRecordings(Date now);

private:
    void clearLivePane();
    // Says on the Live page what became of a Save that did not go through.
    void noteSaveOutcome(std::optional<StoreWriteError> outcome);

    LibraryViewModel& library_;
    CaptureViewModel& capture_;
    LiveTranslationState& translation_;
    InsightViewModel& insight_;
    std::function<bool()> libraryBusy_;
};

} // namespace kr::ui
