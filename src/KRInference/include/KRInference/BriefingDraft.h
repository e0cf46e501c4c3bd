#pragma once

#include "KRCore/CancellableTask.h"
#include "KRInference/BriefingSection.h"
#include "KRInference/EngineCoordinator.h"
#include "KRInference/InferenceEngine.h"
#include "KRInference/RecordingType.h"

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

// One briefing as it is drafted and after: the briefing text, the step the
// draft is at, the recording type it used, whether it failed and whether it
// produced nothing. Lives on the GUI thread; whoever shows it is told of each
// change through the observer and reads the state back.
//
// A draft waits for the coordinator's turn (or, without a coordinator, uses its
// own engine), classifies the recording unless a type was chosen, drafts the
// sections one by one and streams each into output under a "## " heading line,
// leaving out sections that come back "None". Output changes at most once per
// display interval while a reply streams, measured on the injectable clock.
//
// Every write a draft makes carries the generation it started in; reset() moves
// to a new generation, so a draft that is still winding down can never put its
// text back into a briefing that was emptied.
//
// The briefing must outlive its drafts: await stop() before destroying it.
class BriefingDraft {
public:
    // What a running draft is doing, for a status line.
    struct Step {
        enum class Kind {
            analyzing,  // classifying the recording
            extracting, // drafting a section over the whole transcript or its merged parts
            part,       // drafting a section over chunk `number` of `count`
            combining,  // a merge pass over `count` parts of a section
        };
        Kind kind = Kind::analyzing;
        BriefingSection section = BriefingSection::summary; // all but analyzing
        qsizetype number = 0;
        qsizetype count = 0;
        friend bool operator==(const Step&, const Step&) = default;
    };
    // The observed parts of the state, named in change notices.
    enum class Field { output, step, generating, failed, producedNothing, detectedType };

    using Observer = std::function<void(Field)>;
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    using SectionsProvider = std::function<std::vector<BriefingSection>(RecordingType)>;
    // Runs in the draft's turn after a successful draft; the stop token is the
    // draft's, so cancelling the draft stops the follow-up's generation too.
    using FollowUp =
        std::function<QCoro::Task<void>(std::shared_ptr<InferenceEngine>, std::stop_token)>;

    // What one draft is asked for. No forced type means: classify. The
    // headings are written in the document language `headingLanguage`
    // (a ContentWords code).
    struct Request {
        QString transcript;
        std::optional<RecordingType> forcedType;
        std::optional<QString> spokenLanguage;
        QString headingLanguage = QStringLiteral("en");
    };

    // The least time between two updates of output while a reply streams.
    static constexpr std::chrono::milliseconds displayInterval{100};

    BriefingDraft(std::shared_ptr<InferenceEngine> engine, qsizetype maxChunkChars);
    ~BriefingDraft();
    BriefingDraft(const BriefingDraft&) = delete;
    BriefingDraft& operator=(const BriefingDraft&) = delete;

    void setCoordinator(EngineCoordinator* coordinator) { coordinator_ = coordinator; }
    EngineCoordinator* coordinator() const { return coordinator_; }
    const std::shared_ptr<InferenceEngine>& engine() const { return engine_; }
    qsizetype maxChunkChars() const { return maxChunkChars_; }

    const QString& output() const { return output_; }
    const std::optional<Step>& step() const { return step_; }
    bool isGenerating() const { return isGenerating_; }
    bool failed() const { return failed_; }
    bool producedNothing() const { return producedNothing_; }
    const std::optional<RecordingType>& detectedType() const { return detectedType_; }

    // Told of every real change of a field, after it was made (of output also
    // once per streamed append).
    void setObserver(Observer observer) { observer_ = std::move(observer); }
    // The sections to draft for a type, in order; the type's own when unset.
    void setSectionsProvider(SectionsProvider provider) { sectionsProvider_ = std::move(provider); }
    // Extra work with the engine after a successful draft, while the turn is held.
    void setFollowUp(FollowUp followUp) { followUp_ = std::move(followUp); }
    // Monotonic time for the display interval; tests inject their own.
    void setClock(Clock clock) { clock_ = std::move(clock); }

    // Runs one draft to its end and says whether it succeeded: a briefing
    // with text, not cancelled, not failed, not reset meanwhile. Does nothing
    // (false) without an engine, for an empty transcript or while a draft runs.
    QCoro::Task<bool> generate(Request request);
    // Cancels the running draft and returns at once.
    void cancel();
    // Cancels the running draft and returns when it has ended.
    QCoro::Task<void> stop();
    // Shows a stored briefing; ignored while drafting.
    void show(const QString& text, std::optional<RecordingType> type);
    // Empties the briefing; ignored while drafting.
    void clear();
    // Cancels any draft without waiting and empties the briefing at once.
    void reset();

    // "## " + the section's heading in `language` + a blank line, preceded by
    // a blank line when it follows text.
    static QString heading(BriefingSection section, const QString& after, const QString& language);
    // A finished section reply that says nothing ("None" in any dress).
    static bool isEmptySection(const QString& text);
    // A partial section reply that could still turn out to say nothing.
    static bool mayStillBeEmpty(const QString& text);

private:
    // What a draft captured when it started.
    struct Run {
        QString transcript;
        std::optional<RecordingType> forcedType;
        qsizetype maxChars = 0;
        std::optional<QString> spokenLanguage;
        QString headingLanguage;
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
    void notify(Field field) const;

    // Writes of the observed fields; each notifies only on a change.
    void setOutput(const QString& value);
    void appendToOutput(const QString& piece);
    void setStep(const std::optional<Step>& value);
    void setGenerating(bool value);
    void setFailed(bool value);
    void setProducedNothing(bool value);
    void setDetectedType(std::optional<RecordingType> value);
    // Back to an empty briefing: no text, type, failure, step or "nothing".
    void empty();
    // The same for a draft: dropped once the briefing has moved past its generation.
    void writeOutput(const Run& run, const QString& value);
    void writeAppend(const Run& run, const QString& piece);
    void writeStep(const Run& run, const std::optional<Step>& value);

    std::shared_ptr<InferenceEngine> engine_;
    QPointer<EngineCoordinator> coordinator_;
    qsizetype maxChunkChars_;
    CancellableTask<bool> task_;
    QString output_;
    std::optional<Step> step_;
    bool isGenerating_ = false;
    bool failed_ = false;
    bool producedNothing_ = false;
    std::optional<RecordingType> detectedType_;
    Observer observer_;
    SectionsProvider sectionsProvider_;
    FollowUp followUp_;
    Clock clock_;
    quint64 generation_ = 0;
};

} // namespace kr
