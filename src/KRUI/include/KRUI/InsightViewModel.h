#pragma once

#include "KRInference/BriefingDraft.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace kr::ui {

// The model of one briefing shown: the live pane has one, the library one per
// session. It adapts a kr::BriefingDraft, which drafts and holds the briefing,
// to properties and change signals, and words its step and its failure in the
// interface language; its headings are written in that language too. Lives on
// the GUI thread; views watch the change signals.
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
    using Clock = BriefingDraft::Clock;
    using CompletionHook = std::function<void(const QString& kind, const QString& text)>;
    using SectionsProvider = BriefingDraft::SectionsProvider;
    using FollowUp = BriefingDraft::FollowUp;

    // The kind under which a drafted briefing is handed on and stored.
    static QString briefingKey() { return QStringLiteral("auto"); }

    InsightViewModel(std::shared_ptr<InferenceEngine> engine, qsizetype maxChunkChars,
                     QObject* parent = nullptr);
    ~InsightViewModel() override;

    void setCoordinator(EngineCoordinator* coordinator) { draft_.setCoordinator(coordinator); }
    EngineCoordinator* coordinator() const { return draft_.coordinator(); }
    const std::shared_ptr<InferenceEngine>& engine() const { return draft_.engine(); }
    bool isAvailable() const { return draft_.engine() != nullptr; }
    qsizetype maxChunkChars() const { return draft_.maxChunkChars(); }

    const QString& output() const { return draft_.output(); }
    const QString& progress() const { return progress_; }
    bool isGenerating() const { return draft_.isGenerating(); }
    const std::optional<QString>& error() const { return error_; }
    bool producedNothing() const { return draft_.producedNothing(); }
    const std::optional<RecordingType>& detectedType() const { return draft_.detectedType(); }

    // Called with ("auto", output) after a successful draft has ended.
    void setOnComplete(CompletionHook hook) { onComplete_ = std::move(hook); }
    // The sections to draft for a type, in order; the type's own when unset.
    void setSectionsProvider(SectionsProvider provider) {
        draft_.setSectionsProvider(std::move(provider));
    }
    // Extra work with the engine after a successful draft, while the turn is held.
    void setFollowUp(FollowUp followUp) { draft_.setFollowUp(std::move(followUp)); }
    // Monotonic time for the display interval; tests inject their own.
    void setClock(Clock clock) { draft_.setClock(std::move(clock)); }

    // Runs one draft to its end. Does nothing without an engine, for an empty
    // transcript or while a draft runs. No forced type means: classify.
    QCoro::Task<void> generate(QString transcript, std::optional<RecordingType> forcedType,
                               std::optional<QString> spokenLanguage);
    // Cancels the running draft and returns at once.
    void cancel() { draft_.cancel(); }
    // Cancels the running draft and returns when it has ended.
    QCoro::Task<void> stop() { return draft_.stop(); }
    // Shows a stored briefing; ignored while drafting.
    void show(const QString& text, std::optional<RecordingType> type) { draft_.show(text, type); }
    // Empties the model; ignored while drafting.
    void clear() { draft_.clear(); }
    // Cancels any draft without waiting and empties the model at once.
    void reset() { draft_.reset(); }

    // The status line of a draft's step, in the interface language; empty for none.
    static QString progressText(const std::optional<BriefingDraft::Step>& step);
    // The message shown when a draft failed, in the interface language.
    static QString failureMessage();

signals:
    void outputChanged();
    void progressChanged();
    void isGeneratingChanged();
    void errorChanged();
    void producedNothingChanged();
    void detectedTypeChanged();

private:
    void changed(BriefingDraft::Field field);

    BriefingDraft draft_;
    // The worded forms of the draft's step and failure, kept so that a
    // change signal goes out only when the text changes.
    QString progress_;
    std::optional<QString> error_;
    CompletionHook onComplete_;
};

} // namespace kr::ui
