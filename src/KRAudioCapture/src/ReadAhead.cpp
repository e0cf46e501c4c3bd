#include "KRAudioCapture/ReadAhead.h"

#include <algorithm>

namespace kr {

ReadAhead::ReadAhead(double seconds) : limit_(int64_t(seconds * 16000.0)) {}

bool ReadAhead::reserve(int64_t count, std::stop_token stop) {
    std::unique_lock lock(mutex_);
    for (;;) {
        if (stop.stop_requested())
            return false;
        if (outstanding_ < limit_) {
            outstanding_ += count;
            return true;
        }
        // The decision to wait and the wait itself happen under the lock, so a
        // release or a stop request that comes in between is not missed.
        waiting_ = true;
        wake_.wait(lock, stop, [&] { return outstanding_ < limit_; });
        waiting_ = false;
    }
}

void ReadAhead::release(int64_t count) {
    bool wake = false;
    {
        std::lock_guard lock(mutex_);
        outstanding_ = std::max<int64_t>(0, outstanding_ - count);
        wake = waiting_ && outstanding_ < limit_;
    }
    if (wake)
        wake_.notify_all();
}

int64_t ReadAhead::outstanding() const {
    std::lock_guard lock(mutex_);
    return outstanding_;
}

bool ReadAhead::hasWaiter() const {
    std::lock_guard lock(mutex_);
    return waiting_;
}

} // namespace kr
