#pragma once

#include "KRInference/InferenceEngine.h"
#include "KRTranslation/Translator.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <utility>
#include <vector>

namespace kr::translation {

// Translates with the on-device language model. Paragraphs go to the model in
// numbered parts ("[[1]]", "[[2]]", ...), several per request within fixed
// budgets; the reply must repeat the markers, and a batch whose reply cannot be
// taken apart, or that stopped at the cap on generated tokens, is split in
// halves and asked again (a single part at its sentence ends, down to one
// sentence, which comes back empty rather than cut off). A paragraph too long
// for one part (a CJK text takes about a token per character) is cut at its
// sentence ends into parts that fit, and their translations are joined back
// into the paragraph's, so nothing sent ever exceeds the budget. A Markdown text keeps its
// line structure (indentation, heading hashes, bullets, numbers, blank lines):
// only the words of each line are translated.
//
// It neither loads nor unloads the engine: its caller holds the engine's turn.
// Requests run one after another on the caller's coroutine; a stop request ends
// the call with CancellationError at the next request, piece or end of reply.
class QwenTranslator final : public Translator {
public:
    // Called with the count of finished units (paragraphs, or Markdown lines
    // that have words); never lower than a count reported before in one call.
    using Progress = std::function<void(int done)>;

    static constexpr qsizetype maxChunkChars = 4000;
    static constexpr int maxOutputTokens = 2048;
    static constexpr qsizetype maxBatchTokens = 1536;

    // One line of a Markdown text: the indentation and structural prefix, copied
    // unchanged, and the words, the only part that is translated.
    struct MarkdownLine {
        explicit MarkdownLine(const QString& line);
        QString marker;
        QString words;
    };

    explicit QwenTranslator(std::shared_ptr<InferenceEngine> engine) : engine_(std::move(engine)) {}

    const std::shared_ptr<InferenceEngine>& engine() const { return engine_; }

    // A Markdown text (a briefing); progress counts lines that have words.
    QCoro::Task<QString> translate(QString text, std::optional<TranslationLanguage> source,
                                   TranslationLanguage target, Progress onProgress,
                                   std::stop_token stop = {});
    QCoro::Task<QString> translate(QString text, std::optional<TranslationLanguage> source,
                                   TranslationLanguage target) override;
    // One translation per paragraph, in order (the empty string where the model
    // gave nothing usable); progress counts paragraphs. A paragraph cut into
    // several parts gets their translations joined as the target writes
    // (without a space in Chinese and Japanese).
    QCoro::Task<QStringList> translateParagraphs(QStringList paragraphs,
                                                 std::optional<TranslationLanguage> source,
                                                 TranslationLanguage target, Progress onProgress,
                                                 std::stop_token stop = {});

    static int progressTotal(const QString& markdown);
    // A paragraph in parts that each fit one request with their markers (the
    // paragraph itself when it fits), cut at the sentence ends of its script
    // as Unicode's sentence rules find them, a sentence too long alone at its
    // words; the parts are trimmed.
    static QStringList partsOfParagraph(const QString& paragraph);
    static QString languageName(const TranslationLanguage& language);
    static qsizetype outputTokenEstimate(const QString& text);
    // Consecutive index ranges [first, last) of the paragraphs, each within both
    // budgets unless a single paragraph exceeds one alone.
    static std::vector<std::pair<qsizetype, qsizetype>>
    batches(const QStringList& paragraphs, qsizetype maxChars, qsizetype maxTokens);
    static QString systemPrompt(const TranslationLanguage& target);
    static QString partsPrompt(const QStringList& paragraphs,
                               const std::optional<TranslationLanguage>& source,
                               const TranslationLanguage& target);
    // The parts of a reply that holds exactly the markers 1 ... expecting.
    static std::optional<QStringList> parts(const QString& reply, qsizetype expecting);
    static QString strippingMarkers(const QString& text);
    static QString oneParagraph(const QString& text);

private:
    QCoro::Task<QStringList> translateParts(QStringList parts, QString system,
                                            std::optional<TranslationLanguage> source,
                                            TranslationLanguage target, Progress onProgress,
                                            std::stop_token stop);
    QCoro::Task<QStringList> translateBatch(QStringList batch, QString system,
                                            std::optional<TranslationLanguage> source,
                                            TranslationLanguage target,
                                            std::function<void(int)> onPartial,
                                            std::stop_token stop);

    std::shared_ptr<InferenceEngine> engine_;
};

} // namespace kr::translation
