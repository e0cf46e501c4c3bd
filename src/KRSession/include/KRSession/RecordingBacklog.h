#pragma once

#include <KRCore/SerialExecutor.h>
#include <QFuture>
#include <QString>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

namespace kr::session {

// Where a live recording's audio waits for its transcription. The first
// blocks past what the transcriber has taken are held in memory, up to a
// bound; beyond it a block stays only in the recording file, which the
// capture controller wrote before handing the block on, and the run reads it
// back from there once it gets to it. A transcription that falls behind costs
// disk reads, not memory, however far it falls.
//
// The capture controller's thread places blocks (place()); the run, on its
// owner's thread, takes them in the same order. A block left in the file
// travels down the sample stream as an empty marker: the first marker opens
// one range of the file, which grows with every block placed while it is
// still waiting, so a backlog of any length is one marker and one range.
class RecordingBacklog {
public:
    // A stretch of the recording file, in frames from its first.
    struct Range {
        int64_t start = 0;
        int64_t frames = 0;
        friend bool operator==(const Range&, const Range&) = default;
    };
    enum class Placement {
        // The caller yields the samples down the stream.
        memory,
        // The block joined the range whose marker is still waiting.
        file,
        // The block opened a range: the caller yields one empty marker.
        fileNewRange,
    };

    // `memoryLimit`: samples that may wait in memory.
    RecordingBacklog(QString recordingPath, int64_t memoryLimit);

    const QString& recordingPath() const { return path_; }
    int64_t memoryLimit() const { return memoryLimit_; }

    // A block of `frames` samples beginning at frame `start` of the file was
    // captured (the controller's thread).
    Placement place(int64_t start, int64_t frames);
    // The run took a block that was held in memory.
    void tookFromMemory(int64_t frames);
    // The run reached a marker: the range it stands for. None when no range
    // waits (a marker that is no marker: taken as an empty block).
    std::optional<Range> takeRange();
    // The file no longer holds every captured frame (a write failed), so
    // places count for nothing: every later block stays in memory.
    void distrustFile();

    // Samples held in memory now.
    int64_t heldInMemory() const;

    // Reads frames of the recording file off the caller's thread; a file that
    // ends sooner gives fewer.
    QFuture<std::vector<float>> read(int64_t start, int64_t frames);

private:
    const QString path_;
    const int64_t memoryLimit_;
    mutable std::mutex mutex_;
    int64_t inMemory_ = 0;
    // The range whose marker the run has not reached yet.
    std::optional<Range> waiting_;
    bool fileTrusted_ = true;
    SerialExecutor reader_{QStringLiteral("capture.backlog")};
};

} // namespace kr::session
