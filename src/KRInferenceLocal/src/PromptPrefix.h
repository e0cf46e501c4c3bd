#pragma once

#include "KRNeural/Generation.h"
#include "KRNeural/KVCache.h"

#include <QFuture>
#include <QPromise>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <stop_token>
#include <vector>

namespace kr::local {

// The engine feeds prompts in steps of this many positions, checking for
// cancellation between steps; the kept prefix is a whole number of steps.
inline constexpr int prefillStep = 512;

// How many leading positions of an n-token prompt without a context the
// engine feeds itself before the token iterator takes the rest: whole steps
// while more than two steps remain, so the iterator gets the whole prompt up
// to 1,024 tokens and otherwise between 513 and 1,024.
std::size_t enginePrefillCount(std::size_t n, std::size_t step = prefillStep);

// Feeds positions [start, start + tokens) into the cache; the model's part of
// a prefill step, injectable so the prefix logic can be checked on its own.
using FeedStep = std::function<void(std::span<const std::int32_t> tokens, neural::KVCache& cache)>;

// The prefilled key/value cache of the opening (system message and shared
// context) of the last context request, so that the next request with the same
// opening feeds only its own remainder.
class Reading {
public:
    struct Resumed {
        neural::KVCache* cache = nullptr; // owned by the Reading
        std::vector<std::int32_t> rest;   // still to be fed
        std::size_t reused = 0;           // positions restored without feeding
    };

    // A hit restores the kept prefix when `whole` strictly extends it; a miss
    // prefills the common part of `whole` and the opening, in whole steps,
    // leaving at least one token for the iterator. Throws CancellationError at
    // a step when `stop` asks (the Reading is then empty) and whatever
    // `opening` or `feed` throw.
    Resumed resume(const std::vector<std::int32_t>& whole,
                   const std::function<std::vector<std::int32_t>()>& opening,
                   const std::function<neural::KVCache()>& newCache, const FeedStep& feed,
                   std::stop_token stop, int step = prefillStep);

    void clear();

    const std::vector<std::int32_t>& tokens() const { return tokens_; }
    const neural::KVCache& cache() const { return cache_; }
    // Each layer's position count at the end of the kept prefix, what a hit
    // trims it back to.
    const std::vector<int>& marks() const { return marks_; }

private:
    std::vector<std::int32_t> tokens_;
    neural::KVCache cache_;
    std::vector<int> marks_;
};

// Primes the processor it wraps with the whole prompt, although the token
// iterator only sees the part that is not yet in the cache: the repetition
// window is filled from the prompt's end either way.
class WholePrompt : public neural::LogitProcessor {
public:
    WholePrompt(std::shared_ptr<neural::LogitProcessor> inner, std::vector<std::int32_t> whole)
        : inner_(std::move(inner)), whole_(std::move(whole)) {}

    void prime(std::span<const std::int32_t>) override {
        if (inner_)
            inner_->prime(whole_);
    }
    void process(std::span<float> logits) override {
        if (inner_)
            inner_->process(logits);
    }
    void didSample(std::int32_t token) override {
        if (inner_)
            inner_->didSample(token);
    }

private:
    std::shared_ptr<neural::LogitProcessor> inner_;
    std::vector<std::int32_t> whole_;
};

// Counts the generations in progress; unload waits until there are none.
class Running {
public:
    void raise();
    void end();
    // Finished at once when nothing runs, else by the end() that reaches zero.
    QFuture<void> untilIdle();
    int count() const;

private:
    mutable std::mutex mutex_;
    int count_ = 0;
    std::vector<std::shared_ptr<QPromise<void>>> waiting_;
};

} // namespace kr::local
