#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace kr::neural {

// A fixed set of workers for data-parallel loops. Decoding dispatches a few
// hundred short loops per token, so idle workers spin briefly before they
// sleep: a wake-up through the kernel for every loop would cost more than the
// loop itself.
class ThreadPool {
public:
    // `threads` counts the calling thread; 0 means one per CPU the process may
    // use (usableCpus()).
    explicit ThreadPool(unsigned threads = 0);
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    unsigned size() const { return static_cast<unsigned>(workers_.size()) + 1; }

    // What the loop after this one will read, by that loop's rows: row r of
    // span s is at base + (r - first) * rowBytes for first <= r < last, and
    // that loop runs `count` rows in chunks of `grain`. A participant that
    // runs out of work in this loop (and while the caller works between the
    // two) fetches the start of its share of those rows towards its cache,
    // so the memory system keeps streaming through the gaps and the next
    // loop's first chunks come from cache.
    struct ReadAhead {
        struct Span {
            const std::byte* base = nullptr;
            std::size_t rowBytes = 0;
            std::size_t first = 0;
            std::size_t last = 0;
        };
        static constexpr int maxSpans = 12;
        Span spans[maxSpans];
        int spanCount = 0;
        std::size_t count = 0;
        std::size_t grain = 1;

        // Adds span s if there is room (a span left out is only not fetched).
        void add(const Span& s) {
            if (spanCount < maxSpans && s.base && s.first < s.last)
                spans[spanCount++] = s;
        }
    };

    // Calls body(begin, end) over [0, count) in chunks of at most `grain`,
    // spread over the workers and the caller; returns when all are done. The
    // first exception thrown by a chunk is rethrown here. Not reentrant.
    void parallelFor(std::size_t count, std::size_t grain,
                     const std::function<void(std::size_t, std::size_t)>& body);
    // The same, fetching `next` ahead (see ReadAhead).
    void parallelFor(std::size_t count, std::size_t grain,
                     const std::function<void(std::size_t, std::size_t)>& body,
                     const ReadAhead& next);

private:
    // One per participant (the caller is participant 0), each on its own
    // cache line.
    struct alignas(64) Slot {
        // This participant's share of the loop: the loop's generation, the
        // next unclaimed chunk and the end of the share in one word, so that
        // a claim can only succeed against the loop it was meant for. Its
        // owner claims from it first; others take what is left once their
        // own share is done, so a participant the system deschedules holds up
        // only the chunk it is running.
        std::atomic<std::uint64_t> share{0};
        // How many chunks this participant has run in a loop, with the loop's
        // generation: written when its own share is done and again after
        // each chunk it takes from another share.
        // On a line of its own: the caller polls it throughout the loop, and
        // on the share's line that took the line from its owner between its
        // claims, making each claim a transfer between cores.
        alignas(64) std::atomic<std::uint64_t> done{0};
    };

    void workerLoop(unsigned participant);
    void runRound(std::size_t offset, std::size_t count, std::size_t grain,
                  const std::function<void(std::size_t, std::size_t)>& body, const ReadAhead* next);
    template <class Report>
    std::uint32_t runShares(unsigned participant, std::uint32_t generation, Report&& report);
    std::uint64_t doneChunks(std::uint32_t generation) const;

    std::vector<std::thread> workers_;
    std::unique_ptr<Slot[]> slots_;

    // The loop being run, written by the caller before it publishes the
    // generation and unchanged until every chunk is done; atomic because a
    // worker that wakes late may look at them while the next loop is set.
    alignas(64) std::atomic<const std::function<void(std::size_t, std::size_t)>*> body_{nullptr};
    std::atomic<std::size_t> offset_{0};
    std::atomic<std::size_t> count_{0};
    std::atomic<std::size_t> grain_{1};
    std::atomic<bool> failed_{false};
    std::atomic<bool> stopping_{false};
    std::exception_ptr error_;
    // Read by a participant only after it ran a chunk of the loop and before
    // it reports, so the caller cannot be setting the next one meanwhile.
    ReadAhead next_;

    // Polled by idle workers. The only other word on its line counts the
    // workers asleep on it: the caller reads it with the generation it has
    // just written, and workers write it only as they fall asleep or wake.
    alignas(64) std::atomic<std::uint32_t> generation_{0};
    std::atomic<std::uint32_t> sleepers_{0};
    // The caller's sleep when a loop runs long: it announces that it sleeps,
    // and a participant that reports after that wakes it.
    alignas(64) std::atomic<bool> callerSleeping_{false};
    std::atomic<std::uint32_t> callerWake_{0};
};

} // namespace kr::neural
