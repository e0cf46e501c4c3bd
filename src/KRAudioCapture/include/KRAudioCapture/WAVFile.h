#pragma once

#include "KRAudioCapture/AudioFileError.h"
#include "KRAudioCapture/AudioFormat.h"

#include <KRCore/ProcessingRate.h>
#include <QString>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kr {

// Writes a recording: RIFF WAVE, 16,000 Hz, one channel, 16-bit little-endian
// PCM, with a 44-byte header ("fmt " then "data", the data chunk last). The
// header's sizes are brought up to date after every headerRefreshFrames
// written and by finalize(), so a file whose process died while recording
// plays to within a second of its end in any reader; WAVHeaderRepair counts
// the rest of a file whose writer never finished.
class WAVWriter {
public:
    // The most sample bytes a file can hold while the RIFF size (file length
    // minus 8) still fits in 32 bits, kept even so that it holds whole frames.
    static constexpr uint64_t maximumDataBytes = (0xFFFFFFFFull - 36) & ~uint64_t(1);
    // How much audio may follow the sizes the header declares: one second.
    static constexpr int64_t headerRefreshFrames = processingSampleRate;

    // Creates (or truncates) the file, readable and writable by its owner only
    // (mode 0600, less where the umask takes more). Throws
    // AudioFileError(cannotCreate).
    // `dataByteLimit` lowers the limit above, never raises it.
    explicit WAVWriter(const QString& path, uint64_t dataByteLimit = maximumDataBytes);
    ~WAVWriter(); // finalizes, ignoring failures
    WAVWriter(const WAVWriter&) = delete;
    WAVWriter& operator=(const WAVWriter&) = delete;

    const QString& path() const { return path_; }

    // Appends frames in the processing format (16 kHz mono float; full scale
    // ±1, clamped, rounded to the nearest integer). Throws AudioFileError:
    // writeFailed (the file is cut back to what it held before), or
    // sizeLimitReached when the samples would not fit the 32-bit sizes (nothing
    // is written). After finalize() it does nothing.
    void write(const PCMBuffer& buffer);
    void write(std::span<const float> samples);

    // Frames in the file (the last count once finalized).
    int64_t frameCount() const { return int64_t(dataBytes_ / 2); }

    // Writes the final sizes and closes the file; later calls do nothing. The
    // file is closed even when the header cannot be written, which throws
    // AudioFileError(writeFailed).
    void finalize();

private:
    QString path_;
    int fd_ = -1;
    uint64_t dataBytes_ = 0;
    // The data size the header declares.
    uint64_t declaredBytes_ = 0;
    uint64_t limit_;
    std::vector<int16_t> scratch_;
};

namespace WAVHeaderRepair {
// Fixes the sizes of a WAV file whose writer never finished: the data size
// becomes every whole frame after the data header, the RIFF size follows.
// A data size of 0, one past the end of the file, or one that ends in the
// middle of audio (the header a dying writer last brought up to date) is
// repaired; one that ends at the end of the file or at a chunk that follows is
// sound, and a data size never shrinks. Returns true when it rewrote the
// header, false when it left the file alone (not RIFF WAVE, no data chunk, a
// sound header, nothing to count, sizes beyond 32 bits). Throws AudioFileError
// when opening, reading or writing fails.
bool repair(const QString& path);
} // namespace WAVHeaderRepair

namespace WAVFileInfo {
// The length in seconds of a WAV file by its header: the frames of the data
// chunk over the "fmt " rate. A declared data size of 0, or one that runs past
// the end of the file (a recording whose writer never finished), counts the
// whole frames present instead, as WAVHeaderRepair would. Absent when the file
// is not a RIFF WAVE file with both chunks, its rate or block size is 0, or it
// holds no frame. Throws nothing.
std::optional<double> duration(const QString& path);

// The sample rate and the whole frames of a WAV file by its header, the frames
// counted as duration() counts them. Unlike duration(), it tells a file that
// holds no frame (0 frames) from one it cannot read: throws AudioFileError
// (cannotOpen or readFailed when the file cannot be read, notAudio when it is
// not a RIFF WAVE file with both chunks and a block size).
struct Contents {
    uint32_t sampleRate = 0;
    uint64_t frames = 0;
};
Contents read(const QString& path);
} // namespace WAVFileInfo

namespace WAVFrames {
// Frames [start, start + frames) of a recording in the writer's format (16 kHz,
// one channel, 16-bit PCM), as processing samples. The file may still be
// written: every frame its writer has handed to the system is there to read.
// Fewer come back where the file ends sooner. Throws AudioFileError (cannotOpen,
// readFailed, or notAudio for a file in another format).
std::vector<float> read(const QString& path, int64_t start, int64_t frames);
} // namespace WAVFrames

namespace AudioFileCrop {
// Shortens a WAV file in place to its first `seconds` (rounded to the nearest
// frame, half away from zero). A length that is not positive, or not shorter
// than the file, leaves it alone. The shortened file is built beside the
// original and renamed over it, so a failure (thrown as AudioFileError) leaves
// the original in place.
void crop(const QString& path, double seconds);
} // namespace AudioFileCrop

} // namespace kr
