#pragma once

#include "KRAudioCapture/CaptureBackend.h"
#include "KRAudioCapture/ReadAhead.h"

#include <QString>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace kr {

// Imports an audio or video file through the capture road: a reader thread
// decodes the best audio stream block by block (blockFrames frames at the
// file's own rate), converts each block to 16 kHz mono float and yields it,
// waiting in the read-ahead gate before each block when there is one.
//
// The stream ends at the end of the file, after the converter's last samples.
// It ends with AudioFileError(readFailed) when the file cannot be read to its
// end; damaged packets of a compressed file are skipped, and a block that
// cannot be converted becomes silence of the same length. There are no events;
// pause and resume do nothing.
class FileCaptureBackend final : public CaptureBackend {
public:
    FileCaptureBackend(QString filePath, uint32_t blockFrames,
                       std::shared_ptr<ReadAhead> readAhead = nullptr);
    // Stops the reader and waits for its thread.
    ~FileCaptureBackend() override;

    // Fails with AudioFileError when the file cannot be opened as audio.
    QFuture<AudioChunkStream> start() override;
    QFuture<void> pause() override;
    QFuture<void> resume() override;
    // Ends the run without waiting for the reader.
    QFuture<void> stop() override;

private:
    struct Reader {
        std::stop_source stop;
        std::thread thread;
    };

    const QString filePath_;
    const uint32_t blockFrames_;
    const std::shared_ptr<ReadAhead> readAhead_;
    std::mutex mutex_;
    std::optional<AudioChunkStream> continuation_;
    std::shared_ptr<Reader> reader_;
    std::vector<std::shared_ptr<Reader>> readers_;
};

} // namespace kr
