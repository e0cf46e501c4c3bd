#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <stop_token>

namespace kr {

// Bounds how far a producer of 16 kHz samples runs ahead of their consumer. The
// producer reserves each block before handing it on and waits while `limit` or
// more samples are outstanding; the consumer releases what it has used. A block
// is admitted whenever any room is left, so the count may pass the limit by up
// to one block. One producer at a time (a single waiting slot).
class ReadAhead {
public:
    // limit = seconds x 16,000, truncated toward zero, and at least 1 (a
    // negative, tiny or not-a-number length still lets one block through).
    explicit ReadAhead(double seconds);

    // Blocks the producer's thread until the count is added, or returns without
    // adding it once `stop` asks to stop (before or during the wait). Returns
    // whether it reserved.
    bool reserve(int64_t count, std::stop_token stop = {});
    // Any thread; never blocks for long. Releasing more than is outstanding
    // leaves 0; a count of 0 or less changes nothing (as does reserving it).
    void release(int64_t count);

    int64_t outstanding() const;
    int64_t limit() const { return limit_; }
    // Whether the producer waits in reserve() right now.
    bool hasWaiter() const;

private:
    const int64_t limit_;
    mutable std::mutex mutex_;
    std::condition_variable_any wake_;
    int64_t outstanding_ = 0;
    bool waiting_ = false;
};

} // namespace kr
