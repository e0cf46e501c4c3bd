/*
 * Generates tokens one at a time from a language model's logits. The iterator primes its logit
 * processors with the whole prompt when it is built; the first call of next() feeds that prompt to
 * the model, and later calls feed the token returned before. After the pass the processors change
 * the logits in place, the sampler picks a token, and the processors are told of it so that the
 * following step takes it into account. Once a stop reason is set, next() returns nothing more.
 */
#include "KRNeural/Generation.h"

#include "KRNeural/Error.h"
#include "KRNeural/LanguageModel.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace kr::neural {

void LogitProcessorChain::add(std::shared_ptr<LogitProcessor> processor) {
    // Null processors are dropped here, so the loops below can call each entry without a check.
    if (processor)
        processors_.push_back(std::move(processor));
}

void LogitProcessorChain::prime(std::span<const std::int32_t> promptTokens) {
    for (auto& p : processors_)
        p->prime(promptTokens);
}

void LogitProcessorChain::process(std::span<float> logits) {
    // Order matters: each processor sees the logits as the ones added before it left them.
    for (auto& p : processors_)
        p->process(logits);
}

void LogitProcessorChain::didSample(std::int32_t token) {
    for (auto& p : processors_)
        p->didSample(token);
}

// A negative window is raised to 0 before the cast, which would otherwise turn -1 into a huge
// size.
RepetitionPenaltyProcessor::RepetitionPenaltyProcessor(float penalty, int window)
    : penalty_(penalty), window_(static_cast<std::size_t>(std::max(window, 0))) {
    // Written as a negation so that NaN is refused too.
    if (!(penalty > 0.0f))
        throw NeuralError("the repetition penalty must be positive");
}

void RepetitionPenaltyProcessor::prime(std::span<const std::int32_t> promptTokens) {
    recent_.clear();
    // Keeps only the end of the prompt: with 10 tokens and a window of 4, it starts at index 6. A
    // window of 0 keeps nothing, and process() then changes nothing.
    const std::size_t start = promptTokens.size() > window_ ? promptTokens.size() - window_ : 0;
    recent_.assign(promptTokens.begin() + static_cast<std::ptrdiff_t>(start), promptTokens.end());
}

void RepetitionPenaltyProcessor::process(std::span<float> logits) {
    std::unordered_set<std::int32_t> seen;
    for (auto token : recent_) {
        // A token is penalised once, however often it occurs in the window; the set remembers
        // which were done.
        if (token < 0 || static_cast<std::size_t>(token) >= logits.size() ||
            !seen.insert(token).second)
            continue;
        float& l = logits[static_cast<std::size_t>(token)];
        // Both branches lower the logit when the penalty is above 1: with 2, a logit of 3 becomes
        // 1.5 and -3 becomes -6. Dividing a negative logit would raise it instead.
        l = l < 0.0f ? l * penalty_ : l / penalty_;
    }
}

void RepetitionPenaltyProcessor::didSample(std::int32_t token) {
    if (window_ == 0)
        return;
    recent_.push_back(token);
    while (recent_.size() > window_)
        recent_.pop_front();
}

TemperatureSampler::TemperatureSampler(float temperature, std::optional<std::uint64_t> seed)
    : temperature_(temperature), random_(seed ? *seed : std::random_device{}()) {
    if (!(temperature >= 0.0f) || std::isinf(temperature))
        throw NeuralError("the sampling temperature must be finite and not negative");
}

std::int32_t TemperatureSampler::sample(std::span<const float> logits) {
    // NaN compares false everywhere, so it is skipped like minus infinity.
    std::size_t best = logits.size();
    // The strict comparison lets the lowest index win a tie, so greedy sampling is repeatable.
    for (std::size_t i = 0; i < logits.size(); ++i)
        if (logits[i] > -INFINITY && (best == logits.size() || logits[i] > logits[best]))
            best = i;
    if (best == logits.size())
        throw NeuralError("no token can be sampled: every logit is minus infinity");
    // Greedy sampling returns here, before the division by the temperature.
    if (temperature_ == 0.0f)
        return static_cast<std::int32_t>(best);
    const double maxValue = logits[best];
    const double inverse = 1.0 / temperature_;
    weights_.resize(logits.size());
    double total = 0.0;
    for (std::size_t i = 0; i < logits.size(); ++i) {
        // With the largest logit subtracted, the best token weighs 1 and no other weighs more, so
        // finite logits cannot overflow the exponential. Logits 2 and 1 at temperature 0.5 give
        // weights 1 and about 0.135.
        const double w = logits[i] > -INFINITY ? std::exp((logits[i] - maxValue) * inverse) : 0.0;
        weights_[i] = w;
        total += w;
    }
    // Drawing up to the total saves normalising the weights. With 1 and 0.135, a target of 1.05
    // passes the first token and picks the second.
    const double target = std::uniform_real_distribution<double>(0.0, total)(random_);
    double running = 0.0;
    std::size_t chosen = best;
    for (std::size_t i = 0; i < logits.size(); ++i) {
        if (weights_[i] == 0.0)
            continue;
        running += weights_[i];
        // Remembers the last token that has weight, so that one is still returned if rounding
        // keeps the sum from exceeding the target.
        chosen = i;
        if (running > target)
            break;
    }
    return static_cast<std::int32_t>(chosen);
}

TokenIterator::TokenIterator(LanguageModel& model, KVCache& cache, std::vector<std::int32_t> prompt,
                             LogitProcessor* processor, TemperatureSampler sampler,
                             TokenIteratorOptions options)
    : model_(model), cache_(cache), prompt_(std::move(prompt)), processor_(processor),
      sampler_(std::move(sampler)), options_(std::move(options)) {
    if (prompt_.empty())
        throw NeuralError("the token iterator needs at least one prompt token");
    if (options_.prefillStep <= 0)
        throw NeuralError("the prefill step must be positive");
    if (processor_)
        processor_->prime(prompt_);
}

bool TokenIterator::cancelled() {
    if (options_.stop.stop_requested()) {
        stop_ = Stop::Cancelled;
        return true;
    }
    return false;
}

std::optional<std::int32_t> TokenIterator::take(std::vector<float>& logits) {
    if (processor_)
        processor_->process(logits);
    const std::int32_t token = sampler_.sample(logits);
    if (processor_)
        processor_->didSample(token);
    const auto& eos = options_.eosTokenIds;
    // An end token has been reported to the processors by now, but it is neither counted nor
    // returned.
    if (std::find(eos.begin(), eos.end(), token) != eos.end()) {
        stop_ = Stop::EndOfSequence;
        return std::nullopt;
    }
    ++generated_;
    last_ = token;
    return token;
}

std::optional<std::int32_t> TokenIterator::next() {
    if (stop_ != Stop::None)
        return std::nullopt;
    // Tested before the model runs, so a budget of 0 costs no pass.
    if (generated_ >= options_.maxTokens) {
        stop_ = Stop::MaxTokens;
        return std::nullopt;
    }
    if (!prefilled_) {
        const std::size_t step = static_cast<std::size_t>(options_.prefillStep);
        std::span<const std::int32_t> rest(prompt_);
        // Strictly greater, so that a last piece always remains for the pass that yields logits:
        // with a step of 4, 10 tokens are fed as 4, 4 and 2, and 8 tokens as 4 and 4.
        while (rest.size() > step) {
            if (cancelled())
                return std::nullopt;
            model_.forward(rest.first(step), cache_, Logits::None);
            rest = rest.subspan(step);
        }
        if (cancelled())
            return std::nullopt;
        model_.forward(rest, cache_, Logits::Last, logits_);
        prefilled_ = true;
        return take(logits_);
    }
    if (cancelled())
        return std::nullopt;
    // The token returned last has not been through the model yet; feeding it only now means that
    // the final token of a generation is left out of the cache.
    const std::int32_t previous = *last_;
    model_.forward(std::span(&previous, 1), cache_, Logits::Last, logits_);
    return take(logits_);
}

} // namespace kr::neural
