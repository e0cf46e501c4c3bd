#pragma once

#include <KRAudioCapture/AudioFileError.h>
#include <KRCore/Identifiers.h>
#include <QString>
#include <exception>
#include <optional>

namespace kr::session {

// What the recording has to tell the user beside its transcript, as a fact
// the interface puts into words: a start, stop, pause or resume that failed,
// a folder or file that cannot be written or read, a speech model that did
// not load, passes that keep failing, an import that came through short, a
// computer that may sleep, sound that went away (and came back, or not
// before the stop), an unsaved recording brought back from an earlier run
// (one quit before its transcript was done, or one cut short otherwise), or
// words the owner gave (a notice of its own).
struct RecordingNotice {
    enum class Kind {
        said,                   // `text`: the owner's words, as given
        couldNotStart,          // `cause`: why the capture did not start
        cannotWrite,            // `text`: the recordings folder; `reason`: why
        unreadableImport,       // `text`: the file; `fileReason`, `fileCode`: the decoder's
        speechModelUnavailable, // `reason`: the loader's words (may be empty)
        transcriptionFailing,   // passes keep failing; the audio is still recorded
        transcriptionFailed,    // passes kept failing until the recording stopped: part of it
                                // has no transcript
        recordingWriteFailed,   // the recording file can no longer be written
        stopNotClean,           // `cause`: what the stop raised
        couldNotPause,          // `cause`
        couldNotResume,         // `cause`
        importShortfall,        // `importedSeconds` of `expectedSeconds` (if known) came through
        mayFallAsleep,          // the system did not let the recording keep it awake
        mayFallAsleepImporting, // the same while a file is imported
        soundAway,              // `seconds`: the recording time the sound went away at; the
                                // capture keeps trying and records on when it is back
        soundBack,              // `seconds`: the recording time the sound came back at;
                                // `missingSeconds`: how long it was away, which the
                                // recording does not hold
        soundAwayToEnd,         // the recording stopped while the sound was away: `seconds`
                                // the recording time it went away at
        interrupted,            // an unsaved recording from an earlier run: `date` its start,
                                // `seconds` its length
        quitUnfinished,         // the same, quit before its transcript was done (the rest is
                                // transcribed from its file): `date`, `seconds`
        saveFailed,             // a Save of the recording on view did not reach the library;
                                // it is still unsaved
    };

    Kind kind = Kind::said;
    QString text;
    QString reason;
    AudioFileError::Reason fileReason = AudioFileError::Reason::cannotOpen;
    int fileCode = 0;
    double importedSeconds = 0;
    std::optional<double> expectedSeconds;
    std::exception_ptr cause;
    double seconds = 0;
    double missingSeconds = 0;
    std::optional<Date> date;

    static RecordingNotice said(QString text);
    static RecordingNotice of(Kind kind, std::exception_ptr cause = {});
    static RecordingNotice cannotWrite(QString folder, QString reason);
    static RecordingNotice unreadableImport(const AudioFileError& error);
    static RecordingNotice speechModelUnavailable(QString reason);
    static RecordingNotice importShortfall(double importedSeconds,
                                           std::optional<double> expectedSeconds);
    static RecordingNotice soundAway(double at);
    static RecordingNotice soundBack(double at, double missingSeconds);
    static RecordingNotice soundAwayToEnd(double at);
    static RecordingNotice interrupted(Date startedAt, double seconds);
    static RecordingNotice quitUnfinished(Date startedAt, double seconds);

    // Nothing to say: the owner's words, empty. Another notice may take its
    // place.
    bool isBlank() const { return kind == Kind::said && text.isEmpty(); }
    // The decoder's error of an unreadable import, as it was raised.
    AudioFileError fileError() const { return AudioFileError(fileReason, fileCode, text); }

    friend bool operator==(const RecordingNotice&, const RecordingNotice&) = default;
};

} // namespace kr::session
