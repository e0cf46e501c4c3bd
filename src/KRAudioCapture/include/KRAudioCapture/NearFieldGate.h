#pragma once

#include <cstdint>
#include <vector>

namespace kr {

// Lets the speech of the person near the microphone through and turns room
// noise and quieter, further voices down. Works on 16 kHz mono samples in 10 ms
// frames (160 samples), tracking a noise floor and a near-talker reference level,
// and ramps a gain between 1 and rejectGain sample by sample. One gate serves one
// recording, in stream order.
//
// Bad numbers cannot switch it off: a sample that is not a finite number is
// silence to the gate (it comes out as 0, and is counted), and settings outside
// their range are clamped when the gate is made (ratios and the reject gain to
// 0...1, the noise margin to 1...100, durations to 0...1 hour; a setting that
// is not a number takes the session's value).
class NearFieldGate {
public:
    NearFieldGate(float noiseMargin, float nearFieldRatio, float closeRatio, double hangoverSeconds,
                  float rejectGain, double rampSeconds, double primeSeconds,
                  double recoverySeconds);

    // The recording session's settings.
    static NearFieldGate makeForSession() {
        return {3.f, 0.18f, 0.6f, 0.3, 0.02f, 0.005, 0.5, 2.5};
    }

    // Returns the samples with the gain applied; same length as the input.
    std::vector<float> process(std::vector<float> samples);

    float noiseFloor() const { return noiseFloor_; }
    float reference() const { return reference_; }
    bool isOpen() const { return isOpen_; }
    float currentGain() const { return currentGain_; }
    int64_t hangoverFrames() const { return hangoverFrames_; }
    int64_t recoveryFrames() const { return recoveryFrames_; }
    int64_t primeRemaining() const { return primeRemaining_; }
    int64_t rejectingFrames() const { return rejectingFrames_; }
    float gainStep() const { return gainStep_; }
    float noiseMargin() const { return noiseMargin_; }
    float nearFieldRatio() const { return nearFieldRatio_; }
    float closeRatio() const { return closeRatio_; }
    float rejectGain() const { return rejectGain_; }
    // Samples that were not finite numbers (NaN, ±infinity), taken as silence.
    int64_t nonFiniteSamples() const { return nonFiniteSamples_; }

private:
    bool decideGate(float level);

    float noiseMargin_;
    float nearFieldRatio_;
    float closeRatio_;
    int64_t hangoverFrames_;
    float rejectGain_;
    float gainStep_;
    int64_t recoveryFrames_;
    float noiseFloor_ = 0;
    float reference_ = 0;
    bool isOpen_ = false;
    int64_t hangoverRemaining_ = 0;
    float currentGain_ = 1.0f;
    bool started_ = false;
    int64_t primeRemaining_;
    int64_t rejectingFrames_ = 0;
    int64_t nonFiniteSamples_ = 0;
    static constexpr float floorLeak = 1.0008f;
    static constexpr float referenceRise = 0.5f;
    static constexpr float referenceFall = 0.0012f;
    static constexpr float referenceRecover = 0.02f;
};

} // namespace kr
