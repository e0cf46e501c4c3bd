#pragma once

#include "KRInference/EngineCoordinator.h"
#include "KRTranslation/TranslationModel.h"
#include "KRTranslation/TranslationTexts.h"

#include <QCoroTask>
#include <QPointer>
#include <QStringList>
#include <stop_token>

namespace kr::translation {

// One refine of a translation model: the model's source text is translated
// again with the local language model during one turn of the engine
// coordinator, the engine is unloaded, the turn handed on, and the result (or a failure message)
// written into the model under the refine's token. True when the model took the result. A stop
// request is noticed once the turn is held; the pass then fails.
namespace RefinePass {

// A transcript, given as its paragraphs by the transcript rule (carried
// paragraphs when it has blank lines or was grouped, counted ones otherwise).
// Paragraphs the model left empty are filled from the paragraph-aligned draft,
// else with "…"; a result without any translated paragraph fails.
QCoro::Task<bool> transcript(QPointer<TranslationModel> model, QStringList paragraphs,
                             QPointer<EngineCoordinator> coordinator, TranslationTexts texts = {},
                             std::stop_token stop = {});

// A briefing (Markdown), translated line by line with its structure kept.
QCoro::Task<bool> briefing(QPointer<TranslationModel> model,
                           QPointer<EngineCoordinator> coordinator, TranslationTexts texts = {},
                           std::stop_token stop = {});

} // namespace RefinePass

} // namespace kr::translation
