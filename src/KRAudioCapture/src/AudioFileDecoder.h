#pragma once

#include "KRAudioCapture/AudioFileError.h"
#include "KRAudioCapture/AudioFormat.h"

#include <QString>
#include <cstdint>
#include <memory>

namespace kr::detail {

// Reads the best audio stream of any container the decoding libraries know, as
// planar 32-bit float at the stream's own rate and channel count, in blocks of
// the caller's size. The file is read through our own POSIX reader.
class AudioFileDecoder {
public:
    // Throws AudioFileError: cannotOpen, notAudio, noAudioTrack, unsupportedCodec.
    explicit AudioFileDecoder(const QString& path);
    ~AudioFileDecoder();
    AudioFileDecoder(const AudioFileDecoder&) = delete;
    AudioFileDecoder& operator=(const AudioFileDecoder&) = delete;

    // Non-interleaved float32 at the file's own rate and channel count.
    const AudioFormat& processingFormat() const;

    // Fills the buffer (made in processingFormat()) with the next frames, up to
    // its capacity, and sets its frame length; 0 at the end of the file. A packet
    // that does not decode is skipped; a failure to read the file throws
    // AudioFileError(readFailed).
    uint32_t read(PCMBuffer& buffer);

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

// Makes every read of an imported file fail once it reaches `byteOffset`
// (negative: never), to exercise the read-error path. Process-wide.
void setImportReadFaultForTesting(int64_t byteOffset);

} // namespace kr::detail
