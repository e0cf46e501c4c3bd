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
        workers_.emplace_back([this] { workerLoop(); });
}

ThreadPool::~ThreadPool() {
    stopping_.store(true);
    generation_.fetch_add(1, std::memory_order_release);
    generation_.notify_all();
    for (auto& w : workers_)
        w.join();
}

void ThreadPool::runChunks(std::uint32_t generation) {
    for (;;) {
        std::uint64_t claim = claim_.load();
        std::uint32_t chunk;
        do {
            if (static_cast<std::uint32_t>(claim >> 32) != generation)
                return;
            chunk = static_cast<std::uint32_t>(claim);
            if (chunk >= chunks_.load())
                return;
        } while (!claim_.compare_exchange_weak(claim, claim + 1));
        // The claim succeeded within this loop's generation, so the loop
        // cannot end (and its fields cannot change) before this chunk is done.
        const std::size_t grain = grain_.load();
        const std::size_t begin = static_cast<std::size_t>(chunk) * grain;
        const std::size_t end = std::min(count_.load(), begin + grain);
        if (!failed_.load(std::memory_order_relaxed)) {
            try {
                (*body_.load())(begin, end);
            } catch (...) {
                if (!failed_.exchange(true))
                    error_ = std::current_exception();
            }
        }
        if (done_.fetch_add(1) + 1 == chunks_.load())
            done_.notify_all();
    }
}

void ThreadPool::workerLoop() {
    // Not read from generation_: a worker that starts late must still take
    // part in a loop dispatched before it ran.
    std::uint32_t seen = 0;
    for (;;) {
        std::uint32_t now = seen;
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
        runChunks(now);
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
    const auto chunks = static_cast<std::uint32_t>((count + grain - 1) / grain);
    const std::uint32_t generation = generation_.load() + 1;
    // Close the previous loop first: a worker that read its claim word just
    // before could otherwise pair an old claim with the fields set below.
    // Sequentially consistent throughout, so a worker that sees any new field
    // also sees the closed claim word and its claim fails.
    claim_.store((static_cast<std::uint64_t>(generation) << 32) | 0xffffffffu);
    body_.store(&body);
    count_.store(count);
    grain_.store(grain);
    chunks_.store(chunks);
    done_.store(0);
    failed_.store(false);
    error_ = nullptr;
    claim_.store(static_cast<std::uint64_t>(generation) << 32);
    generation_.store(generation, std::memory_order_release);
    generation_.notify_all();
    runChunks(generation);
    for (int i = 0; i < spinIterations * 4; ++i) {
        if (done_.load(std::memory_order_acquire) == chunks)
            break;
        cpuRelax();
    }
    for (std::uint32_t d = done_.load(std::memory_order_acquire); d != chunks;
         d = done_.load(std::memory_order_acquire))
        done_.wait(d, std::memory_order_acquire);
    if (error_) {
        auto e = error_;
        error_ = nullptr;
        std::rethrow_exception(e);
    }
}

} // namespace kr::neural
