#include "KRSession/RecordingRun.h"

#include <QCoroFuture>
#include <algorithm>
#include <cmath>

namespace kr::session {

using transcription::PartialFinishError;
using transcription::TranscriptUpdate;

struct RecordingRun::Progress {
    bool modelReady = false;
    int64_t consumed = 0;
};

QCoro::Task<bool> RecordingRun::pass(Parts& run, Owner& owner, Progress& progress,
                                     std::vector<float> samples, std::stop_token stop) {
    const auto release = [&run](int64_t count) {
        if (run.readAhead)
            run.readAhead->release(count);
    };
    const auto count = int64_t(samples.size());
    const int64_t consumedAfter = progress.consumed + count;
    // NaN and infinity are silence for everything that listens: the
    // silence count, the recognizer's voice check and the recognizer
    // itself, with or without the gate.
    std::replace_if(
        samples.begin(), samples.end(), [](float s) { return !std::isfinite(s); }, 0.f);
    owner.heard(samples);
    if (!progress.modelReady) {
        // Recorded, not transcribed; the import's reader may go on.
        release(count);
        progress.consumed = consumedAfter;
        run.consumed->store(consumedAfter);
        co_return true;
    }
    while (owner.isPaused() && !stop.stop_requested())
        co_await run.clock->wait(pausePoll, stop);
    if (stop.stop_requested()) {
        release(count);
        co_return false;
    }
    if (run.gate)
        samples = run.gate->process(std::move(samples));
    const int64_t backlog = run.captured->load() - consumedAfter;
    const bool provisional = backlog < provisionalBacklogLimit && !owner.isWrappingUp();
    // A pass that fails is counted by the transcriber, which goes on with
    // the next block; append() itself fails only when asked to stop, which
    // this run asks of it only once its owner is gone (a stop of the run
    // lets the pass in hand finish), so anything else it throws is a failure
    // of its own and counts as one.
    bool threw = false;
    try {
        const std::vector<TranscriptUpdate> updates =
            co_await run.transcriber->append(std::move(samples), provisional, run.ownerGone);
        for (const TranscriptUpdate& update : updates)
            co_await owner.apply(update);
    } catch (const std::exception&) {
        threw = true;
    }
    owner.passed(threw || run.transcriber->isFailing());
    release(count);
    progress.consumed = consumedAfter;
    run.consumed->store(consumedAfter);
    co_return true;
}

QCoro::Task<void> RecordingRun::consume(Parts run, Owner owner, std::stop_token stop) {
    Progress progress;
    progress.modelReady = run.modelReady;
    if (run.live)
        progress.modelReady = co_await owner.loadModel();

    bool going = true;
    while (going) {
        std::optional<std::vector<float>> next = co_await run.stream.next();
        if (!next)
            break;
        if (!run.backlog) {
            going = co_await pass(run, owner, progress, std::move(*next), stop);
            continue;
        }
        std::optional<RecordingBacklog::Range> range;
        if (next->empty())
            range = run.backlog->takeRange();
        if (!range) {
            run.backlog->tookFromMemory(int64_t(next->size()));
            going = co_await pass(run, owner, progress, std::move(*next), stop);
            continue;
        }
        // The audio waited in the recording file; it is read back as it is
        // needed, so only one block of it is ever in memory here.
        for (int64_t at = 0; going && at < range->frames; at += readBackFrames) {
            const int64_t frames = std::min(readBackFrames, range->frames - at);
            std::vector<float> samples;
            try {
                QFuture<std::vector<float>> read = run.backlog->read(range->start + at, frames);
                samples = co_await read;
            } catch (const std::exception&) {
                // The file lost what it held (it failed to write, or went):
                // that stretch is silence to the transcriber, so the text
                // after it keeps its times.
            }
            samples.resize(size_t(frames), 0.f);
            going = co_await pass(run, owner, progress, std::move(samples), stop);
        }
    }

    if (!progress.modelReady || run.ownerGone.stop_requested())
        co_return;
    std::optional<TranscriptUpdate> last;
    std::exception_ptr failure;
    try {
        last = co_await run.transcriber->finish(run.ownerGone);
    } catch (const PartialFinishError& partial) {
        // Text committed before the failure is kept.
        last = partial.committed;
        failure = partial.cause;
    } catch (const std::exception&) {
        failure = std::current_exception();
    }
    if (last)
        co_await owner.apply(*last);
    if (failure)
        owner.finishFailed(failure);
}

} // namespace kr::session
