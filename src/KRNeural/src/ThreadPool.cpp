#include "KRNeural/ThreadPool.h"

#include "KRNeural/CpuBudget.h"
#include "KRNeural/StepProfile.h"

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

// A share word: generation (low 24 bits of it) | next chunk | end of share.
constexpr int chunkBits = 20;
constexpr std::uint64_t chunkMask = (std::uint64_t{1} << chunkBits) - 1;
// Chunks per round; more are run as several rounds.
constexpr std::size_t maxChunks = chunkMask;

constexpr std::uint64_t shareWord(std::uint32_t generation, std::uint64_t next, std::uint64_t end) {
    return (static_cast<std::uint64_t>(generation & 0xffffffu) << (2 * chunkBits)) |
           (next << chunkBits) | end;
}

constexpr std::uint64_t doneWord(std::uint32_t generation, std::uint32_t ran) {
    return (static_cast<std::uint64_t>(generation) << 32) | ran;
}

// The first chunk of participant p's share of `chunks` split over n
// participants (its end is that of p + 1): contiguous runs, so that each
// participant streams through one region of memory. With fewer chunks than
// participants some shares are empty, but the caller's never is.
constexpr std::uint64_t shareStart(std::uint64_t p, std::uint64_t chunks, unsigned n) {
    return (p * chunks + n - 1) / n;
}

// How much of its share of the next loop a participant fetches ahead: about
// what the gap before that loop can stream, well inside a core's L2.
constexpr std::size_t readAheadBytes = std::size_t{256} << 10;
// Rows fetched per step, between which the participant looks for new work.
constexpr std::size_t readAheadRows = 4;

// A participant's share of the next loop's rows (as runRound will set it),
// fetched towards its cache a few rows at a time, each step in row order
// across the spans, since that is the order in which the loop reads them.
class ReadAheadCursor {
public:
    ReadAheadCursor() = default;
    ReadAheadCursor(const ThreadPool::ReadAhead& next, unsigned participant, unsigned n)
        : next_(&next) {
        if (next.spanCount == 0 || next.count == 0)
            return;
        const std::size_t grain = std::max<std::size_t>(1, next.grain);
        const std::uint64_t chunks =
            std::min<std::uint64_t>((next.count + grain - 1) / grain, maxChunks);
        row_ = shareStart(participant, chunks, n) * grain;
        end_ = std::min(next.count, shareStart(participant + 1, chunks, n) * grain);
        budget_ = readAheadBytes;
    }

    // Fetches the next few rows; false once the share or the budget is used.
    bool step() {
        if (row_ >= end_ || budget_ == 0)
            return false;
        const std::size_t to = std::min(end_, row_ + readAheadRows);
        for (int i = 0; i < next_->spanCount; ++i) {
            const ThreadPool::ReadAhead::Span& s = next_->spans[i];
            const std::size_t lo = std::max(row_, s.first);
            const std::size_t hi = std::min(to, s.last);
            if (lo >= hi)
                continue;
            const auto begin =
                reinterpret_cast<std::uintptr_t>(s.base + (lo - s.first) * s.rowBytes);
            const auto end = reinterpret_cast<std::uintptr_t>(s.base + (hi - s.first) * s.rowBytes);
            for (std::uintptr_t line = begin & ~std::uintptr_t{63}; line < end; line += 64)
                __builtin_prefetch(reinterpret_cast<const void*>(line), 0, 2);
            budget_ -= std::min(budget_, static_cast<std::size_t>(end - begin));
        }
        row_ = to;
        return true;
    }

private:
    const ThreadPool::ReadAhead* next_ = nullptr;
    std::size_t row_ = 0, end_ = 0, budget_ = 0;
};

} // namespace

ThreadPool::ThreadPool(unsigned threads) {
    if (threads == 0)
        threads = usableCpus();
    slots_ = std::make_unique<Slot[]>(threads);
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

// Runs chunks from the participant's own share, then from the others', and
// returns how many it ran. The caller sets every share of a loop before it
// publishes the loop, and a loop ends only once all its shares are claimed,
// so a share word of another generation, or one with nothing left, means
// there is nothing to claim there; a successful claim means the loop cannot
// end (nor its fields change) before the chunk is done. `report` is given
// the count so far when the own share is done and after each chunk taken
// from another: the loop can end while the participant still looks through
// the other shares, each a line last written by another core.
template <class Report>
std::uint32_t ThreadPool::runShares(unsigned participant, std::uint32_t generation,
                                    Report&& report) {
    const unsigned n = size();
    const std::uint64_t tag = shareWord(generation, 0, 0);
    std::uint32_t ran = 0;
    for (unsigned k = 0; k < n; ++k) {
        std::atomic<std::uint64_t>& share = slots_[(participant + k) % n].share;
        std::uint64_t word = share.load(std::memory_order_acquire);
        for (;;) {
            const std::uint64_t next = (word >> chunkBits) & chunkMask;
            if ((word & ~((chunkMask << chunkBits) | chunkMask)) != tag ||
                next >= (word & chunkMask))
                break;
            if (!share.compare_exchange_weak(word, word + (std::uint64_t{1} << chunkBits),
                                             std::memory_order_acq_rel, std::memory_order_acquire))
                continue;
            const std::size_t grain = grain_.load(std::memory_order_relaxed);
            const std::size_t begin = next * grain;
            const std::size_t end = std::min(count_.load(std::memory_order_relaxed), begin + grain);
            const std::size_t offset = offset_.load(std::memory_order_relaxed);
            if (!failed_.load(std::memory_order_relaxed)) {
                try {
                    (*body_.load(std::memory_order_relaxed))(offset + begin, offset + end);
                } catch (...) {
                    if (!failed_.exchange(true))
                        error_ = std::current_exception();
                }
            }
            ++ran;
            if (k > 0)
                report(ran);
            word = share.load(std::memory_order_acquire);
        }
        if (k == 0 && ran > 0)
            report(ran);
    }
    return ran;
}

void ThreadPool::workerLoop(unsigned participant) {
    // Not read from generation_: a worker that starts late must still take
    // part in a loop dispatched before it ran.
    std::uint32_t seen = 0;
    // The copy of the loop's read-ahead this participant fetches while it
    // waits for the next loop.
    ThreadPool::ReadAhead next;
    ReadAheadCursor ahead;
    for (;;) {
        std::uint32_t now = seen;
        for (int i = 0; i < spinIterations; ++i) {
            now = generation_.load(std::memory_order_acquire);
            if (now != seen)
                break;
            if (!ahead.step())
                cpuRelax();
        }
        while (now == seen) {
            // Counted before one last look at the generation: the caller
            // writes the generation before it reads the count, so either
            // that look sees the new loop or the caller sees this worker
            // and wakes it.
            sleepers_.fetch_add(1, std::memory_order_seq_cst);
            if (generation_.load(std::memory_order_seq_cst) == seen)
                generation_.wait(seen, std::memory_order_acquire);
            sleepers_.fetch_sub(1, std::memory_order_relaxed);
            now = generation_.load(std::memory_order_acquire);
        }
        seen = now;
        if (stopping_.load())
            return;
        ahead = {};
        bool reported = false;
        runShares(participant, now, [&](std::uint32_t ran) {
            // Before the first report: after it the caller may set the next
            // loop.
            if (!reported && next_.spanCount > 0) {
                next = next_;
                ahead = ReadAheadCursor(next, participant, size());
            }
            reported = true;
            // Sequentially consistent with the caller's announcement that it
            // sleeps: either it sees this report before it sleeps, or this
            // sees the announcement and wakes it.
            slots_[participant].done.store(doneWord(now, ran), std::memory_order_seq_cst);
            if (callerSleeping_.load(std::memory_order_seq_cst)) {
                callerWake_.fetch_add(1, std::memory_order_seq_cst);
                callerWake_.notify_one();
            }
        });
    }
}

std::uint64_t ThreadPool::doneChunks(std::uint32_t generation) const {
    std::uint64_t total = 0;
    for (unsigned p = 1; p < size(); ++p) {
        const std::uint64_t word = slots_[p].done.load(std::memory_order_seq_cst);
        if (static_cast<std::uint32_t>(word >> 32) == generation)
            total += static_cast<std::uint32_t>(word);
    }
    return total;
}

void ThreadPool::parallelFor(std::size_t count, std::size_t grain,
                             const std::function<void(std::size_t, std::size_t)>& body) {
    parallelFor(count, grain, body, ReadAhead{});
}

void ThreadPool::parallelFor(std::size_t count, std::size_t grain,
                             const std::function<void(std::size_t, std::size_t)>& body,
                             const ReadAhead& next) {
    if (count == 0)
        return;
    grain = std::max<std::size_t>(1, grain);
    if (workers_.empty() || count <= grain) {
        body(0, count);
        return;
    }
    const std::size_t perRound = maxChunks * grain;
    for (std::size_t offset = 0; offset < count; offset += perRound) {
        const bool last = count - offset <= perRound;
        runRound(offset, std::min(perRound, count - offset), grain, body, last ? &next : nullptr);
    }
}

void ThreadPool::runRound(std::size_t offset, std::size_t count, std::size_t grain,
                          const std::function<void(std::size_t, std::size_t)>& body,
                          const ReadAhead* next) {
    const std::uint32_t generation = generation_.load(std::memory_order_relaxed) + 1;
    const std::uint64_t chunks = (count + grain - 1) / grain;
    body_.store(&body, std::memory_order_relaxed);
    offset_.store(offset, std::memory_order_relaxed);
    count_.store(count, std::memory_order_relaxed);
    grain_.store(grain, std::memory_order_relaxed);
    failed_.store(false, std::memory_order_relaxed);
    error_ = nullptr;
    next_.spanCount = 0;
    if (next)
        next_ = *next;
    const unsigned n = size();
    for (unsigned p = 0; p < n; ++p)
        slots_[p].share.store(
            shareWord(generation, shareStart(p, chunks, n), shareStart(p + 1, chunks, n)),
            std::memory_order_relaxed);
    generation_.store(generation, std::memory_order_seq_cst);
    // Only when a worker sleeps. The library's notify makes a system call
    // whenever any thread of the process waits on an atomic in the same slot
    // of its table of waiters, and the slot follows the address's offset in
    // its cache line: every pool's generation shares one, so while another
    // pool's workers slept, nearly every loop of a decoding step made one.
    if (sleepers_.load(std::memory_order_seq_cst) > 0)
        generation_.notify_all();

    const std::uint64_t others = chunks - runShares(0, generation, [](std::uint32_t) {});
    // The caller's own share is charged to the step that dispatched the loop,
    // what follows to waiting for the others.
    StepProfile* const profile = StepProfile::current();
    StepProfile::Step dispatched = StepProfile::Other;
    if (profile) {
        profile->countLoop();
        dispatched = profile->switchTo(StepProfile::Waiting);
    }
    ReadAheadCursor ahead;
    if (next_.spanCount > 0)
        ahead = ReadAheadCursor(next_, 0, n);
    bool finished = false;
    for (int i = 0; i < spinIterations * 4 && !finished; ++i) {
        finished = doneChunks(generation) == others;
        if (!finished && !ahead.step())
            cpuRelax();
    }
    if (!finished) {
        callerSleeping_.store(true, std::memory_order_seq_cst);
        for (;;) {
            const std::uint32_t wake = callerWake_.load(std::memory_order_seq_cst);
            if (doneChunks(generation) == others)
                break;
            callerWake_.wait(wake, std::memory_order_seq_cst);
        }
        callerSleeping_.store(false, std::memory_order_relaxed);
    }
    if (profile)
        profile->switchTo(dispatched);
    if (error_) {
        auto e = error_;
        error_ = nullptr;
        std::rethrow_exception(e);
    }
}

} // namespace kr::neural
