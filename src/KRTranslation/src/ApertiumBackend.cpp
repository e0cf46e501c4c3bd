/*
 * Translates text with installed Apertium pairs, using a fixed table of language directions. A
 * request is matched to one row of that table and then to the pipeline of the row's mode, which
 * does the work and is kept for later requests. Whether a pair is installed is looked up on disk
 * at every question, so a pair added while the application runs is found without a restart.
 * Availability and translation use the same two checks, so they judge a pair by the same rule.
 */
#include "KRTranslation/ApertiumBackend.h"

#include "ApertiumPipeline.h"
#include "KRTranslation/TranslationError.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <algorithm>

namespace kr::translation {

// Each row is one direction, and the two directions of a package have a mode each. The first two
// columns must be spelled exactly as TranslationLanguage::identifier() gives them, since pairFor()
// compares whole strings.
const std::vector<ApertiumBackend::Pair>& ApertiumBackend::pairs() {
    static const std::vector<Pair> table = [] {
        const struct {
            const char* source;
            const char* target;
            const char* mode;
            const char* package;
        } rows[] = {
            {"en", "es", "eng-spa", "apertium-eng-spa"},
            {"es", "en", "spa-eng", "apertium-eng-spa"},
            {"fr", "es", "fr-es", "apertium-fr-es"},
            {"es", "fr", "es-fr", "apertium-fr-es"},
            {"es", "it", "spa-ita", "apertium-spa-ita"},
            {"it", "es", "ita-spa", "apertium-spa-ita"},
            {"es", "pt-BR", "es-pt_BR", "apertium-es-pt"},
            {"pt-BR", "es", "pt-es", "apertium-es-pt"},
            {"ru", "uk", "rus-ukr", "apertium-rus-ukr"},
            {"uk", "ru", "ukr-rus", "apertium-rus-ukr"},
        };
        std::vector<Pair> out;
        for (const auto& r : rows)
            out.push_back({QString::fromLatin1(r.source), QString::fromLatin1(r.target),
                           QString::fromLatin1(r.mode), QString::fromLatin1(r.package)});
        return out;
    }();
    return table;
}

std::optional<ApertiumBackend::Pair> ApertiumBackend::pairFor(const TranslationLanguage& source,
                                                              const TranslationLanguage& target) {
    // There is no detour through a third language: en to es finds eng-spa, while en to fr finds no
    // row although en to es and es to fr both exist.
    const auto& table = pairs();
    const auto it = std::find_if(table.begin(), table.end(), [&](const Pair& p) {
        return p.source == source.identifier() && p.target == target.identifier();
    });
    if (it == table.end())
        return std::nullopt;
    return *it;
}

ApertiumBackend::ApertiumBackend() : ApertiumBackend(Options{}) {}

ApertiumBackend::ApertiumBackend(Options options) : options_(std::move(options)) {}

ApertiumBackend::~ApertiumBackend() = default;

// Both parts are needed: the mode file of this direction and the apertium program on the search
// path.
bool ApertiumBackend::isInstalled(const Pair& pair) const {
    return QFileInfo::exists(
               QDir(options_.modesDirectory).filePath(pair.mode + QStringLiteral(".mode"))) &&
           !QStandardPaths::findExecutable(QStringLiteral("apertium")).isEmpty();
}

PairAvailability ApertiumBackend::availability(const TranslationLanguage& source,
                                               const TranslationLanguage& target) const {
    const auto pair = pairFor(source, target);
    if (!pair)
        return PairAvailability::unsupported;
    return isInstalled(*pair) ? PairAvailability::installed : PairAvailability::supported;
}

bool ApertiumBackend::isUsable() const {
    const auto& table = pairs();
    return std::any_of(table.begin(), table.end(),
                       [this](const Pair& p) { return isInstalled(p); });
}

// Created at the first request for the mode and then reused, so that later requests find its
// programs already running.
ApertiumPipeline& ApertiumBackend::pipeline(const Pair& pair) {
    auto& slot = pipelines_[pair.mode];
    if (!slot)
        slot = std::make_unique<ApertiumPipeline>(
            QDir(options_.modesDirectory).filePath(pair.mode + QStringLiteral(".mode")), pair.mode,
            options_.idleStop, options_.requestTimeout);
    return *slot;
}

QCoro::Task<QString> ApertiumBackend::translate(QString text, TranslationLanguage source,
                                                TranslationLanguage target, std::stop_token stop) {
    const auto pair = pairFor(source, target);
    if (!pair || !isInstalled(*pair))
        throw TranslationError::unsupportedPairing(source, target);
    // Tasks are bound before they are awaited: no temporary of the call lives
    // across the suspension.
    auto answer = pipeline(*pair).translate(std::move(text), std::move(stop));
    co_return co_await std::move(answer);
}

// A pipeline whose programs have stopped stays in the map, so the running ones are counted rather
// than the entries.
int ApertiumBackend::runningPipelineCount() const {
    return static_cast<int>(std::count_if(pipelines_.begin(), pipelines_.end(),
                                          [](const auto& e) { return e.second->isRunning(); }));
}

} // namespace kr::translation
