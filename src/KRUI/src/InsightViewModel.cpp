/*
 * Connects a briefing draft to Qt signals and interface wording. The constructor registers changed
 * as the draft's observer; each reported field then either goes straight out as a signal or, for
 * the step and the failure, is first worded and compared with the text kept here. generate fills
 * in a request, awaits the draft and calls the completion hook if it succeeded.
 */
#include "KRUI/InsightViewModel.h"

#include "KRCore/InterfaceLanguage.h"
#include "KRCore/Messages.h"
#include "KRInference/ContentWords.h"

namespace kr::ui {

namespace {

// These are lookup keys, not shown text: the macro only marks them for extraction, and message()
// translates them when a line is worded. A changed key no longer matches its entry in the string
// tables.
const QString analyzingKey = QStringLiteral(QT_TRANSLATE_NOOP("KestrelRoom", "Analyzing…"));
const QString extractingKey = QStringLiteral(QT_TRANSLATE_NOOP("KestrelRoom", "%1: extracting…"));
const QString partKey = QStringLiteral(QT_TRANSLATE_NOOP("KestrelRoom", "%1: part %2 of %3…"));
const QString combiningKey =
    QStringLiteral(QT_TRANSLATE_NOOP("KestrelRoom", "%1: combining %2 parts…"));
const QString failedKey = QStringLiteral(
    QT_TRANSLATE_NOOP("KestrelRoom", "Couldn't draft the briefing. Choose Generate to try again."));

QString sectionHeading(BriefingSection section) {
    return ContentWords::in(InterfaceLanguage::code()).heading(section);
}

} // namespace

InsightViewModel::InsightViewModel(std::shared_ptr<InferenceEngine> engine, qsizetype maxChunkChars,
                                   QObject* parent)
    : QObject(parent), draft_(std::move(engine), maxChunkChars) {
    // The observer holds a bare this, so the model must stay at its address and alive as long as
    // the draft can report.
    draft_.setObserver([this](BriefingDraft::Field field) { changed(field); });
}

InsightViewModel::~InsightViewModel() {
    // Only asks the draft to end. Waiting for it is left to stop(), since a destructor can't
    // await.
    draft_.cancel();
}

QCoro::Task<void> InsightViewModel::generate(QString transcript,
                                             std::optional<RecordingType> forcedType,
                                             std::optional<QString> spokenLanguage) {
    BriefingDraft::Request request;
    request.transcript = std::move(transcript);
    request.forcedType = forcedType;
    request.spokenLanguage = std::move(spokenLanguage);
    // Read for each draft, so the headings follow the interface language at its start.
    request.headingLanguage = InterfaceLanguage::code();
    auto drafting = draft_.generate(std::move(request));
    const bool succeeded = co_await std::move(drafting);
    // The hook runs after the draft's task has returned, and not at all when it returns false. It
    // receives the text the draft holds at that moment.
    if (succeeded && onComplete_)
        onComplete_(briefingKey(), draft_.output());
}

QString InsightViewModel::progressText(const std::optional<BriefingDraft::Step>& step) {
    if (!step)
        return QString();
    using Kind = BriefingDraft::Step::Kind;
    switch (step->kind) {
    case Kind::analyzing:
        return message(analyzingKey);
    case Kind::extracting:
        return message(extractingKey).arg(sectionHeading(step->section));
    case Kind::part:
        // Part 2 of 5 fills %2 with 2 and %3 with 5; a translation may reorder the places, as they
        // are numbered.
        return message(partKey).arg(sectionHeading(step->section), QString::number(step->number),
                                    QString::number(step->count));
    case Kind::combining:
        return message(combiningKey)
            .arg(sectionHeading(step->section), QString::number(step->count));
    }
    return QString();
}

QString InsightViewModel::failureMessage() {
    return message(failedKey);
}

// Output, generating, producedNothing and detectedType are forwarded on each report, without a
// comparison.
void InsightViewModel::changed(BriefingDraft::Field field) {
    using Field = BriefingDraft::Field;
    switch (field) {
    case Field::output:
        emit outputChanged();
        return;
    case Field::step: {
        QString text = progressText(draft_.step());
        // Steps that read the same send no signal. The new text is stored before the signal, so a
        // slot that calls progress() sees it.
        if (text == progress_)
            return;
        progress_ = std::move(text);
        emit progressChanged();
        return;
    }
    case Field::generating:
        emit isGeneratingChanged();
        return;
    case Field::failed: {
        // No failure is nullopt, not an empty string. A repeated failure has the same message and
        // stays silent; the signal goes out when the error appears or is withdrawn.
        std::optional<QString> text =
            draft_.failed() ? std::optional<QString>(failureMessage()) : std::nullopt;
        if (text == error_)
            return;
        error_ = std::move(text);
        emit errorChanged();
        return;
    }
    case Field::producedNothing:
        emit producedNothingChanged();
        return;
    case Field::detectedType:
        emit detectedTypeChanged();
        return;
    }
}

} // namespace kr::ui
