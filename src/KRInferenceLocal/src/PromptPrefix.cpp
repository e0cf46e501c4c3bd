/*
 * Reuses the key/value cache of a prompt's opening across requests and lets callers wait until no
 * generation runs. A request enters through resume, which either trims the stored cache back to
 * its marks or rebuilds it in whole steps, then returns the tokens still to feed. Tokens, cache
 * and marks describe one prefix and must change together, while Running keeps its count and
 * waiters under one mutex.
 */
#include "PromptPrefix.h"

#include "KRCore/Cancellation.h"

#include <algorithm>

namespace kr::local {

std::size_t enginePrefillCount(std::size_t n, std::size_t step) {
    std::size_t fed = 0;
    // With n = 1,500 and step = 512 one step is fed and 988 tokens remain. A step of zero would
    // never end the loop for a nonempty prompt.
    while (n - fed > 2 * step)
        fed += step;
    return fed;
}

Reading::Resumed Reading::resume(const std::vector<std::int32_t>& whole,
                                 const std::function<std::vector<std::int32_t>()>& opening,
                                 const std::function<neural::KVCache()>& newCache,
                                 const FeedStep& feed, std::stop_token stop, int step) {
    // An equal length is a miss, because a hit must leave at least one token to feed.
    const bool hit = !tokens_.empty() && tokens_.size() < whole.size() &&
                     std::equal(tokens_.begin(), tokens_.end(), whole.begin());
    if (hit) {
        auto& layers = cache_.layers();
        // Positions added after the prefix are cut off: an offset of 1,100 with a mark of 1,024
        // trims 76.
        for (std::size_t i = 0; i < std::min(marks_.size(), layers.size()); ++i)
            layers[i].trim(layers[i].offset() - marks_[i]);
        return {&cache_,
                std::vector<std::int32_t>(
                    whole.begin() + static_cast<std::ptrdiff_t>(tokens_.size()), whole.end()),
                tokens_.size()};
    }

    clear();
    const std::vector<std::int32_t> open = opening();
    const auto mismatch = std::mismatch(whole.begin(), whole.end(), open.begin(), open.end());
    const auto common = static_cast<std::size_t>(mismatch.first - whole.begin());
    const std::size_t s = static_cast<std::size_t>(step);
    // The last token is held back before rounding down: 1,024 shared tokens in a 1,024-token
    // prompt keep 512, not 1,024. The empty case avoids wrapping size() - 1.
    const std::size_t kept = whole.empty() ? 0 : std::min(common, whole.size() - 1) / s * s;

    neural::KVCache cache = newCache();
    for (std::size_t start = 0; start < kept; start += s) {
        throwIfCancelled(stop);
        feed(std::span(whole).subspan(start, s), cache);
    }
    tokens_.assign(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(kept));
    cache_ = std::move(cache);
    for (const auto& layer : cache_.layers())
        marks_.push_back(layer.offset());
    return {
        &cache_,
        std::vector<std::int32_t>(whole.begin() + static_cast<std::ptrdiff_t>(kept), whole.end()),
        0};
}

void Reading::clear() {
    tokens_.clear();
    cache_ = neural::KVCache();
    marks_.clear();
}

void Running::raise() {
    std::lock_guard lock(mutex_);
    ++count_;
}

void Running::end() {
    std::vector<std::shared_ptr<QPromise<void>>> resumed;
    {
        std::lock_guard lock(mutex_);
        --count_;
        if (count_ <= 0)
            resumed = std::exchange(waiting_, {});
    }
    // Finished outside the lock, since a continuation may call back into this object and the mutex
    // is not recursive.
    for (auto& promise : resumed)
        promise->finish();
}

QFuture<void> Running::untilIdle() {
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    std::lock_guard lock(mutex_);
    if (count_ <= 0) {
        promise->finish();
        return promise->future();
    }
    waiting_.push_back(promise);
    return promise->future();
}

int Running::count() const {
    std::lock_guard lock(mutex_);
    return count_;
}

} // namespace kr::local
