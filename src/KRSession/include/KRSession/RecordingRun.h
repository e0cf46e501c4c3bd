#pragma once

#include <KRAudioCapture/NearFieldGate.h>
#include <KRAudioCapture/ReadAhead.h>
#include <KRCore/AsyncQueue.h>
#include <KRCore/ProcessingRate.h>
#include <KRSession/RecordingBacklog.h>
#include <KRSession/SessionClock.h>
#include <KRTranscription/StreamingTranscriber.h>
#include <KRTranscription/TranscriptSpan.h>
#include <QCoroTask>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <stop_token>
#include <vector>

namespace kr::session {

// The road one recording's audio takes once the capture controller has written
// it: the sample stream, the near-field gate, the streaming transcriber and its
// updates. A coroutine on its owner's thread takes the stream's blocks in
// order, so nothing is dropped between the file and the transcriber; the
// counters say how far the transcription is behind the capture, and an
// import's read-ahead gets back every block once it is used.
class RecordingRun {
public:
    using SampleStream = AsyncQueue<std::vector<float>>;

    // Provisional passes wait while this many samples (10 s) are unconsumed.
    static constexpr int64_t provisionalBacklogLimit = int64_t(10 * processingSampleRate);
    // How often a paused import looks whether it may go on.
    static constexpr std::chrono::milliseconds pausePoll{100};
    // Audio read back from the recording file goes on in blocks of this size
    // (0.5 s, as the live feed's).
    static constexpr int64_t readBackFrames = processingSampleRate / 2;

    // What one run is made of.
    struct Parts {
        // A live run loads the speech model itself (owner.loadModel) once it
        // runs; an import has loaded it before (modelReady).
        bool live = true;
        bool modelReady = false;
        // An import's read-ahead limiter, released block by block; none live.
        std::shared_ptr<ReadAhead> readAhead;
        // Voice isolation for the microphone; none passes the audio unchanged.
        std::shared_ptr<NearFieldGate> gate;
        // A live run's backlog: an empty block from the stream stands for the
        // audio it left in the recording file. None for an import (its
        // read-ahead bounds what waits).
        std::shared_ptr<RecordingBacklog> backlog;
        // Samples the controller handed on, and samples this run has taken.
        std::shared_ptr<std::atomic<int64_t>> captured;
        std::shared_ptr<std::atomic<int64_t>> consumed;
        std::shared_ptr<transcription::StreamingTranscriber> transcriber;
        SampleStream stream;
        std::shared_ptr<SessionClock> clock;
        // Asked when the recording that owns the run goes (the application
        // ends): the pass in hand stops where it is, and no final pass is
        // made, since nobody would take its text and it would outlive the
        // process's objects.
        std::stop_token ownerGone;
    };

    // What the run asks of the recording that owns it, always on the owner's
    // thread. The owner holds itself weakly in these: once it is gone they
    // answer as a recording that is neither paused nor wrapping up, whose
    // model did not load, and that takes no update.
    struct Owner {
        // Loads the speech model for a live run: whether it is ready.
        std::function<QCoro::Task<bool>()> loadModel;
        // Every block, as captured (before the gate), for the silence count.
        std::function<void(const std::vector<float>&)> heard;
        // Applies one of the transcriber's updates.
        std::function<QCoro::Task<void>(transcription::TranscriptUpdate)> apply;
        // After each block's pass: whether the transcription keeps failing.
        std::function<void(bool failing)> passed;
        // The final pass failed (after applying what it committed): the rest
        // of the audio has no text.
        std::function<void(std::exception_ptr)> finishFailed;
        // An import whose transcription the user paused.
        std::function<bool()> isPaused;
        // A stop is under way: the passes that remain are not provisional.
        std::function<bool()> isWrappingUp;
    };

    // Takes the stream to its end, or until `stop` asks to stop (the block in
    // hand is then released untranscribed), then lets the transcriber commit
    // what it holds (unless the owner is gone).
    static QCoro::Task<void> consume(Parts parts, Owner owner, std::stop_token stop);

private:
    struct Progress;
    // One block through the gate and the transcriber: false when asked to stop.
    static QCoro::Task<bool> pass(Parts& run, Owner& owner, Progress& progress,
                                  std::vector<float> samples, std::stop_token stop);
};

} // namespace kr::session
