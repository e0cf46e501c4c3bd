#pragma once

#include <atomic>
#include <cstddef>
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
    void workerLoop(unsigned index);
    void runChunks();

    std::vector<std::thread> workers_;
    const std::function<void(std::size_t, std::size_t)>* body_ = nullptr;
    std::size_t count_ = 0;
    std::size_t grain_ = 1;
    std::atomic<std::size_t> next_{0};
    std::atomic<unsigned> generation_{0};
    std::atomic<unsigned> pending_{0};
    std::atomic<bool> stopping_{false};
    std::exception_ptr error_;
    std::atomic<bool> failed_{false};
};

} // namespace kr::neural
