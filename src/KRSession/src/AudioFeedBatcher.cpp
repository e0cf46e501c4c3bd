/*
 * Cuts audio chunks of varying size into blocks of frames_ samples and passes them to a stream.
 * With a backlog present, the backlog decides whether a block travels in the stream or is left to
 * be read from the recording file. One mutex covers both the unfinished block and the running
 * position, so blocks leave in the order their samples came. flush() sends the shorter remainder.
 */
#include "KRSession/AudioFeedBatcher.h"

#include <algorithm>
#include <utility>

namespace kr::session {

AudioFeedBatcher::AudioFeedBatcher(std::size_t frames, Stream stream,
                                   std::shared_ptr<RecordingBacklog> backlog)
    : frames_(std::max<std::size_t>(frames, 1)), stream_(std::move(stream)),
      backlog_(std::move(backlog)) {
    pending_.reserve(frames_);
}

// Runs with mutex_ held by add() or flush(). emitted_ also counts blocks that are not yielded, so
// start stays the block's true sample position in the recording.
void AudioFeedBatcher::handOn(std::vector<float> block) {
    const auto count = int64_t(block.size());
    const int64_t start = std::exchange(emitted_, emitted_ + count);
    if (!backlog_) {
        stream_.yield(std::move(block));
        return;
    }
    switch (backlog_->place(start, count)) {
    case RecordingBacklog::Placement::memory:
        stream_.yield(std::move(block));
        break;
    case RecordingBacklog::Placement::fileNewRange:
        // An empty block is the marker on which RecordingRun takes the waiting range from the
        // backlog.
        stream_.yield({});
        break;
    case RecordingBacklog::Placement::file:
        break;
    }
}

void AudioFeedBatcher::add(std::span<const float> samples) {
    std::lock_guard lock(mutex_);
    std::size_t at = 0;
    // Complete the block begun by earlier chunks first.
    if (!pending_.empty()) {
        // With frames_ 4, 3 samples pending and a chunk of 6, take is 1: one block completes, one
        // is cut from the chunk, and 1 sample stays pending.
        const std::size_t take = std::min(frames_ - pending_.size(), samples.size());
        pending_.insert(pending_.end(), samples.begin(), samples.begin() + take);
        at = take;
        if (pending_.size() < frames_)
            return;
        handOn(std::exchange(pending_, {}));
        pending_.reserve(frames_);
    }
    while (samples.size() - at >= frames_) {
        handOn(std::vector<float>(samples.begin() + at, samples.begin() + at + frames_));
        at += frames_;
    }
    pending_.insert(pending_.end(), samples.begin() + at, samples.end());
}

void AudioFeedBatcher::flush() {
    std::lock_guard lock(mutex_);
    if (pending_.empty())
        return;
    handOn(std::exchange(pending_, {}));
}

std::size_t AudioFeedBatcher::pendingCount() const {
    std::lock_guard lock(mutex_);
    return pending_.size();
}

} // namespace kr::session
