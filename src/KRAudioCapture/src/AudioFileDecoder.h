#pragma once

#include "KRAudioCapture/AudioFileError.h"
#include "KRAudioCapture/AudioFormat.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

namespace kr::detail {

// Reads the best audio stream of any container the decoding libraries know, as
// planar 32-bit float at the stream's own rate and channel count, in blocks of
// the caller's size. The file is read through our own POSIX reader.
class AudioFileDecoder {
public:
    // Throws AudioFileError: cannotOpen, notARegularFile (a pipe, device or
    // socket, refused without waiting for it), notAudio, noAudioTrack,
    // unsupportedCodec.
    explicit AudioFileDecoder(const QString& path);
    ~AudioFileDecoder();
    AudioFileDecoder(const AudioFileDecoder&) = delete;
    AudioFileDecoder& operator=(const AudioFileDecoder&) = delete;

    // Non-interleaved float32 at the file's own rate and channel count.
    const AudioFormat& processingFormat() const;

    // Fills the buffer (made in processingFormat()) with the next frames, up to
    // its capacity, and sets its frame length; 0 at the end of the file. A packet
    // that does not decode is skipped and counted. A failure to read the file
    // on ends it early: what was decoded before still comes out, then 0, and
    // readError() tells why.
    uint32_t read(PCMBuffer& buffer);

    // The length the file states for itself: the container's duration, or for
    // a WAV file the size its header declares. Nothing when the file states
    // none, or when the only figure is an estimate from the bit rate.
    std::optional<double> statedSeconds() const;
    // Damaged packets skipped so far, and their length where the file gives one.
    int64_t skippedPackets() const;
    double skippedSeconds() const;
    // Why reading stopped before the end of the file (AudioFileError::readFailed).
    const std::optional<AudioFileError>& readError() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

// Makes every read of an imported file fail once it reaches `byteOffset`
// (negative: never), to exercise the read-error path. Process-wide.
void setImportReadFaultForTesting(int64_t byteOffset);

} // namespace kr::detail
