#pragma once

#include <QString>
#include <exception>

namespace kr {

// A failure of reading or writing an audio file. `code` is the errno value of the
// failed system call or the decoder library's error code, 0 when there is none.
class AudioFileError : public std::exception {
public:
    enum class Reason {
        cannotOpen,       // the file cannot be opened (missing, unreadable path)
        notARegularFile,  // a named pipe, device or socket: only regular files are read
        notAudio,         // the file holds no recognisable audio container
        noAudioTrack,     // a container without any audio stream
        unsupportedCodec, // an audio stream no decoder is available for
        readFailed,       // reading or decoding stopped before the end of the file
        cannotCreate,     // a recording file cannot be created
        writeFailed,      // writing samples or the header failed
        sizeLimitReached, // the WAV file's 32-bit sizes cannot describe more audio
    };

    AudioFileError(Reason reason, int code, QString path)
        : reason_(reason), code_(code), path_(std::move(path)) {}

    Reason reason() const { return reason_; }
    int code() const { return code_; }
    const QString& path() const { return path_; }
    // The reason's name, for diagnosis; not a user-facing message.
    const char* what() const noexcept override;
    // What the system or the decoder library says `code` means ("Invalid data
    // found when processing input", "Permission denied"); empty for code 0.
    QString detail() const;

private:
    Reason reason_;
    int code_;
    QString path_;
};

} // namespace kr
