#pragma once

#include <memory>
#include <vector>

namespace webrtc {
class AudioProcessing;
}

namespace kr::pulse {

// Voice isolation for the microphone: high-pass filter, noise suppression and
// automatic gain, run on 10 ms frames of 16 kHz mono float. No echo
// cancellation: nothing here knows what the computer plays.
class VoiceProcessor {
public:
    // Absent when the processing library refuses the configuration.
    static std::unique_ptr<VoiceProcessor> create();
    ~VoiceProcessor();

    // Appends `count` samples and returns the processed ones of every whole 10 ms
    // frame now available; the rest waits for the next call.
    std::vector<float> process(const float* samples, size_t count);

private:
    VoiceProcessor() = default;
    std::unique_ptr<webrtc::AudioProcessing> apm_;
    std::vector<float> pending_;
};

} // namespace kr::pulse
