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
// A file that cannot be read to its end ends there too, with everything
// decoded before the error; damaged packets of a compressed file are skipped,
// and a block that cannot be converted becomes silence of the same length.
// When audio is missing that way, or the file ends more than a second before
// the length it states, the stream ends with an ImportShortfall (see there):
// the import ends normally and says how much came through. A stream stopped by
// stop() carries none. There are no events; pause and resume do nothing.
//
// Only regular files are imported (links are followed): start() refuses a
// named pipe, device or socket at once with AudioFileError(notARegularFile).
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
