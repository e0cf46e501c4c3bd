#pragma once

#include <array>
#include <chrono>
#include <cstdint>

namespace kr::neural {

// Where one thread's time goes while it runs forward passes, step by step:
// matrix products (its own share of their rows), preparing their inputs,
// attention, norms and element-wise steps, and waiting for the pool's other
// threads to finish their shares of a loop. Made on the thread that calls
// forward, it records that thread's passes until it is gone; the runtime's
// other threads are never recorded, and with no profile on a thread the
// runtime's marks cost one thread-local read.
class StepProfile {
public:
    enum Step : int {
        Other,
        Matmul,
        PrepareInput,
        Attention,
        NormsElementwise,
        Waiting,
        stepCount
    };

    StepProfile();
    ~StepProfile();
    StepProfile(const StepProfile&) = delete;
    StepProfile& operator=(const StepProfile&) = delete;

    void reset();
    double seconds(Step s) const { return static_cast<double>(nanos_[s]) * 1e-9; }
    // How many loops the pool dispatched: each ends in a wait for every thread.
    std::uint64_t loops() const { return loops_; }
    static const char* name(Step s);

    // The calling thread's profile, or null.
    static StepProfile* current() { return active_; }

    // Time from here on is charged to `s` until the scope ends; the step it
    // interrupted resumes then.
    class Scope {
    public:
        explicit Scope(Step s) : profile_(active_) {
            if (profile_)
                previous_ = profile_->switchTo(s);
        }
        ~Scope() {
            if (profile_)
                profile_->switchTo(previous_);
        }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        StepProfile* profile_;
        Step previous_ = Other;
    };

    // For the pool: one more loop dispatched.
    void countLoop() { ++loops_; }
    // Charges the time since the last switch to the current step and makes
    // `s` current; returns the step it replaced.
    Step switchTo(Step s);

private:
    using Clock = std::chrono::steady_clock;
    static thread_local StepProfile* active_;
    std::array<std::int64_t, stepCount> nanos_{};
    Step current_ = Other;
    Clock::time_point last_;
    std::uint64_t loops_ = 0;
    StepProfile* outer_ = nullptr;
};

} // namespace kr::neural
