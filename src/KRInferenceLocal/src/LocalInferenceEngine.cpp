/*
 * Runs language-model requests one at a time on a serial executor and streams their text back
 * through a queue. Each request form goes through start, which registers the request and queues a
 * job; there State::run loads the model if needed, has reply prefill and sample, and ends the
 * queue. The jobs share State: model, tokenizer and kept reading belong to them alone, while the
 * mutex guards what other threads may ask for. A reader that gives up sets the request's stop
 * source, which is checked before loading and during prefill and generation.
 */
#include "KRInferenceLocal/LocalInferenceEngine.h"

#include "KRCore/Cancellation.h"
#include "KRNeural/Generation.h"
#include "KRNeural/LanguageModel.h"
#include "KRNeural/ModelConfig.h"
#include "KRNeural/ScratchPool.h"
#include "KRNeural/Tokenizer.h"
#include "PromptPrefix.h"
#include "Watermarking.h"

#include <QCoroFuture>
#include <algorithm>

namespace kr {

namespace {

constexpr float temperature = 0.3f;
constexpr float repetitionPenalty = 1.1f;
// Cap for briefing and label replies. contextWindow reports the same constant, so callers that
// plan their prompts by it stay in step with what generation uses.
constexpr int briefingMaxTokens = 512;
// Working buffers the runtime may keep between requests.
constexpr std::size_t bufferCacheLimit = 256u << 20;

// With the short window the penalty forgets a token after 20 others, so a reply that follows its
// input closely can use the same words again.
int repetitionWindow(LocalInferenceEngine::Sampling sampling) {
    return sampling == LocalInferenceEngine::Sampling::faithful ? 20 : 256;
}

// An empty system text leaves the system message out instead of sending a blank one, so the list
// has one or two entries and ends with the user's.
std::vector<neural::ChatMessage> messages(const QString& system, const QString& user) {
    std::vector<neural::ChatMessage> list;
    if (!system.isEmpty())
        list.push_back({"system", system.toStdString()});
    list.push_back({"user", user.toStdString()});
    return list;
}

} // namespace

struct LocalInferenceEngine::Request {
    std::stop_source stop;
    TextStream::Queue queue;
    // The same object the stream holds; through it the token-cap flag reaches the reader.
    std::shared_ptr<TextStream::Ending> ending;
    QString system;
    QString user;
    std::optional<QString> context;
    int maxTokens = 0;
    Sampling sampling = Sampling::compressive;
};

// Held by shared pointer and captured by each job, so a job does not need the engine object
// itself.
struct LocalInferenceEngine::State {
    Options options;
    local::Running running;

    // Touched only by jobs of the engine's executor.
    std::unique_ptr<neural::LanguageModel> model;
    std::optional<neural::Tokenizer> tokenizer;
    // The prefilled opening kept from one context request to the next. It is of use only with the
    // loaded model, so releaseModel drops it as well.
    local::Reading reading;

    mutable std::mutex mutex;
    bool loaded = false;
    int loads = 0;
    RequestRecord last;
    // Holds a request from start until run has recorded its outcome, so the destructor can reach
    // the waiting ones as well as the one running.
    std::set<std::shared_ptr<Request>> active;

    void loadModel(const std::filesystem::path& folder);
    void releaseModel();
    void run(const std::shared_ptr<Request>& request, const std::filesystem::path& folder,
             const std::optional<TextWatermark>& watermark);
    void reply(Request& request, const std::optional<TextWatermark>& watermark,
               RequestRecord& record);
};

void LocalInferenceEngine::State::loadModel(const std::filesystem::path& folder) {
    if (model)
        return;
    neural::ScratchPool::shared().setCap(bufferCacheLimit);
    // Both parts are loaded into locals first. If the tokenizer fails, model is still null and the
    // next call tries again, instead of returning early with a model that has no tokenizer.
    auto loadedModel = neural::LanguageModel::load(folder, {options.threads});
    auto loadedTokenizer = neural::Tokenizer::loadFromFolder(folder);
    model = std::move(loadedModel);
    tokenizer.emplace(std::move(loadedTokenizer));
    // Locked only for the flags, so isLoaded and loadCount do not block while the model is being
    // read.
    std::lock_guard lock(mutex);
    loaded = true;
    ++loads;
}

void LocalInferenceEngine::State::releaseModel() {
    model.reset();
    tokenizer.reset();
    reading = local::Reading();
    neural::ScratchPool::shared().clear();
    std::lock_guard lock(mutex);
    loaded = false;
}

// Exceptions from loading or generating are caught here and passed to the reader as the end of its
// stream. The record is filled by reference, so a cancelled or failed request still reports the
// tokens it got through.
void LocalInferenceEngine::State::run(const std::shared_ptr<Request>& request,
                                      const std::filesystem::path& folder,
                                      const std::optional<TextWatermark>& watermark) {
    RequestRecord record;
    std::exception_ptr error;
    try {
        // A request given up before it started does not load the model for nothing.
        throwIfCancelled(request->stop.get_token());
        loadModel(folder);
        if (!model || !tokenizer)
            throw LocalInferenceError(LocalInferenceError::Code::modelUnavailable);
        reply(*request, watermark, record);
        record.outcome = RequestRecord::Outcome::finished;
    } catch (const CancellationError&) {
        error = std::current_exception();
        record.outcome = RequestRecord::Outcome::cancelled;
    } catch (...) {
        error = std::current_exception();
        record.outcome = RequestRecord::Outcome::failed;
    }
    {
        // Published before the queue ends, so a caller that wakes at the end of its stream and
        // asks for lastRequest finds this request there.
        std::lock_guard lock(mutex);
        last = record;
        active.erase(request);
    }
    if (error)
        request->queue.finish(error);
    else
        request->queue.finish();
    // Comes after the queue has ended, because unload waits for this count; it pairs with the
    // raise() in start.
    running.end();
}

// Turns the prompt into tokens, feeds the larger part into a cache, then lets the iterator take
// the rest and sample. run has checked that model and tokenizer are set.
void LocalInferenceEngine::State::reply(Request& request,
                                        const std::optional<TextWatermark>& watermark,
                                        RequestRecord& record) {
    auto& lm = *model;
    const auto& tok = *tokenizer;
    const std::stop_token stop = request.stop.get_token();
    const neural::ChatTemplateOptions templateOptions{true, false};

    const auto whole =
        tok.applyChatTemplate(messages(request.system, request.user), templateOptions);
    record.promptTokens = whole.size();

    // No logits are asked for, as nothing is sampled at these positions. The count grows after
    // forward returns, so a step that throws is not included.
    auto feed = [&](std::span<const std::int32_t> tokens, neural::KVCache& cache) {
        if (options.onPrefillStep)
            options.onPrefillStep(static_cast<std::size_t>(cache.offset()));
        lm.forward(tokens, cache, neural::Logits::None);
        record.fedTokens += tokens.size();
    };

    neural::KVCache ownCache;
    neural::KVCache* cache = nullptr;
    std::vector<std::int32_t> rest;
    // The opening is rendered from the context without the task, so requests that differ only in
    // their task can share it. resume gives back the cache to continue from and the prompt tokens
    // still to be fed. The cache pointer is used after resumed is gone, so reading must own that
    // cache.
    if (request.context) {
        auto opening = [&] {
            return tok.applyChatTemplate(messages(request.system, *request.context),
                                         templateOptions);
        };
        auto resumed = reading.resume(
            whole, opening, [&] { return lm.newCache(); }, feed, stop);
        cache = resumed.cache;
        rest = std::move(resumed.rest);
        record.reusedTokens = resumed.reused;
    } else {
        // A request without context ends the reuse: the kept opening is dropped before a new cache
        // is made, and the next context request has to prefill again.
        reading.clear();
        ownCache = lm.newCache();
        const std::size_t engineFed = local::enginePrefillCount(whole.size());
        // Each pass feeds a full prefillStep, so engineFed must be a multiple of it, or the last
        // pass would feed tokens that rest holds too. If the step were 100 and engineFed 200,
        // passes would start at 0 and 100 and rest at 200.
        for (std::size_t start = 0; start < engineFed; start += local::prefillStep) {
            throwIfCancelled(stop);
            feed(std::span(whole).subspan(start, local::prefillStep), ownCache);
        }
        rest.assign(whole.begin() + static_cast<std::ptrdiff_t>(engineFed), whole.end());
        cache = &ownCache;
    }

    // The iterator is given only rest. WholePrompt gets the full token list, so the repetition
    // penalty need not depend on how much was fed beforehand.
    std::shared_ptr<neural::LogitProcessor> processor = std::make_shared<local::WholePrompt>(
        std::make_shared<neural::RepetitionPenaltyProcessor>(repetitionPenalty,
                                                             repetitionWindow(request.sampling)),
        whole);
    // Only compressive requests are marked. Greedy sampling applies to faithful ones alone, so the
    // temperature given to Watermarking is the one the sampler uses.
    if (request.sampling == Sampling::compressive && watermark)
        processor = std::make_shared<local::Watermarking>(processor, *watermark, temperature);

    const float sampledTemperature =
        request.sampling == Sampling::faithful && options.greedyFaithful ? 0.0f : temperature;
    neural::TokenIteratorOptions iteratorOptions;
    iteratorOptions.prefillStep = local::prefillStep;
    iteratorOptions.maxTokens = request.maxTokens;
    iteratorOptions.eosTokenIds = lm.config().eosTokenIds;
    // The tokenizer may name an end token that the model's configuration lacks. A configuration
    // with {7} and a tokenizer with 9 give {7, 9}; a tokenizer with 7 adds nothing.
    if (auto eos = tok.eosTokenId();
        eos && std::find(iteratorOptions.eosTokenIds.begin(), iteratorOptions.eosTokenIds.end(),
                         *eos) == iteratorOptions.eosTokenIds.end())
        iteratorOptions.eosTokenIds.push_back(*eos);
    iteratorOptions.stop = stop;

    // Both values are taken before the iterator is built, since rest is moved into it and the
    // offset grows as it feeds the cache.
    const int offsetBefore = cache->offset();
    const std::size_t restCount = rest.size();
    neural::TokenIterator iterator(lm, *cache, std::move(rest), processor.get(),
                                   neural::TemperatureSampler(sampledTemperature, options.seed),
                                   std::move(iteratorOptions));
    neural::StreamingDetokenizer detokenizer(tok, true);
    auto countFed = [&] {
        // Generated tokens fed back also move the offset, hence the cap. With 40 tokens left and
        // 10 generated ones fed, the cache moves by 50 and 40 are counted; a stop after 16 counts
        // 16.
        record.fedTokens +=
            std::min(restCount, static_cast<std::size_t>(cache->offset() - offsetBefore));
        record.generatedTokens = iterator.generatedCount();
    };
    try {
        while (auto token = iterator.next()) {
            const std::string piece = detokenizer.push(*token);
            // A token may give no text yet, so empty pieces are not sent; what the detokenizer
            // still holds comes from finish() after the loop.
            if (!piece.empty())
                request.queue.yield(QString::fromStdString(piece));
            if (options.onToken)
                options.onToken(iterator.generatedCount());
        }
    } catch (...) {
        countFed();
        throw;
    }
    countFed();
    // A stopped generation is not a finished one: its text so far is not the
    // reply, and a collector must not return it as such.
    if (iterator.stopReason() == neural::TokenIterator::Stop::Cancelled)
        throw CancellationError();
    const std::string tail = detokenizer.finish();
    if (!tail.empty())
        request.queue.yield(QString::fromStdString(tail));
    // Set before run ends the queue, so the flag is in place when the reader sees the end.
    if (iterator.stopReason() == neural::TokenIterator::Stop::MaxTokens)
        request.ending->atTokenLimit = true;
}

LocalInferenceEngine::LocalInferenceEngine(std::filesystem::path modelDirectory,
                                           std::optional<TextWatermark> watermark)
    : LocalInferenceEngine(std::move(modelDirectory), watermark, Options{}) {}

LocalInferenceEngine::LocalInferenceEngine(std::filesystem::path modelDirectory,
                                           std::optional<TextWatermark> watermark, Options options)
    : modelDirectory_(std::move(modelDirectory)), watermark_(watermark),
      state_(std::make_shared<State>()), executor_(QStringLiteral("LocalInferenceEngine")) {
    state_->options = std::move(options);
}

// Only asks the requests to stop; the waiting follows when executor_ is destroyed. The lock is
// released before that, which matters because run takes the same mutex to finish a request.
LocalInferenceEngine::~LocalInferenceEngine() {
    std::lock_guard lock(state_->mutex);
    for (const auto& request : state_->active)
        request->stop.request_stop();
}

QCoro::Task<void> LocalInferenceEngine::load() {
    // Loads run on the executor one after the other, so a second load that
    // starts while the first is under way finds the model there.
    // The job's future is named before it is awaited: g++ 12 destroys a
    // capturing lambda written inside a co_await expression twice.
    auto loading =
        executor_.run([state = state_, folder = modelDirectory_] { state->loadModel(folder); });
    co_await loading;
}

// The release is queued only once the counted requests have ended, so none of them loses its model
// midway. A request that arrives behind the release loads the model again in its own job.
QCoro::Task<void> LocalInferenceEngine::unload() {
    co_await state_->running.untilIdle();
    auto releasing = executor_.run([state = state_] { state->releaseModel(); });
    co_await releasing;
}

TextStream LocalInferenceEngine::start(const QString& system, const QString& user,
                                       std::optional<QString> context, int maxTokens,
                                       Sampling sampling) {
    auto request = std::make_shared<Request>();
    request->system = system;
    request->user = user;
    request->context = std::move(context);
    request->maxTokens = maxTokens;
    request->sampling = sampling;
    // Holds a copy of the stop source, which shares its state, and not the request, so the queue
    // does not keep its own owner alive.
    request->queue.setOnTermination([stop = request->stop](QueueTermination how) mutable {
        if (how == QueueTermination::cancelled)
            stop.request_stop();
    });
    // Counted before the job is queued, so an unload issued from now on waits
    // for this request.
    state_->running.raise();
    {
        std::lock_guard lock(state_->mutex);
        state_->active.insert(request);
    }
    TextStream stream(request->queue);
    // Must be set before the job is queued, because reply may write through it.
    request->ending = stream.ending();
    // The returned future is dropped, since the outcome reaches the caller through the queue.
    executor_.run([state = state_, request, folder = modelDirectory_, watermark = watermark_] {
        state->run(request, folder, watermark);
    });
    return stream;
}

TextStream LocalInferenceEngine::generate(const QString& system, const QString& user) {
    return start(system, user, std::nullopt, briefingMaxTokens, Sampling::compressive);
}

TextStream LocalInferenceEngine::generate(const QString& system, const QString& context,
                                          const QString& task) {
    return start(system, ContextMessage::joined(context, task), context, briefingMaxTokens,
                 Sampling::compressive);
}

// A QCoro task runs at once up to its first suspension, and start copies both texts before that,
// so the references are not needed later.
QCoro::Task<QString> LocalInferenceEngine::generateLabel(const QString& system, const QString& user,
                                                         std::stop_token stop) {
    co_return co_await collect(
        start(system, user, std::nullopt, briefingMaxTokens, Sampling::label), std::move(stop));
}

// Capped requests count as faithful: short repetition window, no watermark, and greedy sampling if
// the options ask for it.
TextStream LocalInferenceEngine::generate(const QString& system, const QString& user,
                                          int maxTokens) {
    return start(system, user, std::nullopt, maxTokens, Sampling::faithful);
}

QCoro::Task<QString> LocalInferenceEngine::generateText(const QString& system, const QString& user,
                                                        int maxTokens) {
    co_return co_await collect(start(system, user, std::nullopt, maxTokens, Sampling::faithful));
}

// Reads the configuration from the folder on each call, so it works while the model is unloaded. A
// failed read or a limit of zero or less means that no window is known.
std::optional<InferenceEngine::ContextWindow> LocalInferenceEngine::contextWindow() const {
    try {
        const neural::ModelConfig config = neural::ModelConfig::fromFolder(modelDirectory_);
        if (config.maxPositions <= 0)
            return std::nullopt;
        return ContextWindow{config.maxPositions, briefingMaxTokens};
    } catch (...) {
        return std::nullopt;
    }
}

// Loads a tokenizer of its own, because the one in State belongs to the executor's jobs and goes
// away on unload. The returned function shares ownership of it and can outlive the engine.
InferenceEngine::TokenCounter LocalInferenceEngine::tokenCounter() const {
    std::shared_ptr<const neural::Tokenizer> tokenizer;
    try {
        tokenizer = std::make_shared<const neural::Tokenizer>(
            neural::Tokenizer::loadFromFolder(modelDirectory_));
    } catch (...) {
        return {};
    }
    // Plain-text encoding, as the request's messages are encoded.
    return [tokenizer](const QString& text) {
        const QByteArray utf8 = text.toUtf8();
        // Counts the bare text; tokens that the chat template puts around a message are not
        // included.
        return static_cast<qsizetype>(
            tokenizer->encode(std::string_view(utf8.constData(), utf8.size()), false).size());
    };
}

// Asks the guarded flag and not the model pointer, which only the executor's jobs may touch.
bool LocalInferenceEngine::isLoaded() const {
    std::lock_guard lock(state_->mutex);
    return state_->loaded;
}

int LocalInferenceEngine::loadCount() const {
    std::lock_guard lock(state_->mutex);
    return state_->loads;
}

// Includes requests still waiting for their turn, as they are counted from start on.
int LocalInferenceEngine::runningCount() const {
    return state_->running.count();
}

// Describes the request that ended last, not one under way; before the first one its outcome is
// none.
LocalInferenceEngine::RequestRecord LocalInferenceEngine::lastRequest() const {
    std::lock_guard lock(state_->mutex);
    return state_->last;
}

} // namespace kr
