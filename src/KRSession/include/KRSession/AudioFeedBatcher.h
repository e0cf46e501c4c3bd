#pragma once

#include <KRCore/AsyncQueue.h>
#include <KRSession/RecordingBacklog.h>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

namespace kr::session {

// Regroups the small, irregular chunks of a live capture into blocks of a fixed
// size for the recording's sample stream, so that each step of the session's
// consumer (silence check, gate, transcriber) runs once per block rather than
// once per chunk. Shared by the capture controller's thread, which adds, and
// the GUI thread, which flushes at stop; the lock is held only to cut and yield,
// and yielding into the unbounded stream never waits. With a backlog, a block
// the backlog leaves in the recording file goes down the stream as its marker
// (an empty block) instead of its samples.
class AudioFeedBatcher {
public:
    using Stream = AsyncQueue<std::vector<float>>;

    AudioFeedBatcher(std::size_t frames, Stream stream,
                     std::shared_ptr<RecordingBacklog> backlog = nullptr);

    // Appends the samples and yields every whole block they complete; fewer
    // than `frames` samples stay behind.
    void add(std::span<const float> samples);
    // Yields what is still pending as one shorter block (nothing when empty).
    void flush();

    std::size_t frames() const { return frames_; }
    std::size_t pendingCount() const;

private:
    void handOn(std::vector<float> block);

    const std::size_t frames_;
    mutable std::mutex mutex_;
    std::vector<float> pending_;
    Stream stream_;
    std::shared_ptr<RecordingBacklog> backlog_;
    // Frames handed on so far: where the next block begins in the file.
    int64_t emitted_ = 0;
};

} // namespace kr::session
