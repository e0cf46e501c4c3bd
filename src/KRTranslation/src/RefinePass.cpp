/*
 * Runs the refine passes, which translate a whole transcript or briefing with QwenTranslator and
 * put the result in place of the draft in a TranslationModel. Both coroutines copy what they need
 * from the model, open the pass with beginRefining, work inside the coordinator's withEngine, and
 * close with setFinalTranslation or failRefining. The token from beginRefining travels with
 * progress, result and failure, so that the model can drop what belongs to an outdated pass. The
 * model is held by QPointer and checked again after the await, since it may be gone by then.
 */
#include "KRTranslation/RefinePass.h"

#include "KRCore/TextServices.h"
#include "KRTranslation/QwenTranslator.h"

#include <algorithm>
#include <memory>
#include <optional>

namespace kr::translation::RefinePass {

namespace {

// An automatic source becomes nullopt, so the translator is told of a source language only when
// one was chosen.
std::optional<TranslationLanguage> statedSource(const TranslationLanguage& source) {
    if (source.isAuto())
        return std::nullopt;
    return source;
}

// The callback can outlive the model, hence the QPointer, and can outlive the pass, hence the
// token, which reportRefineProgress compares with the current pass.
QwenTranslator::Progress progressInto(QPointer<TranslationModel> model, int token) {
    return [model, token](int done) {
        if (model)
            model->reportRefineProgress(done, token);
    };
}

// Holes the model left are filled from the draft shown beside the original when
// that draft has one part per paragraph, else marked with an ellipsis, so that
// every later paragraph stays opposite its original.
std::optional<QString> filled(QStringList results, const TranslationModel& model,
                              qsizetype paragraphCount) {
    // An empty list also satisfies all_of, so a pass that produced no parts is reported as failed,
    // not as an empty translation.
    if (std::all_of(results.begin(), results.end(),
                    [](const QString& r) { return text::trimmed(r).isEmpty(); }))
        return std::nullopt;
    QStringList draft;
    if (model.isParagraphAligned()) {
        draft = model.translatedText().split(QStringLiteral("\n\n"));
        if (draft.size() != paragraphCount)
            draft.clear();
    }
    for (qsizetype i = 0; i < results.size(); ++i) {
        if (!text::trimmed(results[i]).isEmpty())
            continue;
        // With results "A", "", "C" and draft "a", "b", "c" the join gives "A", "b", "C". If the
        // draft was cleared above, i < draft.size() is false and the hole gets the ellipsis.
        results[i] =
            i < draft.size() && !text::trimmed(draft[i]).isEmpty() ? draft[i] : QStringLiteral("…");
    }
    return results.join(QStringLiteral("\n\n"));
}

} // namespace

QCoro::Task<bool> transcript(QPointer<TranslationModel> model, QStringList paragraphs,
                             QPointer<EngineCoordinator> coordinator, TranslationTexts texts,
                             std::stop_token stop) {
    if (!model || model->sourceText().isEmpty() || paragraphs.isEmpty())
        co_return false;
    const std::optional<TranslationLanguage> source = statedSource(model->source());
    const TranslationLanguage target = model->target();
    // The pass is opened before the engine is checked, so that a missing engine can be reported
    // under a valid token.
    const int token = model->beginRefining(static_cast<int>(paragraphs.size()));
    if (!coordinator || !coordinator->engine()) {
        model->failRefining(texts.transcriptRefineFailed(), token);
        co_return false;
    }
    QStringList results;
    const QwenTranslator::Progress progress = progressInto(model, token);
    // The body captures locals by reference. They live in this coroutine's frame, which stays
    // alive while the turn is awaited below.
    auto body = [&](std::shared_ptr<InferenceEngine> engine) -> QCoro::Task<void> {
        QwenTranslator translator(std::move(engine));
        auto translating =
            translator.translateParagraphs(paragraphs, source, target, progress, stop);
        results = co_await std::move(translating);
    };
    try {
        // The task is bound before it is awaited, so that no temporary of the
        // call lives across the suspension.
        auto turn = coordinator->withEngine(true, std::move(body));
        co_await std::move(turn);
    } catch (...) {
        if (model)
            model->failRefining(texts.transcriptRefineFailed(), token);
        co_return false;
    }
    if (!model)
        co_return false;
    // The draft is read from the model now, after the await, so holes are filled from what the
    // model holds at this moment.
    const std::optional<QString> text = filled(results, *model, paragraphs.size());
    if (text && model->setFinalTranslation(*text, token, true))
        co_return true;
    // Reached when nothing usable came back or the model refused the text. If it refused because
    // the pass is outdated, failRefining ignores the token too and the newer state stays as it is.
    model->failRefining(texts.transcriptRefineFailed(), token);
    co_return false;
}

QCoro::Task<bool> briefing(QPointer<TranslationModel> model,
                           QPointer<EngineCoordinator> coordinator, TranslationTexts texts,
                           std::stop_token stop) {
    if (!model || model->sourceText().isEmpty())
        co_return false;
    // A copy, because the model's text may change while the engine works.
    const QString markdown = model->sourceText();
    const std::optional<TranslationLanguage> source = statedSource(model->source());
    const TranslationLanguage target = model->target();
    const int token = model->beginRefining(QwenTranslator::progressTotal(markdown));
    if (!coordinator || !coordinator->engine()) {
        model->failRefining(texts.briefingRefineFailed(), token);
        co_return false;
    }
    QString result;
    const QwenTranslator::Progress progress = progressInto(model, token);
    auto body = [&](std::shared_ptr<InferenceEngine> engine) -> QCoro::Task<void> {
        QwenTranslator translator(std::move(engine));
        auto translating = translator.translate(markdown, source, target, progress, stop);
        result = co_await std::move(translating);
    };
    try {
        // The task is bound before it is awaited, so that no temporary of the
        // call lives across the suspension.
        auto turn = coordinator->withEngine(true, std::move(body));
        co_await std::move(turn);
    } catch (...) {
        if (model)
            model->failRefining(texts.briefingRefineFailed(), token);
        co_return false;
    }
    if (!model)
        co_return false;
    // The briefing is translated as one text, so there are no holes to fill and it is stored as
    // not aligned by paragraph.
    if (!text::trimmed(result).isEmpty() && model->setFinalTranslation(result, token, false))
        co_return true;
    model->failRefining(texts.briefingRefineFailed(), token);
    co_return false;
}

} // namespace kr::translation::RefinePass
