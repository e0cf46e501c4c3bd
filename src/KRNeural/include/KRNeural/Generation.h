#pragma once

#include "KRNeural/KVCache.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <random>
#include <span>
#include <stop_token>
#include <vector>

namespace kr::neural {

class LanguageModel;

// Consulted by the token iterator at every step: primed once with the prompt
// tokens it is given, then shown each step's logits (which it may rewrite in
// place) and told the token drawn from them.
class LogitProcessor {
public:
    virtual ~LogitProcessor() = default;
    virtual void prime(std::span<const std::int32_t> promptTokens) = 0;
    virtual void process(std::span<float> logits) = 0;
    virtual void didSample(std::int32_t token) = 0;
};

// Runs several processors in order; each sees the logits the previous left.
class LogitProcessorChain : public LogitProcessor {
public:
    void add(std::shared_ptr<LogitProcessor> processor);
    bool empty() const { return processors_.empty(); }

    void prime(std::span<const std::int32_t> promptTokens) override;
    void process(std::span<float> logits) override;
    void didSample(std::int32_t token) override;

private:
    std::vector<std::shared_ptr<LogitProcessor>> processors_;
};

// Discourages tokens seen among the last `window` tokens (prompt and generated
// alike): a positive logit is divided by the penalty, a negative one
// multiplied, once per distinct token.
class RepetitionPenaltyProcessor : public LogitProcessor {
public:
    RepetitionPenaltyProcessor(float penalty, int window);

    void prime(std::span<const std::int32_t> promptTokens) override;
    void process(std::span<float> logits) override;
    void didSample(std::int32_t token) override;

    const std::deque<std::int32_t>& window() const { return recent_; }

private:
    float penalty_;
    std::size_t window_;
    std::deque<std::int32_t> recent_;
};

// Draws from softmax(logits / temperature); a temperature of 0 takes the
// largest logit. Logits of minus infinity (or NaN) are never drawn. Without a
// seed the generator is seeded from the system's entropy source.
class TemperatureSampler {
public:
    explicit TemperatureSampler(float temperature, std::optional<std::uint64_t> seed = {});

    std::int32_t sample(std::span<const float> logits);

private:
    float temperature_;
    std::mt19937_64 random_;
    std::vector<double> weights_;
};

struct TokenIteratorOptions {
    int prefillStep = 512;
    int maxTokens = 256;
    std::vector<std::int32_t> eosTokenIds;
    std::stop_token stop;
};

// Feeds the prompt (the part not yet in the cache) in prefill steps, then
// yields sampled tokens one by one until an end-of-sequence id (which is not
// yielded), the maximum token count, or a stop request, checked between steps.
class TokenIterator {
public:
    enum class Stop { None, EndOfSequence, MaxTokens, Cancelled };

    // `processor` may be null; model, cache and processor must outlive the
    // iterator. The prompt must hold at least one token.
    TokenIterator(LanguageModel& model, KVCache& cache, std::vector<std::int32_t> prompt,
                  LogitProcessor* processor, TemperatureSampler sampler,
                  TokenIteratorOptions options);

    std::optional<std::int32_t> next();

    Stop stopReason() const { return stop_; }
    int generatedCount() const { return generated_; }

private:
    bool cancelled();
    std::optional<std::int32_t> take(std::vector<float>& logits);

    LanguageModel& model_;
    KVCache& cache_;
    std::vector<std::int32_t> prompt_;
    LogitProcessor* processor_;
    TemperatureSampler sampler_;
    TokenIteratorOptions options_;
    std::optional<std::int32_t> last_;
    // Each step's logits, in one vector kept across steps.
    std::vector<float> logits_;
    bool prefilled_ = false;
    int generated_ = 0;
    Stop stop_ = Stop::None;
};

} // namespace kr::neural
