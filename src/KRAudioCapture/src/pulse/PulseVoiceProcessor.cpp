/*
 * Cuts incoming audio of any length into 10 ms frames and runs each through WebRTC's audio
 * processing. Samples short of a whole frame stay in a buffer between calls, so the output of one
 * call can be shorter or longer than its input, or empty. One instance therefore serves one
 * continuous stream.
 */
#include "PulseVoiceProcessor.h"

#include "PulseConnection.h"

#include <webrtc/modules/audio_processing/include/audio_processing.h>

namespace kr::pulse {

namespace {
constexpr size_t kFrame = kSampleRate / 100; // the library works on 10 ms frames
}

std::unique_ptr<VoiceProcessor> VoiceProcessor::create() {
    std::unique_ptr<VoiceProcessor> vp(new VoiceProcessor());
    vp->apm_.reset(webrtc::AudioProcessing::Create());
    if (!vp->apm_)
        return nullptr;
    auto* apm = vp->apm_.get();
    // Input and output of the captured signal, then of the reverse (playback) signal, all in the
    // same mono format.
    const webrtc::ProcessingConfig config = {
        {webrtc::StreamConfig(kSampleRate, 1), webrtc::StreamConfig(kSampleRate, 1),
         webrtc::StreamConfig(kSampleRate, 1), webrtc::StreamConfig(kSampleRate, 1)}};
    // The chain stops at the first refusal, and the half-configured processor is discarded with
    // `vp`.
    if (apm->Initialize(config) != webrtc::AudioProcessing::kNoError ||
        apm->high_pass_filter()->Enable(true) != webrtc::AudioProcessing::kNoError ||
        apm->noise_suppression()->set_level(webrtc::NoiseSuppression::kHigh) !=
            webrtc::AudioProcessing::kNoError ||
        apm->noise_suppression()->Enable(true) != webrtc::AudioProcessing::kNoError ||
        apm->gain_control()->set_mode(webrtc::GainControl::kAdaptiveDigital) !=
            webrtc::AudioProcessing::kNoError ||
        apm->gain_control()->Enable(true) != webrtc::AudioProcessing::kNoError)
        return nullptr;
    vp->pending_.reserve(kFrame * 16);
    return vp;
}

VoiceProcessor::~VoiceProcessor() = default;

std::vector<float> VoiceProcessor::process(const float* samples, size_t count) {
    pending_.insert(pending_.end(), samples, samples + count);
    // Rounds down to whole frames of 160 samples: 130 held plus 200 new make 330, so 320 are
    // processed and 10 wait.
    const size_t whole = pending_.size() / kFrame * kFrame;
    std::vector<float> out(whole);
    const webrtc::StreamConfig mono(kSampleRate, 1);
    for (size_t at = 0; at < whole; at += kFrame) {
        const float* in = pending_.data() + at;
        float* dest = out.data() + at;
        // The library works on a copy of the frame; a frame it cannot process
        // passes unchanged rather than leaving a gap in the recording.
        if (apm_->ProcessStream(&in, mono, mono, &dest) != webrtc::AudioProcessing::kNoError)
            std::copy(in, in + kFrame, dest);
    }
    // Only after the loop, since `in` points into this buffer. Fewer than 160 samples remain.
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(whole));
    return out;
}

} // namespace kr::pulse
