/*
 * Builds the notices a recording session shows, as a kind plus the values it needs. The factories
 * start from of() and fill only the fields their kind uses; said() instead carries a finished text
 * and keeps the default kind. Fields are shared between kinds, so a reader must look at the kind
 * before making sense of text or seconds.
 */
#include "KRSession/RecordingNotice.h"

namespace kr::session {

RecordingNotice RecordingNotice::said(QString text) {
    RecordingNotice n;
    n.text = std::move(text);
    return n;
}

RecordingNotice RecordingNotice::of(Kind kind, std::exception_ptr cause) {
    RecordingNotice n;
    n.kind = kind;
    n.cause = std::move(cause);
    return n;
}

// Here text holds the folder, not a message.
RecordingNotice RecordingNotice::cannotWrite(QString folder, QString reason) {
    RecordingNotice n = of(Kind::cannotWrite);
    n.text = std::move(folder);
    n.reason = std::move(reason);
    return n;
}

// Here text holds the file's path; the error's reason and code are kept apart from it.
RecordingNotice RecordingNotice::unreadableImport(const AudioFileError& error) {
    RecordingNotice n = of(Kind::unreadableImport);
    n.text = error.path();
    n.fileReason = error.reason();
    n.fileCode = error.code();
    return n;
}

RecordingNotice RecordingNotice::speechModelUnavailable(QString reason) {
    RecordingNotice n = of(Kind::speechModelUnavailable);
    n.reason = std::move(reason);
    return n;
}

// expectedSeconds stays empty when the full length is not known.
RecordingNotice RecordingNotice::importShortfall(double importedSeconds,
                                                 std::optional<double> expectedSeconds) {
    RecordingNotice n = of(Kind::importShortfall);
    n.importedSeconds = importedSeconds;
    n.expectedSeconds = expectedSeconds;
    return n;
}

RecordingNotice RecordingNotice::soundAway(double at) {
    RecordingNotice n = of(Kind::soundAway);
    n.seconds = at;
    return n;
}

// seconds is a position in the recording, missingSeconds a length.
RecordingNotice RecordingNotice::soundBack(double at, double missingSeconds) {
    RecordingNotice n = of(Kind::soundBack);
    n.seconds = at;
    n.missingSeconds = missingSeconds;
    return n;
}

RecordingNotice RecordingNotice::soundAwayToEnd(double at) {
    RecordingNotice n = of(Kind::soundAwayToEnd);
    n.seconds = at;
    return n;
}

// Unlike in the sound notices, seconds is the recorded length here.
RecordingNotice RecordingNotice::interrupted(Date startedAt, double seconds) {
    RecordingNotice n = of(Kind::interrupted);
    n.date = startedAt;
    n.seconds = seconds;
    return n;
}

// Same fields as interrupted(); restoreFinishedSession() picks this one when untranscribedFrom()
// yields a value for the recording.
RecordingNotice RecordingNotice::quitUnfinished(Date startedAt, double seconds) {
    RecordingNotice n = of(Kind::quitUnfinished);
    n.date = startedAt;
    n.seconds = seconds;
    return n;
}

} // namespace kr::session
