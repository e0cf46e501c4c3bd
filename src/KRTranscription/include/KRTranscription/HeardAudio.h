#pragma once

#include "KRCore/ProcessingRate.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kr::transcription {

// The voice test shared by HeardAudio and SilenceRun: 20 ms blocks (320 frames
// at 16 kHz, the last one possibly shorter) whose RMS is at least 0.01.
// Non-finite samples (NaN, +-Inf) are silence: they add nothing to a block.
namespace Voice {
inline constexpr std::int64_t blockFrames = processingSampleRate / 50;
inline constexpr float threshold = 0.01f;
// Single-precision sum of squares of the finite samples of a run.
float sumOfSquares(std::span<const float> samples);
bool isVoicedBlock(std::span<const float> block);
} // namespace Voice

// The voiced parts of a window with short margins around them, so that the
// recognizer never sees long silences and recognized times can be mapped back.
struct HeardAudio {
    struct Piece {
        std::int64_t lower = 0; // frame index into the input, inclusive
        std::int64_t upper = 0; // exclusive
        std::int64_t length() const { return upper - lower; }
        friend bool operator==(const Piece&, const Piece&) = default;
    };

    std::vector<float> samples; // the pieces' samples joined in order
    std::vector<Piece> pieces;  // ascending, disjoint, none empty

    // None when the input holds no voiced block.
    static std::optional<HeardAudio> of(std::span<const float> samples);
};

// How long the audio has been silent without a break.
struct SilenceRun {
    double seconds = 0;

    // Feeds the next chunk of the stream; gives the new length of the run.
    double note(std::span<const float> chunk);
    void reset() { seconds = 0; }
};

} // namespace kr::transcription
