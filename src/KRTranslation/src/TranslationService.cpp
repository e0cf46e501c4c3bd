/*
 * Picks one of an ordered list of backends for a text and a language pair, and passes the text on
 * to it. Queries about what is installed go through installedFor, which needs no text. Translation
 * goes through route, which can also run the detector on the text, so for an automatic source the
 * two may settle on different backends. A route without a backend means the text is already in the
 * target language and is returned trimmed. Failures reach the caller as TranslationError through
 * the awaited task. Listeners are told when the installed pairs change.
 */
#include "KRTranslation/TranslationService.h"

#include "KRCore/TextServices.h"
#include "KRInference/DominantLanguage.h"
#include "KRTranslation/ApertiumBackend.h"
#include "KRTranslation/LocalModelBackend.h"
#include "KRTranslation/TranslationError.h"

#include <algorithm>

namespace kr::translation {

namespace {

// Goes by code points, not UTF-16 units, so a letter stored as a surrogate pair is still seen as a
// letter. "Room 5" has words, "5" alone does too, but "… !" and an empty text do not.
bool hasWords(const QString& text) {
    for (char32_t cp : text.toUcs4())
        if (text::isLetter(cp) || text::isNumber(cp))
            return true;
    return false;
}

bool isValidSource(const TranslationLanguage& source) {
    return source.isAuto() || source.isSupported();
}

} // namespace

TranslationService::TranslationService(std::vector<std::shared_ptr<TranslationBackend>> backends,
                                       Detector detector)
    : backends_(std::move(backends)), detector_(std::move(detector)) {
    // An empty detector is replaced here, so route can call detector_ without testing it first.
    if (!detector_)
        detector_ = [](const QString& text) { return dominantLanguageCode(text); };
}

std::shared_ptr<TranslationService>
TranslationService::standard(const std::optional<std::filesystem::path>& insightModelFolder) {
    // The order is the order of preference: the loops below take the first backend that fits, so
    // Apertium wins over the local model wherever both have the pair installed.
    std::vector<std::shared_ptr<TranslationBackend>> backends{std::make_shared<ApertiumBackend>()};
    if (insightModelFolder && LocalModelBackend::holdsModel(*insightModelFolder))
        backends.push_back(LocalModelBackend::forModelFolder(*insightModelFolder));
    return std::make_shared<TranslationService>(std::move(backends));
}

// The backend is non-null exactly when the availability is installed; for supported and
// unsupported it is null. Equal source and target count as unsupported here, whereas route treats
// them as text that needs no translation.
std::pair<std::shared_ptr<TranslationBackend>, PairAvailability>
TranslationService::installedFor(const TranslationLanguage& source,
                                 const TranslationLanguage& target) const {
    if (!target.isSupported() || !isValidSource(source) || source == target)
        return {nullptr, PairAvailability::unsupported};
    if (source.isAuto()) {
        // A backend that takes an unknown source settles the question at once, before the single
        // languages are tried.
        for (const auto& b : backends_)
            if (b->takesUnknownSource() && b->isUsable())
                return {b, PairAvailability::installed};
        // Apertium cannot tell languages apart; the recognizer finds the source
        // and an installed pair into the target may then translate it.
        PairAvailability best = PairAvailability::unsupported;
        for (const auto& language : TranslationLanguage::supported()) {
            if (language == target)
                continue;
            // One installed pair into the target is enough. The backend found belongs to the first
            // such source in list order, not to the language a later text will turn out to have.
            auto found = installedFor(language, target);
            if (found.first)
                return found;
            if (found.second == PairAvailability::supported)
                best = found.second;
        }
        return {nullptr, best};
    }
    PairAvailability best = PairAvailability::unsupported;
    for (const auto& b : backends_) {
        const PairAvailability a = b->availability(source, target);
        if (a == PairAvailability::installed)
            return {b, a};
        // A supported answer is only remembered, because a later backend may have the pair
        // installed. If the first says supported and the second installed, the second is returned;
        // if the second says unsupported, the result stays supported.
        if (a == PairAvailability::supported)
            best = a;
    }
    return {nullptr, best};
}

PairAvailability TranslationService::availability(const TranslationLanguage& source,
                                                  const TranslationLanguage& target) const {
    return installedFor(source, target).second;
}

std::optional<TranslationEngine>
TranslationService::engineFor(const TranslationLanguage& source,
                              const TranslationLanguage& target) const {
    const auto found = installedFor(source, target);
    if (!found.first)
        return std::nullopt;
    return found.first->translationEngine();
}

bool TranslationService::isUsable() const {
    return std::any_of(backends_.begin(), backends_.end(),
                       [](const auto& b) { return b->isUsable(); });
}

// Tries the detected or given language first and a backend that takes an unknown source second.
// The returned source is what the backend must be given, which can differ from the one asked for.
TranslationService::Route TranslationService::route(const QString& text,
                                                    const TranslationLanguage& source,
                                                    const TranslationLanguage& target) const {
    // Identifiers come from settings and stored sessions: only languages of the
    // list go any further.
    if (!target.isSupported() || !isValidSource(source))
        throw TranslationError::unsupportedPairing(source, target);
    TranslationLanguage resolved = source;
    if (source.isAuto()) {
        const TranslationLanguage detected = TranslationLanguage::matching(detector_(text));
        // A detection that matches no listed language leaves the source automatic, so only the
        // fallback below can still serve it.
        if (!detected.isAuto())
            resolved = detected;
    }
    if (resolved == target)
        return {nullptr, resolved};
    if (!resolved.isAuto()) {
        for (const auto& b : backends_)
            if (b->availability(resolved, target) == PairAvailability::installed)
                return {b, resolved};
    }
    // Also reached when a language was detected but no backend has that pair installed. The
    // backend then gets the automatic source, not the detected one. A source the user chose
    // explicitly never falls back this way.
    if (source.isAuto()) {
        for (const auto& b : backends_)
            if (b->takesUnknownSource() && b->isUsable())
                return {b, TranslationLanguage::automatic()};
    }
    // Names the resolved language, so after a successful detection the message can tell the user
    // which pair is lacking.
    throw TranslationError::unsupportedPairing(resolved, target);
}

// The parameters are taken by value because they must live in the coroutine while it is suspended.
// After the co_await no member of the service is touched.
QCoro::Task<QString> TranslationService::translate(QString text, TranslationLanguage source,
                                                   TranslationLanguage target,
                                                   std::stop_token stop) {
    if (!hasWords(text))
        throw TranslationError(TranslationError::Code::nothingToTranslate);
    const Route r = route(text, source, target);
    if (!r.backend)
        co_return text::trimmed(text);
    // The backend stays alive while it works, whatever happens to the service.
    const std::shared_ptr<TranslationBackend> backend = r.backend;
    auto translating = backend->translate(text, r.source, target, std::move(stop));
    const QString answer = text::trimmed(co_await std::move(translating));
    if (answer.isEmpty())
        throw TranslationError(TranslationError::Code::emptyAnswer);
    co_return answer;
}

// Answers do not keep the order of the requests: those that stand for themselves come first, then
// the backend's in the order it gives them. Callers must match them by clientIdentifier.
QCoro::Task<std::vector<BatchResponse>>
TranslationService::translateBatch(std::vector<BatchRequest> requests, TranslationLanguage source,
                                   TranslationLanguage target, std::stop_token stop) {
    QStringList texts;
    for (const auto& r : requests)
        texts << r.sourceText;
    // The joined text gives the detector more to go on than a short request would, and the whole
    // batch gets one source language and one backend.
    const QString whole = texts.join(QStringLiteral("\n\n"));
    if (!hasWords(whole))
        throw TranslationError(TranslationError::Code::nothingToTranslate);
    const Route r = route(whole, source, target);
    std::vector<BatchResponse> responses;
    // Requests without words, and text already in the target language, stand
    // for themselves; the rest go to the backend in one batch.
    std::vector<BatchRequest> toBackend;
    for (const auto& request : requests) {
        if (!r.backend || !hasWords(request.sourceText))
            responses.push_back({request.clientIdentifier, text::trimmed(request.sourceText)});
        else
            toBackend.push_back(request);
    }
    if (!toBackend.empty()) {
        const std::shared_ptr<TranslationBackend> backend = r.backend;
        auto translating =
            backend->translateBatch(std::move(toBackend), r.source, target, std::move(stop));
        std::vector<BatchResponse> answers = co_await std::move(translating);
        for (auto& a : answers) {
            a.targetText = text::trimmed(a.targetText);
            responses.push_back(std::move(a));
        }
    }
    co_return responses;
}

void TranslationService::notifyPairsChanged() {
    // A copy: a listener may remove itself.
    const auto listeners = pairsListeners_;
    // A listener removed by another one during this round is still called once, since the copy
    // holds it.
    for (const auto& [handle, listener] : listeners)
        listener();
}

int TranslationService::addPairsListener(PairsListener listener) {
    // Handles only count up, so a removed listener's handle is not given to a later one, and
    // removing it twice does nothing.
    const int handle = nextPairsListener_++;
    pairsListeners_.emplace_back(handle, std::move(listener));
    return handle;
}

void TranslationService::removePairsListener(int handle) {
    std::erase_if(pairsListeners_, [handle](const auto& entry) { return entry.first == handle; });
}

} // namespace kr::translation
