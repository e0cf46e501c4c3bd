#include "KRNeural/ThreadPool.h"

#include <algorithm>

namespace kr::neural {

namespace {

inline void cpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// Roughly tens of microseconds: longer than the gap between the loops of one
// decoding step, far shorter than the gap between requests.
constexpr int spinIterations = 4000;

} // namespace

ThreadPool::ThreadPool(unsigned threads) {
    if (threads == 0)
        threads = std::max(1u, std::thread::hardware_concurrency());
    for (unsigned i = 1; i < threads; ++i)
        workers_.emplace_back([this, i] { workerLoop(i); });
}

ThreadPool::~ThreadPool() {
    stopping_.store(true);
    generation_.fetch_add(1, std::memory_order_release);
    generation_.notify_all();
    for (auto& w : workers_)
        w.join();
}

void ThreadPool::runChunks() {
    for (;;) {
        const std::size_t begin = next_.fetch_add(grain_, std::memory_order_relaxed);
        if (begin >= count_)
            return;
        const std::size_t end = std::min(count_, begin + grain_);
        if (failed_.load(std::memory_order_relaxed))
            continue;
        try {
            (*body_)(begin, end);
        } catch (...) {
            if (!failed_.exchange(true))
                error_ = std::current_exception();
        }
    }
}

void ThreadPool::workerLoop(unsigned) {
    // Not read from generation_: a worker that starts late must still take
    // part in a loop dispatched before it ran.
    unsigned seen = 0;
    for (;;) {
        unsigned now = seen;
        for (int i = 0; i < spinIterations; ++i) {
            now = generation_.load(std::memory_order_acquire);
            if (now != seen)
                break;
            cpuRelax();
        }
        while (now == seen) {
            generation_.wait(seen, std::memory_order_acquire);
            now = generation_.load(std::memory_order_acquire);
        }
        seen = now;
        if (stopping_.load())
            return;
        runChunks();
        if (pending_.fetch_sub(1, std::memory_order_acq_rel) == 1)
            pending_.notify_one();
    }
}

void ThreadPool::parallelFor(std::size_t count, std::size_t grain,
                             const std::function<void(std::size_t, std::size_t)>& body) {
    if (count == 0)
        return;
    grain = std::max<std::size_t>(1, grain);
    if (workers_.empty() || count <= grain) {
        body(0, count);
        return;
    }
    body_ = &body;
    count_ = count;
    grain_ = grain;
    next_.store(0, std::memory_order_relaxed);
    failed_.store(false, std::memory_order_relaxed);
    error_ = nullptr;
    pending_.store(static_cast<unsigned>(workers_.size()), std::memory_order_relaxed);
    generation_.fetch_add(1, std::memory_order_release);
    generation_.notify_all();
    runChunks();
    for (int i = 0; i < spinIterations * 4; ++i) {
        if (pending_.load(std::memory_order_acquire) == 0)
            break;
        cpuRelax();
    }
    for (unsigned p = pending_.load(std::memory_order_acquire); p != 0;
         p = pending_.load(std::memory_order_acquire))
        pending_.wait(p, std::memory_order_acquire);
    body_ = nullptr;
    if (error_) {
        auto e = error_;
        error_ = nullptr;
        std::rethrow_exception(e);
    }
}

} // namespace kr::neural
