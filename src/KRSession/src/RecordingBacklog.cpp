/*
 * Decides for each block of audio whether it waits in memory or only in the recording file, and
 * reads stretches of that file back on an executor. The feeding side calls place(); the consuming
 * side calls takeRange() and tookFromMemory(), and a mutex guards what they share. At most one
 * range waits at a time.
 */
#include "KRSession/RecordingBacklog.h"

#include <KRAudioCapture/WAVFile.h>
#include <utility>

namespace kr::session {

RecordingBacklog::RecordingBacklog(QString recordingPath, int64_t memoryLimit)
    : path_(std::move(recordingPath)), memoryLimit_(std::max<int64_t>(memoryLimit, 0)) {}

RecordingBacklog::Placement RecordingBacklog::place(int64_t start, int64_t frames) {
    std::lock_guard lock(mutex_);
    if (waiting_ && fileTrusted_) {
        // Everything after a waiting range joins it, so the order of the
        // stream and of the file agree.
        if (waiting_->start + waiting_->frames == start) {
            waiting_->frames += frames;
            return Placement::file;
        }
    }
    // With a limit of 100 and 80 frames held, a block of 20 still fits, while one of 30 starts a
    // range.
    if (!waiting_ && fileTrusted_ && inMemory_ + frames > memoryLimit_) {
        waiting_ = Range{start, frames};
        return Placement::fileNewRange;
    }
    inMemory_ += frames;
    return Placement::memory;
}

void RecordingBacklog::tookFromMemory(int64_t frames) {
    std::lock_guard lock(mutex_);
    inMemory_ = std::max<int64_t>(0, inMemory_ - frames);
}

std::optional<RecordingBacklog::Range> RecordingBacklog::takeRange() {
    std::lock_guard lock(mutex_);
    return std::exchange(waiting_, std::nullopt);
}

void RecordingBacklog::distrustFile() {
    std::lock_guard lock(mutex_);
    // A range already waiting stays takeable, but later blocks go to memory even past the limit.
    fileTrusted_ = false;
}

int64_t RecordingBacklog::heldInMemory() const {
    std::lock_guard lock(mutex_);
    return inMemory_;
}

QFuture<std::vector<float>> RecordingBacklog::read(int64_t start, int64_t frames) {
    const QString path = path_;
    return reader_.run([path, start, frames] { return WAVFrames::read(path, start, frames); });
}

} // namespace kr::session
