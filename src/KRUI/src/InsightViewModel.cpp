#include "KRUI/InsightViewModel.h"

namespace kr::ui {

InsightViewModel::InsightViewModel(std::shared_ptr<InferenceEngine> engine, qsizetype maxChunkChars,
                                   QObject* parent)
    : QObject(parent), engine_(std::move(engine)), maxChunkChars_(maxChunkChars),
      clock_([] { return std::chrono::steady_clock::now(); }) {}

InsightViewModel::~InsightViewModel() {
    task_.cancel();
}

QCoro::Task<void> InsightViewModel::generate(QString transcript,
                                             std::optional<RecordingType> forcedType,
                                             std::optional<QString> spokenLanguage) {
    if (!engine_ || transcript.isEmpty() || isGenerating_)
        co_return;
    setGenerating(true);
    setError(std::nullopt);
    setOutput(QString());
    setProgress(QString());
    setDetectedType(std::nullopt);
    setProducedNothing(false);

    Run run;
    run.transcript = std::move(transcript);
    run.forcedType = forcedType;
    run.maxChars = maxChunkChars_;
    run.spokenLanguage = std::move(spokenLanguage);
    run.engine = engine_;
    run.coordinator = coordinator_;
    run.generation = ++generation_;
    const CancellableTask<bool> task =
        CancellableTask<bool>::start([this, run](std::stop_token stop) {
            Run started = run;
            started.stop = std::move(stop);
            return draft(std::move(started));
        });
    task_ = task;
    const bool succeeded = co_await task.result();

    if (task_ == task)
        task_ = {};
    setProgress(QString());
    setGenerating(false);
    if (succeeded && onComplete_)
        onComplete_(briefingKey(), output_);
}

void InsightViewModel::cancel() {
    task_.cancel();
}

QCoro::Task<void> InsightViewModel::stop() {
    const CancellableTask<bool> task = task_;
    if (!task.isValid())
        co_return;
    task.cancel();
    co_await task.result();
}

void InsightViewModel::show(const QString& text, std::optional<RecordingType> type) {
    if (isGenerating_)
        return;
    setOutput(text);
    setDetectedType(type);
    setError(std::nullopt);
    setProgress(QString());
    setProducedNothing(false);
}

void InsightViewModel::clear() {
    if (isGenerating_)
        return;
    setOutput(QString());
    setDetectedType(std::nullopt);
    setError(std::nullopt);
    setProgress(QString());
    setProducedNothing(false);
}

void InsightViewModel::reset() {
    task_.cancel();
    // Whatever the cancelled draft still writes belongs to the old generation.
    ++generation_;
    setOutput(QString());
    setDetectedType(std::nullopt);
    setError(std::nullopt);
    setProgress(QString());
    setProducedNothing(false);
}

void InsightViewModel::setOutput(const QString& value) {
    if (output_ == value)
        return;
    output_ = value;
    emit outputChanged();
}

void InsightViewModel::appendToOutput(const QString& piece) {
    if (piece.isEmpty())
        return;
    output_ += piece;
    emit outputChanged();
}

void InsightViewModel::setProgress(const QString& value) {
    if (progress_ == value)
        return;
    progress_ = value;
    emit progressChanged();
}

void InsightViewModel::setGenerating(bool value) {
    if (isGenerating_ == value)
        return;
    isGenerating_ = value;
    emit isGeneratingChanged();
}

void InsightViewModel::setError(const std::optional<QString>& value) {
    if (error_ == value)
        return;
    error_ = value;
    emit errorChanged();
}

void InsightViewModel::setProducedNothing(bool value) {
    if (producedNothing_ == value)
        return;
    producedNothing_ = value;
    emit producedNothingChanged();
}

void InsightViewModel::setDetectedType(std::optional<RecordingType> value) {
    if (detectedType_ == value)
        return;
    detectedType_ = value;
    emit detectedTypeChanged();
}

void InsightViewModel::writeOutput(const Run& run, const QString& value) {
    if (isCurrent(run))
        setOutput(value);
}

void InsightViewModel::writeAppend(const Run& run, const QString& piece) {
    if (isCurrent(run))
        appendToOutput(piece);
}

void InsightViewModel::writeProgress(const Run& run, const QString& value) {
    if (isCurrent(run))
        setProgress(value);
}

} // namespace kr::ui
