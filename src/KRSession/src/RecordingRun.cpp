#include "KRSession/RecordingRun.h"

#include <QCoroFuture>
#include <algorithm>
#include <cmath>

namespace kr::session {

using transcription::PartialFinishError;
using transcription::TranscriptUpdate;

QCoro::Task<void> RecordingRun::consume(Parts run, Owner owner, std::stop_token stop) {
    bool modelReady = run.modelReady;
    if (run.live)
        modelReady = co_await owner.loadModel();
    const auto release = [&run](int64_t count) {
        if (run.readAhead)
            run.readAhead->release(count);
    };

    int64_t consumed = 0;
    for (;;) {
        std::optional<std::vector<float>> next = co_await run.stream.next();
        if (!next)
            break;
        std::vector<float> samples = std::move(*next);
        const auto count = int64_t(samples.size());
        const int64_t consumedAfter = consumed + count;
        // NaN and infinity are silence for everything that listens: the
        // silence count, the recognizer's voice check and the recognizer
        // itself, with or without the gate.
        std::replace_if(
            samples.begin(), samples.end(), [](float s) { return !std::isfinite(s); }, 0.f);
        owner.heard(samples);
        if (!modelReady) {
            // Recorded, not transcribed; the import's reader may go on.
            release(count);
            consumed = consumedAfter;
            run.consumed->store(consumed);
            continue;
        }
        while (owner.isPaused() && !stop.stop_requested())
            co_await run.clock->wait(pausePoll, stop);
        if (stop.stop_requested()) {
            release(count);
            break;
        }
        if (run.gate)
            samples = run.gate->process(std::move(samples));
        const int64_t backlog = run.captured->load() - consumedAfter;
        const bool provisional = backlog < provisionalBacklogLimit && !owner.isWrappingUp();
        // A pass that fails is counted by the transcriber, which goes on with
        // the next block; append() itself fails only when asked to stop, which
        // this run never asks of it (the pass in hand is finished), so anything
        // it throws is a failure of its own and counts as one.
        bool threw = false;
        try {
            const std::vector<TranscriptUpdate> updates =
                co_await run.transcriber->append(std::move(samples), provisional);
            for (const TranscriptUpdate& update : updates)
                co_await owner.apply(update);
        } catch (const std::exception&) {
            threw = true;
        }
        owner.passed(threw || run.transcriber->isFailing());
        release(count);
        consumed = consumedAfter;
        run.consumed->store(consumed);
    }

    if (!modelReady)
        co_return;
    std::optional<TranscriptUpdate> last;
    std::exception_ptr failure;
    try {
        last = co_await run.transcriber->finish();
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
