/*
 * Lets loud, near sound through and turns down quieter sound, in frames of 160 samples. For each
 * frame process() measures the RMS level, updates a noise floor and a reference level, asks
 * decideGate() whether to open, and moves the gain sample by sample toward 1 or the reject gain.
 * Trackers, counters and gain carry over between calls, so one object has to be fed the blocks of
 * one recording in order.
 */
#include "KRAudioCapture/NearFieldGate.h"

#include <KRCore/ProcessingRate.h>
#include <algorithm>
#include <cmath>

namespace kr {

namespace {
constexpr int64_t frameSamples = 160;

constexpr double longestSeconds = 3600;

// A setting within [low, high]; one that is not a number is `fallback`.
float clamped(float value, float low, float high, float fallback) {
    return std::isnan(value) ? fallback : std::clamp(value, low, high);
}
double seconds(double value) {
    // The upper bound also catches infinity, which keeps the integer conversion in framesOf()
    // within range.
    return std::isnan(value) ? 0 : std::clamp(value, 0.0, longestSeconds);
}

int64_t framesOf(double s) {
    return int64_t(seconds(s) * processingSampleRate / double(frameSamples));
}
} // namespace

// Settings out of range are pulled into it, not refused. Hangover and recovery last at least one
// frame, while priming may be zero. A ramp of 0 seconds gives a step of 1, so the gain then jumps
// within one sample.
NearFieldGate::NearFieldGate(float noiseMargin, float nearFieldRatio, float closeRatio,
                             double hangoverSeconds, float rejectGain, double rampSeconds,
                             double primeSeconds, double recoverySeconds)
    : noiseMargin_(clamped(noiseMargin, 1.f, 100.f, 3.f)),
      nearFieldRatio_(clamped(nearFieldRatio, 0.f, 1.f, 0.18f)),
      closeRatio_(clamped(closeRatio, 0.f, 1.f, 0.6f)),
      hangoverFrames_(std::max<int64_t>(framesOf(hangoverSeconds), 1)),
      rejectGain_(clamped(rejectGain, 0.f, 1.f, 0.02f)),
      gainStep_(float(1.0 / std::max(seconds(rampSeconds) * processingSampleRate, 1.0))),
      recoveryFrames_(std::max<int64_t>(framesOf(recoverySeconds), 1)),
      primeRemaining_(framesOf(primeSeconds)) {}

std::vector<float> NearFieldGate::process(std::vector<float> samples) {
    const size_t total = samples.size();
    for (size_t start = 0; start < total; start += frameSamples) {
        const size_t n = std::min<size_t>(frameSamples, total - start);
        float* frame = samples.data() + start;

        float sum = 0.f;
        for (size_t i = 0; i < n; ++i) {
            // NaN or infinity would stay in the trackers for the rest of the
            // recording; the gate hears silence there, and passes silence on.
            if (!std::isfinite(frame[i])) {
                frame[i] = 0.f;
                ++nonFiniteSamples_;
            }
            sum += frame[i] * frame[i];
        }
        const float level = std::sqrt(sum / float(n));

        if (!started_) {
            started_ = true;
            noiseFloor_ = level;
            reference_ = level;
        } else {
            if (noiseFloor_ == 0.f && level > 0.f) {
                // A floor of zero (digital silence, common at the start of a Linux
                // capture) cannot rise by a factor: it starts again from the first
                // frame with sound, as at the start of the gate's life.
                noiseFloor_ = level;
            } else {
                const float risen = noiseFloor_ * floorLeak;
                // The floor drops to a quieter level at once, but rises by no more than the factor
                // floorLeak in a frame.
                noiseFloor_ = risen < level ? risen : level;
            }
            float k;
            if (reference_ < level)
                k = referenceRise;
            else
                k = rejectingFrames_ < recoveryFrames_ ? referenceFall : referenceRecover;
            reference_ += (level - reference_) * k;
        }

        const float target = decideGate(level) ? 1.0f : rejectGain_;
        for (size_t i = 0; i < n; ++i) {
            if (target > currentGain_)
                currentGain_ = std::min(currentGain_ + gainStep_, target);
            else if (target < currentGain_)
                currentGain_ = std::max(currentGain_ - gainStep_, target);
            frame[i] *= currentGain_;
        }
    }
    return samples;
}

bool NearFieldGate::decideGate(float level) {
    if (primeRemaining_ >= 1) {
        --primeRemaining_;
        isOpen_ = true;
        hangoverRemaining_ = hangoverFrames_;
        return true;
    }
    const float g = noiseFloor_ * noiseMargin_;
    const float nGate = reference_ * nearFieldRatio_;
    // The higher threshold wins. With a floor of 0.01, margin 3, reference 0.5 and ratio 0.18, the
    // two are 0.03 and 0.09: the gate opens above 0.09 and, with a close ratio of 0.6, holds from
    // 0.054 up. A level of 0.05 at a closed gate counts as rejected.
    const float T = g <= nGate ? nGate : g;
    if (isOpen_) {
        rejectingFrames_ = 0;
        if (level >= T * closeRatio_) {
            hangoverRemaining_ = hangoverFrames_;
            return true;
        }
        // With a hangover of 3, two quiet frames in a row still pass and the third closes the
        // gate.
        --hangoverRemaining_;
        if (hangoverRemaining_ > 0)
            return true;
        isOpen_ = false;
        return false;
    }
    if (level > g)
        ++rejectingFrames_;
    if (level > T) {
        isOpen_ = true;
        hangoverRemaining_ = hangoverFrames_;
        return true;
    }
    return false;
}

} // namespace kr
