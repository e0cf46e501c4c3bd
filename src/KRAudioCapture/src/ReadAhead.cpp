#include "KRAudioCapture/ReadAhead.h"

#include <KRCore/ProcessingRate.h>
#include <algorithm>
#include <cstdint>

namespace kr {

namespace {
// Truncation toward zero; values outside the 64-bit range (or not a number)
// are clamped rather than converted with undefined results.
// A limit of at least one sample always admits a block when nothing is
// outstanding, so no setting can stop the reader for good.
int64_t samplesOf(double seconds) {
    const double samples = seconds * processingSampleRate;
    if (!(samples >= 1))
        return 1;
    if (samples >= 9.2e18)
        return INT64_MAX;
    return int64_t(samples);
}
} // namespace

ReadAhead::ReadAhead(double seconds) : limit_(samplesOf(seconds)) {}

bool ReadAhead::reserve(int64_t count, std::stop_token stop) {
    // Nothing to hold back; a negative count would make room that is not there.
    if (count <= 0)
        return !stop.stop_requested();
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
    // A negative release would add samples that were never reserved.
    if (count <= 0)
        return;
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
