#pragma once

#include <QString>
#include <QStringView>
#include <array>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <vector>

namespace kr {

// One block of captured audio: 16 kHz, mono, 32-bit float, oldest sample first.
struct AudioChunk {
    std::vector<float> samples;

    AudioChunk() = default;
    explicit AudioChunk(std::vector<float> s) : samples(std::move(s)) {}

    // One sample per frame, since the chunk is mono.
    int64_t frameCount() const { return static_cast<int64_t>(samples.size()); }

    // Element-wise float comparison: NaN differs from itself, +0 equals -0.
    friend bool operator==(const AudioChunk&, const AudioChunk&) = default;
};

// The user-selectable capture sources, in the order the source picker lists them.
enum class AudioSource { system, microphone };

inline constexpr std::array<AudioSource, 2> allAudioSources{AudioSource::system,
                                                            AudioSource::microphone};

QString rawValue(AudioSource source);
// Accepts only the exact raw values; the caller chooses the fallback.
std::optional<AudioSource> audioSourceFromRawValue(QStringView raw);

enum class CaptureState { idle, running, paused };

QString rawValue(CaptureState state);
std::optional<CaptureState> captureStateFromRawValue(QStringView raw);

enum class CaptureHealth { healthy, reconnecting, failed };

// What a backend reports about itself. The only event is a stop that nobody
// asked for; its reason is diagnostic text that the controller does not read.
struct CaptureBackendEvent {
    enum class Kind { stopped };

    Kind kind = Kind::stopped;
    std::optional<std::string> reason;

    static CaptureBackendEvent stopped(std::optional<std::string> reason = std::nullopt) {
        return CaptureBackendEvent{Kind::stopped, std::move(reason)};
    }

    friend bool operator==(const CaptureBackendEvent&, const CaptureBackendEvent&) = default;
};

// Failures of the live backends. The device cases carry the sound server's
// status code of the call that failed.
class CaptureBackendError : public std::exception {
public:
    enum class Code {
        tapCreationFailed,
        tapFormatUnavailable,
        aggregateDeviceCreationFailed,
        ioProcCreationFailed,
        deviceStartFailed,
        noCaptureContent,
        unsupportedOSVersion,
    };

    CaptureBackendError(Code code, std::optional<int32_t> status = std::nullopt)
        : code_(code), status_(status) {}

    static CaptureBackendError tapCreationFailed(int32_t s) { return {Code::tapCreationFailed, s}; }
    static CaptureBackendError tapFormatUnavailable(int32_t s) {
        return {Code::tapFormatUnavailable, s};
    }
    static CaptureBackendError aggregateDeviceCreationFailed(int32_t s) {
        return {Code::aggregateDeviceCreationFailed, s};
    }
    static CaptureBackendError ioProcCreationFailed(int32_t s) {
        return {Code::ioProcCreationFailed, s};
    }
    static CaptureBackendError deviceStartFailed(int32_t s) { return {Code::deviceStartFailed, s}; }
    static CaptureBackendError noCaptureContent() { return {Code::noCaptureContent}; }
    static CaptureBackendError unsupportedOSVersion() { return {Code::unsupportedOSVersion}; }

    Code code() const { return code_; }
    // The status code for the five device cases, absent for the others.
    std::optional<int32_t> status() const { return status_; }
    // The case name, for diagnosis; not a user-facing message.
    const char* what() const noexcept override;

private:
    Code code_;
    std::optional<int32_t> status_;
};

// The controller refused an operation in its current state. `action` is one of
// "start", "pause", "resume", "stop".
class CaptureError : public std::exception {
public:
    enum class Code { invalidTransition };

    static CaptureError invalidTransition(CaptureState from, std::string action) {
        return CaptureError(from, std::move(action));
    }

    Code code() const { return Code::invalidTransition; }
    CaptureState from() const { return from_; }
    const std::string& action() const { return action_; }
    const char* what() const noexcept override { return "invalidTransition"; }

    friend bool operator==(const CaptureError& a, const CaptureError& b) {
        return a.from_ == b.from_ && a.action_ == b.action_;
    }

private:
    CaptureError(CaptureState from, std::string action) : from_(from), action_(std::move(action)) {}
    CaptureState from_;
    std::string action_;
};

} // namespace kr
