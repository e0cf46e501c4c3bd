#include "KRUI/InsightViewModel.h"

#include "KRDocuments/InterfaceLanguage.h"
#include "KRDocuments/Messages.h"
#include "KRInference/ContentWords.h"

namespace kr::ui {

namespace {

const QString analyzingKey = QStringLiteral("Analyzing…");
const QString extractingKey = QStringLiteral("%@: extracting…");
const QString partKey = QStringLiteral("%@: part %lld of %lld…");
const QString combiningKey = QStringLiteral("%@: combining %lld parts…");
const QString failedKey =
    QStringLiteral("Couldn't draft the briefing. Choose Generate to try again.");

QString sectionHeading(BriefingSection section) {
    return ContentWords::in(InterfaceLanguage::code()).heading(section);
}

} // namespace

InsightViewModel::InsightViewModel(std::shared_ptr<InferenceEngine> engine, qsizetype maxChunkChars,
                                   QObject* parent)
    : QObject(parent), draft_(std::move(engine), maxChunkChars) {
    draft_.setObserver([this](BriefingDraft::Field field) { changed(field); });
}

InsightViewModel::~InsightViewModel() {
    draft_.cancel();
}

QCoro::Task<void> InsightViewModel::generate(QString transcript,
                                             std::optional<RecordingType> forcedType,
                                             std::optional<QString> spokenLanguage) {
    BriefingDraft::Request request;
    request.transcript = std::move(transcript);
    request.forcedType = forcedType;
    request.spokenLanguage = std::move(spokenLanguage);
    request.headingLanguage = InterfaceLanguage::code();
    auto drafting = draft_.generate(std::move(request));
    const bool succeeded = co_await std::move(drafting);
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
        return formatted(message(extractingKey), {sectionHeading(step->section)});
    case Kind::part:
        return formatted(message(partKey),
                         {sectionHeading(step->section), QString::number(step->number),
                          QString::number(step->count)});
    case Kind::combining:
        return formatted(message(combiningKey),
                         {sectionHeading(step->section), QString::number(step->count)});
    }
    return QString();
}

QString InsightViewModel::failureMessage() {
    return message(failedKey);
}

void InsightViewModel::changed(BriefingDraft::Field field) {
    using Field = BriefingDraft::Field;
    switch (field) {
    case Field::output:
        emit outputChanged();
        return;
    case Field::step: {
        QString text = progressText(draft_.step());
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
