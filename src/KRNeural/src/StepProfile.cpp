/*
 * Splits a thread's elapsed time among steps: switchTo charges the current step with the time
 * since the last switch or reset. Time after the final switchTo is not counted. Profiles nest
 * through a thread-local pointer, so destroy them in reverse order on the thread that made them.
 */
#include "KRNeural/StepProfile.h"

namespace kr::neural {

thread_local StepProfile* StepProfile::active_ = nullptr;

StepProfile::StepProfile() : last_(Clock::now()), outer_(active_) {
    active_ = this;
}

StepProfile::~StepProfile() {
    active_ = outer_;
}

void StepProfile::reset() {
    nanos_.fill(0);
    loops_ = 0;
    last_ = Clock::now();
}

StepProfile::Step StepProfile::switchTo(Step s) {
    const Clock::time_point now = Clock::now();
    nanos_[current_] += std::chrono::duration_cast<std::chrono::nanoseconds>(now - last_).count();
    last_ = now;
    const Step previous = current_;
    current_ = s;
    // Lets the caller switch back afterwards, as runRound does around its wait.
    return previous;
}

const char* StepProfile::name(Step s) {
    switch (s) {
    case Other:
        return "other";
    case Matmul:
        return "matmul";
    case PrepareInput:
        return "prepare_input";
    case Attention:
        return "attention";
    case NormsElementwise:
        return "norms_elementwise";
    case Waiting:
        return "waiting";
    case stepCount:
        break;
    }
    return "";
}

} // namespace kr::neural
