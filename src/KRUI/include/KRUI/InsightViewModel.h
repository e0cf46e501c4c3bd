#pragma once

#include "KRCore/CancellableTask.h"
#include "KRInference/BriefingSection.h"
#include "KRInference/EngineCoordinator.h"
#include "KRInference/InferenceEngine.h"
#include "KRInference/RecordingType.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

namespace kr {
class TranscriptBriefer;
}

namespace kr::ui {

// The model of one briefing draft: the briefing text while it is drafted and
// after, a one-line status, the recording type the draft used, a user-facing
// error and two flags. The live pane has one, the library one per session.
// Lives on the GUI thread; views watch the change signals.
//
// A draft waits for the coordinator's turn (or, without a coordinator, uses its
// own engine), classifies the recording unless a type was chosen, drafts the
// sections one by one and streams each into output under a "## " heading line,
// leaving out sections that come back "None". Output changes at most once per
// display interval while a reply streams, measured on the injectable clock.
//
// Every write a draft makes carries the generation it started in; reset() moves
// to a new generation, so a draft that is still winding down can never put its
// text back into a model that was emptied.
//
// The model must outlive its drafts: await stop() before destroying it.
class InsightViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString output READ output NOTIFY outputChanged)
    Q_PROPERTY(QString progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(bool isGenerating READ isGenerating NOTIFY isGeneratingChanged)
    Q_PROPERTY(bool producedNothing READ producedNothing NOTIFY producedNothingChanged)
    Q_PROPERTY(bool isAvailable READ isAvailable CONSTANT)

public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    using CompletionHook = std::function<void(const QString& kind, const QString& text)>;
    using SectionsProvider = std::function<std::vector<BriefingSection>(RecordingType)>;
    // Runs in the draft's turn after a successful draft; the stop token is the
    // draft's, so cancelling the draft stops the follow-up's generation too.
    using FollowUp =
        std::function<QCoro::Task<void>(std::shared_ptr<InferenceEngine>, std::stop_token)>;

    // The least time between two updates of output while a reply streams.
    static constexpr std::chrono::milliseconds displayInterval{100};
    // The kind under which a drafted briefing is handed on and stored.
    static QString briefingKey() { return QStringLiteral("auto"); }

    InsightViewModel(std::shared_ptr<InferenceEngine> engine, qsizetype maxChunkChars,
                     QObject* parent = nullptr);
    ~InsightViewModel() override;

    void setCoordinator(EngineCoordinator* coordinator) { coordinator_ = coordinator; }
    EngineCoordinator* coordinator() const { return coordinator_; }
    const std::shared_ptr<InferenceEngine>& engine() const { return engine_; }
    bool isAvailable() const { return engine_ != nullptr; }
    qsizetype maxChunkChars() const { return maxChunkChars_; }

    const QString& output() const { return output_; }
    const QString& progress() const { return progress_; }
    bool isGenerating() const { return isGenerating_; }
    const std::optional<QString>& error() const { return error_; }
    bool producedNothing() const { return producedNothing_; }
    const std::optional<RecordingType>& detectedType() const { return detectedType_; }

    // Called with ("auto", output) after a successful draft has ended.
    void setOnComplete(CompletionHook hook) { onComplete_ = std::move(hook); }
    // The sections to draft for a type, in order; the type's own when unset.
    void setSectionsProvider(SectionsProvider provider) { sectionsProvider_ = std::move(provider); }
    // Extra work with the engine after a successful draft, while the turn is held.
    void setFollowUp(FollowUp followUp) { followUp_ = std::move(followUp); }
    // Monotonic time for the display interval; tests inject their own.
    void setClock(Clock clock) { clock_ = std::move(clock); }

    // Runs one draft to its end. Does nothing without an engine, for an empty
    // transcript or while a draft runs. No forced type means: classify.
    QCoro::Task<void> generate(QString transcript, std::optional<RecordingType> forcedType,
                               std::optional<QString> spokenLanguage);
    // Cancels the running draft and returns at once.
    void cancel();
    // Cancels the running draft and returns when it has ended.
    QCoro::Task<void> stop();
    // Shows a stored briefing; ignored while drafting.
    void show(const QString& text, std::optional<RecordingType> type);
    // Empties the model; ignored while drafting.
    void clear();
    // Cancels any draft without waiting and empties the model at once.
    void reset();

    // "## " + the section's heading in the interface language + a blank line,
    // preceded by a blank line when it follows text.
    static QString heading(BriefingSection section, const QString& after);
    // A finished section reply that says nothing ("None" in any dress).
    static bool isEmptySection(const QString& text);
    // A partial section reply that could still turn out to say nothing.
    static bool mayStillBeEmpty(const QString& text);

signals:
    void outputChanged();
    void progressChanged();
    void isGeneratingChanged();
    void errorChanged();
    void producedNothingChanged();
    void detectedTypeChanged();

private:
    // What a draft captured when it started.
    struct Run {
        QString transcript;
        std::optional<RecordingType> forcedType;
        qsizetype maxChars = 0;
        std::optional<QString> spokenLanguage;
        std::shared_ptr<InferenceEngine> engine;
        QPointer<EngineCoordinator> coordinator;
        quint64 generation = 0;
        std::stop_token stop;
    };
    using Drafts = std::map<BriefingSection::Case, QStringList>;

    QCoro::Task<bool> draft(Run run);
    QCoro::Task<bool> draftBody(Run run, std::shared_ptr<InferenceEngine> engine);
    QCoro::Task<void> runGeneration(Run run, std::shared_ptr<InferenceEngine> engine);
    QCoro::Task<void> draftAll(const Run& run, const TranscriptBriefer& briefer);
    QCoro::Task<void> draftSummary(const Run& run, const TranscriptBriefer& briefer,
                                   const QStringList& chunks);
    QCoro::Task<void> draftSection(const Run& run, const TranscriptBriefer& briefer,
                                   BriefingSection section, const QStringList& chunks,
                                   const QStringList& parts);
    QCoro::Task<Drafts> draftParts(const Run& run, const std::vector<BriefingSection>& sections,
                                   const QStringList& chunks, const TranscriptBriefer& briefer);
    QCoro::Task<QStringList> mapReduce(const Run& run, BriefingSection section,
                                       const QStringList& chunks, const TranscriptBriefer& briefer);
    QCoro::Task<QStringList> reduce(const Run& run, BriefingSection section, QStringList parts,
                                    const TranscriptBriefer& briefer);
    QCoro::Task<void> append(const Run& run, TextStream stream);
    QCoro::Task<QString> briefPart(const Run& run, const TranscriptBriefer& briefer,
                                   const QString& chunk, BriefingSection section);

    std::chrono::steady_clock::time_point now() const { return clock_(); }
    bool isCurrent(const Run& run) const { return run.generation == generation_; }

    // Writes of the observed fields; each notifies only on a change.
    void setOutput(const QString& value);
    void appendToOutput(const QString& piece);
    void setProgress(const QString& value);
    void setGenerating(bool value);
    void setError(const std::optional<QString>& value);
    void setProducedNothing(bool value);
    void setDetectedType(std::optional<RecordingType> value);
    // The same for a draft: dropped once the model has moved past its generation.
    void writeOutput(const Run& run, const QString& value);
    void writeAppend(const Run& run, const QString& piece);
    void writeProgress(const Run& run, const QString& value);

    std::shared_ptr<InferenceEngine> engine_;
    QPointer<EngineCoordinator> coordinator_;
    qsizetype maxChunkChars_;
    CancellableTask<bool> task_;
    QString output_;
    QString progress_;
    bool isGenerating_ = false;
    std::optional<QString> error_;
    bool producedNothing_ = false;
    std::optional<RecordingType> detectedType_;
    CompletionHook onComplete_;
    SectionsProvider sectionsProvider_;
    FollowUp followUp_;
    Clock clock_;
    quint64 generation_ = 0;
};

} // namespace kr::ui
