#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <thread>
#include <vector>

namespace kr::neural {

// A fixed set of workers for data-parallel loops. Decoding dispatches a few
// hundred short loops per token, so idle workers spin briefly before they
// sleep: a wake-up through the kernel for every loop would cost more than the
// loop itself.
class ThreadPool {
public:
    // `threads` counts the calling thread; 0 means one per hardware thread.
    explicit ThreadPool(unsigned threads = 0);
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    unsigned size() const { return static_cast<unsigned>(workers_.size()) + 1; }

    // Calls body(begin, end) over [0, count) in chunks of at most `grain`,
    // spread over the workers and the caller; returns when all are done. The
    // first exception thrown by a chunk is rethrown here. Not reentrant.
    void parallelFor(std::size_t count, std::size_t grain,
                     const std::function<void(std::size_t, std::size_t)>& body);

private:
    void workerLoop();
    void runChunks(std::uint32_t generation);

    std::vector<std::thread> workers_;
    // The loop being run. A worker claims chunk indices from `claim_`, which
    // holds the loop's generation in its high half, so a worker that wakes
    // late can never take a chunk of a later loop by mistake; the caller waits
    // for the chunks to be done, not for every worker to check in, so a
    // worker descheduled by the system delays nothing it has not claimed.
    std::atomic<const std::function<void(std::size_t, std::size_t)>*> body_{nullptr};
    std::atomic<std::size_t> count_{0};
    std::atomic<std::size_t> grain_{1};
    std::atomic<std::uint32_t> chunks_{0};
    std::atomic<std::uint64_t> claim_{0};
    std::atomic<std::uint32_t> generation_{0};
    std::atomic<std::uint32_t> done_{0};
    std::atomic<bool> stopping_{false};
    std::exception_ptr error_;
    std::atomic<bool> failed_{false};
};

} // namespace kr::neural
