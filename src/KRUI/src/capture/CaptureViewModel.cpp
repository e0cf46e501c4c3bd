/*
 * Puts a recording session in front of the user interface: it owns the session, passes its signals
 * on and turns its notices into sentences in the interface language. The session reports a notice
 * as a kind with values; wording() picks the sentence, and followNotice() keeps the result in
 * lastError_ and announces it when the text differs. Texts set from outside take the same path,
 * since they are given to the session as notices and come back through its changed signal. The
 * status and progress methods read the session at the moment of the call and leave the rules to
 * CaptureStatus.
 */
#include "capture/CaptureViewModel.h"

#include "KRCore/InterfaceLanguage.h"
#include "KRCore/Messages.h"
#include "KRUI/ModelAdvice.h"
#include "capture/CaptureStatus.h"
#include "capture/ImportShortfallMessage.h"

#include <KRAudioCapture/CaptureBackendFactory.h>
#include <KRPersistence/RecordingFiles.h>
#include <KRTranscription/WhisperTranscriber.h>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QUrl>

namespace kr::ui {

using session::RecordingNotice;

// Bound to the session's own string, so both names refer to one text.
const QString& CaptureViewModel::sleepAssertionReason = Session::sleepAssertionReason;

// The text is looked up on the first call, not during static initialization, and then kept, so the
// returned reference stays valid. The other messages returned by reference work the same way.
const QString& CaptureViewModel::couldNotStartMessage() {
    static const QString text =
        KestrelRoom::tr("Couldn't start recording. Check that Kestrel Room is allowed to "
                        "record in Settings ▸ Privacy, then try again.");
    return text;
}

// Both values go into one arg() call, which replaces the markers in a single pass. With chained
// calls, a folder whose name contains "%2" would take the reason into its own name.
QString CaptureViewModel::cannotWriteMessage(const QString& folder, const QString& reason) {
    return KestrelRoom::tr("Kestrel Room cannot write to %1: %2")
        .arg(QDir::toNativeSeparators(folder), reason);
}

// Builds the sentence from the file's name without its folder and a clause for the reason. The
// clause starts in lower case and has no full stop, because the outer sentence puts it after a
// colon and ends it.
QString CaptureViewModel::unreadableImportMessage(const QString& path,
                                                  const AudioFileError& error) {
    using R = AudioFileError::Reason;
    QString why;
    switch (error.reason()) {
    case R::cannotOpen:
        why = KestrelRoom::tr("the file can't be opened");
        break;
    case R::notARegularFile:
        why = KestrelRoom::tr("it is not a regular file");
        break;
    case R::notAudio:
        why = KestrelRoom::tr("it is not an audio or video file");
        break;
    case R::noAudioTrack:
        why = KestrelRoom::tr("it has no sound track");
        break;
    case R::unsupportedCodec:
        why = KestrelRoom::tr("its sound is in a format that can't be decoded");
        break;
    // Reasons without a clause of their own still give a complete sentence.
    default:
        why = KestrelRoom::tr("reading it failed");
        break;
    }
    const QString detail = error.detail();
    // The detail is added as it comes, in brackets and untranslated; an empty one would leave "()"
    // behind.
    if (!detail.isEmpty())
        why += QStringLiteral(" (") + detail + QLatin1Char(')');
    return KestrelRoom::tr("Couldn't read “%1” as audio: %2.").arg(QFileInfo(path).fileName(), why);
}

const QString& CaptureViewModel::mayFallAsleepMessage() {
    static const QString text =
        KestrelRoom::tr("The computer may go to sleep during this recording: the system "
                        "did not let Kestrel Room keep it awake.");
    return text;
}

const QString& CaptureViewModel::mayFallAsleepImportingMessage() {
    static const QString text =
        KestrelRoom::tr("The computer may go to sleep during this import: the system "
                        "did not let Kestrel Room keep it awake.");
    return text;
}

const QString& CaptureViewModel::transcriptionUnavailableMessage() {
    static const QString text =
        KestrelRoom::tr("Transcription unavailable — recording audio only.");
    return text;
}

const QString& CaptureViewModel::transcriptionFailingMessage() {
    static const QString text =
        KestrelRoom::tr("Transcription keeps failing, so part of this recording has no "
                        "transcript. The audio is still being recorded.");
    return text;
}

const QString& CaptureViewModel::recordingWriteFailedMessage() {
    static const QString text =
        KestrelRoom::tr("The recording can't be written to disk, so part of its audio is "
                        "missing. Check that the disk has free space.");
    return text;
}

QString CaptureViewModel::soundAwayMessage(double at) {
    return KestrelRoom::tr("The sound went away at %1 into the recording. Kestrel "
                           "Room keeps trying and records on into the same "
                           "recording as soon as the sound is back.")
        .arg(CaptureStatus::elapsedText(at));
}

// The first value is a position in the recording and the second a length of time, both shown as a
// clock. With at = 130 and missingSeconds = 20 the sentence names 02:10 and 00:20.
QString CaptureViewModel::soundBackMessage(double at, double missingSeconds) {
    return KestrelRoom::tr("The sound is back since %1 and goes on into the same "
                           "recording. The %2 it was away are not in the recording.")
        .arg(CaptureStatus::elapsedText(at), CaptureStatus::elapsedText(missingSeconds));
}

QString CaptureViewModel::soundAwayToEndMessage(double at) {
    return KestrelRoom::tr("The sound was away from %1 to the end of the recording: that "
                           "time is not in the recording.")
        .arg(CaptureStatus::elapsedText(at));
}

namespace {

// When a recording started, as its notices say it: the local date and time
// in the interface language's short form.
QString startedText(Date startedAt) {
    // The start is converted to local time first, because the format prints the date and time it
    // is given without naming a zone.
    return InterfaceLanguage::locale().qlocale.toString(startedAt.toQDateTime().toLocalTime(),
                                                        QLocale::ShortFormat);
}

} // namespace

QString CaptureViewModel::interruptedMessage(Date startedAt, double seconds) {
    const QString when = startedText(startedAt);
    return KestrelRoom::tr("This recording from %1 was interrupted after %2. Save "
                           "it to keep it in the library, or discard it.")
        .arg(when, CaptureStatus::elapsedText(seconds));
}

QString CaptureViewModel::quitUnfinishedMessage(Date startedAt, double seconds) {
    const QString when = startedText(startedAt);
    return KestrelRoom::tr("This recording from %1 was quit after %2, before its transcript was "
                           "done. Save it to keep it in the library, or discard it.")
        .arg(when, CaptureStatus::elapsedText(seconds));
}

const QString& CaptureViewModel::saveFailedMessage() {
    static const QString text =
        KestrelRoom::tr("The recording couldn't be saved: the library can't be written. Check "
                        "that the disk has free space, then save again. Until then it stays "
                        "unsaved here.");
    return text;
}

// Maps each kind of notice to its sentence. Which fields of the notice matter depends on the kind:
// cannotWrite reads text as a folder, unreadableImport reads it as a path, and said shows it
// unchanged. A new kind needs a case here, or its raw text is what the user gets.
QString CaptureViewModel::wording(const RecordingNotice& notice) const {
    using K = RecordingNotice::Kind;
    switch (notice.kind) {
    case K::said:
        return notice.text;
    case K::couldNotStart:
        return couldNotStartMessage();
    case K::cannotWrite:
        return cannotWriteMessage(notice.text, notice.reason);
    case K::unreadableImport:
        return unreadableImportMessage(notice.text, notice.fileError());
    case K::speechModelUnavailable:
        return speechModelUnavailableMessage(notice.reason);
    case K::transcriptionFailing:
        return transcriptionFailingMessage();
    case K::transcriptionFailed:
        return KestrelRoom::tr("Transcription kept failing, so part of this recording has no "
                               "transcript.");
    case K::recordingWriteFailed:
        return recordingWriteFailedMessage();
    case K::stopNotClean:
        return KestrelRoom::tr(
            "The recording didn't stop cleanly, so its last moments may be missing.");
    case K::couldNotPause:
        return KestrelRoom::tr("Couldn't pause the recording. Try again.");
    case K::couldNotResume:
        return KestrelRoom::tr("Couldn't resume the recording. Try again.");
    case K::importShortfall:
        return importShortfallMessage(notice.importedSeconds, notice.expectedSeconds);
    case K::mayFallAsleep:
        return mayFallAsleepMessage();
    case K::mayFallAsleepImporting:
        return mayFallAsleepImportingMessage();
    case K::soundAway:
        return soundAwayMessage(notice.seconds);
    case K::soundBack:
        return soundBackMessage(notice.seconds, notice.missingSeconds);
    case K::soundAwayToEnd:
        return soundAwayToEndMessage(notice.seconds);
    case K::interrupted:
        // A notice without a date falls back to a default Date, so the sentence is still formed.
        return interruptedMessage(notice.date.value_or(Date{}), notice.seconds);
    case K::quitUnfinished:
        return quitUnfinishedMessage(notice.date.value_or(Date{}), notice.seconds);
    case K::saveFailed:
        return saveFailedMessage();
    }
    // Reached only by a kind that has no case above.
    return notice.text;
}

// No value means that there is nothing to show about the transcript's progress. A lag of 75
// seconds is shown as "01:15".
std::optional<QString> CaptureViewModel::lagText(const session::TranscriptLag& lag) {
    using Kind = session::TranscriptLag::Kind;
    switch (lag.kind) {
    case Kind::none:
        return std::nullopt;
    case Kind::behind:
        return KestrelRoom::tr("The transcript is %1 behind the recording.")
            .arg(CaptureStatus::elapsedText(lag.seconds));
    case Kind::caughtUp:
        return KestrelRoom::tr("The transcript has caught up with the recording.");
    case Kind::finishing:
        // Once no audio is left to transcribe, an amount would read 00:00, so the general sentence
        // takes over.
        if (lag.seconds > 0)
            return KestrelRoom::tr("Transcribing the rest of the recording: %1 of audio left.")
                .arg(CaptureStatus::elapsedText(lag.seconds));
        return KestrelRoom::tr("Finishing the transcript…");
    }
    return std::nullopt;
}

namespace {

std::shared_ptr<transcription::Transcriber>
applicationTranscriber(const ModelFolders::Lookup& speechModel) {
    // Stays empty when the lookup found no folder, and the transcriber is created all the same.
    // The failure then shows up later as a notice, and speechModelUnavailableMessage() explains it
    // from the same lookup.
    std::optional<QUrl> folder;
    if (speechModel.folder)
        folder = QUrl::fromLocalFile(*speechModel.folder);
    return std::make_shared<transcription::WhisperTranscriber>(QStringLiteral("asr"), folder);
}

} // namespace

// The constructor that the others end in. It takes the session's parts from the caller and leaves
// speechModel_ unset, so a message about a missing model then carries no advice on folders.
CaptureViewModel::CaptureViewModel(std::unique_ptr<CaptureBackend> backend,
                                   std::shared_ptr<Transcriber> transcriber,
                                   Session::Configuration configuration,
                                   std::shared_ptr<UserDefaults> defaults, Environment environment,
                                   QObject* parent)
    : QObject(parent),
      session_(std::make_unique<Session>(std::move(backend), std::move(transcriber),
                                         std::move(configuration), std::move(defaults),
                                         std::move(environment))) {
    // Needs session_, which the initializer list has built by now.
    forwardSignals();
}

// Searches for the speech model and hands the result on, so that the transcriber and the later
// advice rest on one search.
CaptureViewModel::CaptureViewModel(bool preferProcessTap, QObject* parent)
    : CaptureViewModel(preferProcessTap, ModelFolders::find(QStringLiteral("asr")), parent) {}

// Passes a null backend, and gives the wish for a process tap through the configuration instead.
CaptureViewModel::CaptureViewModel(bool preferProcessTap, ModelFolders::Lookup speechModel,
                                   QObject* parent)
    : CaptureViewModel(nullptr, applicationTranscriber(speechModel),
                       Session::Configuration{.preferProcessTap = preferProcessTap},
                       UserDefaults::standard(), Environment(), parent) {
    // Moved only here, after the delegated constructor has finished: applicationTranscriber()
    // reads the same parameter while the arguments are built. Moving it earlier could leave the
    // transcriber without its folder.
    speechModel_ = std::move(speechModel);
}

CaptureViewModel::~CaptureViewModel() = default;

void CaptureViewModel::forwardSignals() {
    // The session belongs to this object, so the plain pointer is good for as long as the
    // connections are needed.
    const Session* s = session_.get();
    connect(s, &Session::sessionStarting, this, &CaptureViewModel::sessionStarting);
    connect(s, &Session::sessionAdvanced, this, &CaptureViewModel::sessionAdvanced);
    connect(s, &Session::sessionEnded, this, &CaptureViewModel::sessionEnded);
    // This one goes through a lambda because lastError_ has to be brought up to date before
    // listeners hear of the change. Connected straight through like the three above, it would let
    // a listener read the old text.
    connect(s, &Session::changed, this, [this](Session::Field field) {
        // The wording first, so whoever follows the notice reads the new one.
        if (field == Session::Field::notice)
            followNotice();
        emit changed(field);
    });
}

// Rebuilds the text from the session's current notice; when there is none, the text is cleared.
// The comparison is on the wording, so a new notice that reads the same as the last sends no
// lastErrorChanged, while changed still goes out.
void CaptureViewModel::followNotice() {
    const std::optional<RecordingNotice>& notice = session_->notice();
    std::optional<QString> text;
    if (notice)
        text = wording(*notice);
    if (text == lastError_)
        return;
    // Stored before the signal, so that receivers read the new text.
    lastError_ = std::move(text);
    emit lastErrorChanged();
}

// Searches anew on each call. The lookup kept in speechModel_ dates from construction, so the two
// can differ if folders were added or removed since.
std::optional<QString> CaptureViewModel::speechModelFolder() {
    return ModelFolders::find(QStringLiteral("asr")).folder;
}

// Begins with the general sentence and adds advice when a lookup is known: with a folder, the
// advice is about loading the model and includes the failure; without one, it is about where the
// model was looked for.
QString CaptureViewModel::speechModelUnavailableMessage(const QString& failure) const {
    if (!speechModel_)
        return transcriptionUnavailableMessage();
    const ModelFolders::Lookup& lookup = *speechModel_;
    const QString advice = lookup.folder
                               ? ModelAdvice::loadFailed(lookup.name, *lookup.folder, failure)
                               : ModelAdvice::notFound(lookup);
    return transcriptionUnavailableMessage() + u' ' + advice;
}

CaptureStatusInputs CaptureViewModel::statusInputs() const {
    const Session& s = *session_;
    // The values are matched to the struct's fields by position. The last four are all bool, so
    // swapping two of them would compile and show a wrong status.
    return {s.state(),        s.captureHealth(), s.isInitializing(),
            s.isWrappingUp(), s.isImporting(),   s.isImportPaused()};
}

std::optional<ImportProgress> CaptureViewModel::importProgress() const {
    return CaptureStatus::importProgress(session_->isImporting(), session_->importDuration(),
                                         session_->committedThrough());
}

// Goes through the session instead of setting lastError_ here, which leaves followNotice() as the
// one place where the text changes.
void CaptureViewModel::showNotice(const QString& text) {
    session_->showNotice(RecordingNotice::said(text));
}

// Keeps the message already on show and puts the new one after it: "A." followed by "B." reads "A.
// B.". The joined text is stored as a plain said notice, so the kind and values of the earlier
// notice are gone afterwards, and its sentence is fixed as it was worded.
void CaptureViewModel::addNotice(const QString& text) {
    // With nothing to keep, joining would only put a space in front of the text.
    if (!lastError_ || lastError_->isEmpty()) {
        showNotice(text);
        return;
    }
    session_->replaceNotice(RecordingNotice::said(*lastError_ + u' ' + text));
}

// Passes on the kind alone; the sentence is chosen in wording(). It takes the place of the notice
// on show instead of being added to it, as addNotice() would do.
void CaptureViewModel::noteSaveFailed() {
    session_->replaceNotice(RecordingNotice::of(RecordingNotice::Kind::saveFailed));
}

void CaptureViewModel::restoreFinishedSession(QString transcript,
                                              std::vector<double> paragraphStarts,
                                              std::optional<QString> audioPath, Date startedAt,
                                              double duration,
                                              std::optional<QString> detectedLanguage) {
    // The strings and the paragraph starts are taken by value and moved on, so a long transcript
    // is not copied again on its way to the session.
    session_->restoreFinishedSession(std::move(transcript), std::move(paragraphStarts),
                                     std::move(audioPath), startedAt, duration,
                                     std::move(detectedLanguage));
}

} // namespace kr::ui
