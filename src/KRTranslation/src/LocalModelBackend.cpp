/*
 * Translates text with a language model reached through a shared inference engine, and asks that
 * engine to unload after an idle period. A call to translate stops the idle timer and raises the
 * count of running calls; when the last one ends, by success or failure, the timer starts again.
 * Cancellation reaches the caller unchanged, while other exceptions turn into one modelFailed
 * error.
 */
#include "KRTranslation/LocalModelBackend.h"

#include "KRCore/Cancellation.h"
#include "KRInferenceLocal/LocalInferenceEngine.h"
#include "KRNeural/CpuBudget.h"
#include "KRTranslation/QwenTranslator.h"
#include "KRTranslation/TranslationError.h"

#include <QPointer>
#include <algorithm>

namespace kr::translation {

LocalModelBackend::LocalModelBackend(std::shared_ptr<InferenceEngine> engine,
                                     std::chrono::milliseconds idleUnload, QObject* parent)
    : QObject(parent), engine_(std::move(engine)) {
    idle_.setSingleShot(true);
    idle_.setInterval(idleUnload);
    // The count is checked here as well, so a timeout does not unload the engine under a running
    // translation.
    connect(&idle_, &QTimer::timeout, this, [this] {
        if (active_ == 0 && engine_)
            engine_->unload();
    });
}

LocalModelBackend::~LocalModelBackend() = default;

// With the error code overload, a folder that cannot be read answers false instead of throwing.
bool LocalModelBackend::holdsModel(const std::filesystem::path& folder) {
    std::error_code ec;
    return std::filesystem::is_regular_file(folder / "config.json", ec);
}

std::shared_ptr<LocalModelBackend>
LocalModelBackend::forModelFolder(const std::filesystem::path& folder) {
    // Half of one CPU is 0 in integer division, so the thread count is held at 1 or more; 8 CPUs
    // give 4.
    LocalInferenceEngine::Options options;
    // Live transcription shares the processor: translation takes half of it.
    options.threads = std::max(1u, neural::usableCpus() / 2);
    options.greedyFaithful = true;
    // Translations carry no watermark: they are the user's words in another
    // language, not drafted text.
    return std::make_shared<LocalModelBackend>(
        std::make_shared<LocalInferenceEngine>(folder, std::nullopt, std::move(options)));
}

PairAvailability LocalModelBackend::availability(const TranslationLanguage& source,
                                                 const TranslationLanguage& target) const {
    if (!target.isSupported() || !source.isSupported() || source == target)
        return PairAvailability::unsupported;
    return PairAvailability::installed;
}

QCoro::Task<QString> LocalModelBackend::translate(QString text, TranslationLanguage source,
                                                  TranslationLanguage target,
                                                  std::stop_token stop) {
    idle_.stop();
    ++active_;
    // The backend may be destroyed while the coroutine waits. The guarded pointer then turns null,
    // and the local copy of engine_ still holds the engine.
    QPointer<LocalModelBackend> self(this);
    const std::shared_ptr<InferenceEngine> engine = engine_;
    // A failure is kept and thrown again at the end, so that the count is lowered on that path
    // too.
    std::exception_ptr failure;
    QString answer;
    QwenTranslator translator(engine);
    const std::optional<TranslationLanguage> stated =
        source.isAuto() ? std::nullopt : std::optional<TranslationLanguage>(source);
    try {
        auto translating = translator.translate(std::move(text), stated, target, {}, stop);
        answer = co_await std::move(translating);
    } catch (const CancellationError&) {
        failure = std::current_exception();
    } catch (...) {
        failure = std::make_exception_ptr(TranslationError(TranslationError::Code::modelFailed));
    }
    if (self) {
        --active_;
        if (active_ == 0)
            idle_.start();
    }
    if (failure)
        std::rethrow_exception(failure);
    co_return answer;
}

} // namespace kr::translation
