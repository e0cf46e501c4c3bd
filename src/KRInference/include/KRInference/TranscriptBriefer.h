#pragma once

#include "KRInference/BriefingSection.h"
#include "KRInference/InferenceEngine.h"
#include "KRInference/RecordingType.h"
#include "KRInference/TranslationLanguage.h"

#include <QCoroTask>
#include <QFuture>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace kr {

// How many tokens one chunk of transcript may take, measured with the model's
// own tokenizer (or an estimate when none is at hand).
struct TokenBudget {
    std::function<qsizetype(const QString&)> countTokens;
    qsizetype maxTokens = 0;
};

// The briefing writer: turns a transcript, or one chunk of it, into requests to
// the language model and the replies into text. It keeps no state beyond its two
// fields; callers hold the engine's turn while they use it. Every length here
// counts user-perceived characters.
class TranscriptBriefer {
public:
    static constexpr qsizetype defaultMaxChunkChars = 40000;
    // Title and classification requests carry at most this much transcript.
    static constexpr qsizetype requestPrefixChars = 4000;
    static constexpr qsizetype maxTitleChars = 80;

    // The automatic language means the language of the transcript.
    TranscriptBriefer(std::shared_ptr<InferenceEngine> engine, TranslationLanguage language);

    const std::shared_ptr<InferenceEngine>& engine() const { return engine_; }
    const TranslationLanguage& language() const { return language_; }

    static QString systemPrompt();

    // From the recognizer's spoken-language code when it names a supported
    // language, else from the transcript's dominant language.
    static TranslationLanguage outputLanguage(const std::optional<QString>& spoken,
                                              const QString& transcript);
    static QString languageDirective(const TranslationLanguage& language);
    // The whole user message of a section request on one transcript chunk.
    static QString userPrompt(BriefingSection section, const QString& transcript,
                              const TranslationLanguage& language);

    // One section of one chunk, as the model writes it.
    TextStream stream(const QString& transcript, BriefingSection section) const;
    // The same, collected and cleaned; an engine error is thrown and no partial
    // text returned.
    QCoro::Task<QString> brief(const QString& transcript, BriefingSection section) const;
    // A proposed title of at most 80 characters, possibly empty. A stop
    // request stops the model at once and throws CancellationError; so for
    // the classification.
    QCoro::Task<QString> title(const QString& transcript, std::stop_token stop = {}) const;
    QCoro::Task<RecordingType> classifyType(const QString& transcript,
                                            std::stop_token stop = {}) const;
    static QString cleanTitle(const QString& reply);

    // Splits a text along sentence ends into chunks of at most maxChars.
    static QStringList chunk(const QString& text, qsizetype maxChars);
    // The same, and every chunk that would not fit the model's budget is split
    // further until it does (or is a single character).
    static QStringList chunk(const QString& text, qsizetype maxChars, const TokenBudget& budget);
    // chunk(text, maxChars) as a job of the briefing text's own executor, for a
    // caller on the GUI thread: splitting a long transcript into sentences is
    // the one slow step of a draft that is not the engine's. With an engine
    // that reports its context window, the chunks are also cut to the budget
    // that leaves room for the longest request and its reply (chunkBudget),
    // counted with the engine's token counter when it has one, else
    // estimated; window and counter are asked for in the job, as they may
    // read files.
    static QFuture<QStringList> chunkOffThread(QString text, qsizetype maxChars,
                                               std::shared_ptr<InferenceEngine> engine = {});
    // The budget of transcript tokens per chunk for a model with the given
    // context window, leaving room for the longest request around a chunk and
    // for the reply.
    static TokenBudget chunkBudget(std::function<qsizetype(const QString&)> countTokens,
                                   qsizetype contextTokens, qsizetype replyTokens);
    // A cautious token count for when no tokenizer is at hand: one token per
    // CJK character, one per three other characters.
    static qsizetype estimatedTokenCount(const QString& text);

    static QStringList sentences(const QString& text);
    // The length of the parts joined by blank lines.
    static qsizetype joinedLength(const QStringList& parts);
    // The user message of a merge request.
    static QString combinePrompt(BriefingSection section, const QStringList& parts,
                                 const TranslationLanguage& language);
    TextStream combineStream(const QStringList& parts, BriefingSection section) const;
    QCoro::Task<QString> combine(const QStringList& parts, BriefingSection section) const;
    // One merge pass: parts grouped in order within maxChars, each group of two
    // or more merged by one request; a group of one passes through unchanged.
    QCoro::Task<QStringList> reduceOnce(const QStringList& parts, BriefingSection section,
                                        qsizetype maxChars) const;

    // Drops repeated lines, a cut-off last line and runs of blank lines.
    static QString collapsingRepeatedLines(const QString& text);

private:
    static QString normalizedLine(const QString& line);

    std::shared_ptr<InferenceEngine> engine_;
    TranslationLanguage language_;
};

} // namespace kr
