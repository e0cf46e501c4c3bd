#include "KRTranscription/HeardAudio.h"

#include "KRCore/ProcessingRate.h"

#include <algorithm>
#include <cmath>

namespace kr::transcription {

namespace {
constexpr std::int64_t leadFrames = processingSampleRate / 2;   // before the first voice
constexpr std::int64_t trailFrames = processingSampleRate / 2;  // after the last voice
constexpr std::int64_t maxKeptPause = 2 * processingSampleRate; // pauses that stay in a piece
constexpr std::int64_t cutMargin = processingSampleRate / 20;   // kept around a cut-out pause
} // namespace

float Voice::sumOfSquares(std::span<const float> samples) {
    float sum = 0;
    // NaN or infinity is no sound a microphone makes; a single one would make
    // the whole block loud (or its level undefined).
    for (float s : samples)
        if (std::isfinite(s))
            sum += s * s;
    return sum;
}

bool Voice::isVoicedBlock(std::span<const float> block) {
    if (block.empty())
        return false;
    const float rms = std::sqrt(sumOfSquares(block) / static_cast<float>(block.size()));
    return rms >= threshold;
}

std::optional<HeardAudio> HeardAudio::of(std::span<const float> samples) {
    const auto count = static_cast<std::int64_t>(samples.size());
    std::vector<Piece> runs;
    for (std::int64_t b = 0; b < count; b += Voice::blockFrames) {
        const std::int64_t len = std::min(Voice::blockFrames, count - b);
        if (!Voice::isVoicedBlock(
                samples.subspan(static_cast<size_t>(b), static_cast<size_t>(len))))
            continue;
        if (!runs.empty() && runs.back().upper == b)
            runs.back().upper = b + len;
        else
            runs.push_back({b, b + len});
    }
    if (runs.empty())
        return std::nullopt;

    HeardAudio heard;
    Piece building{std::max<std::int64_t>(0, runs.front().lower - leadFrames), runs.front().upper};
    for (size_t i = 1; i < runs.size(); ++i) {
        const Piece& run = runs[i];
        if (run.lower - building.upper > maxKeptPause) {
            building.upper += cutMargin;
            heard.pieces.push_back(building);
            building = {run.lower - cutMargin, run.upper};
        } else {
            building.upper = run.upper;
        }
    }
    building.upper = std::min(count, building.upper + trailFrames);
    heard.pieces.push_back(building);

    size_t total = 0;
    for (const Piece& p : heard.pieces)
        total += static_cast<size_t>(p.length());
    heard.samples.reserve(total);
    for (const Piece& p : heard.pieces)
        heard.samples.insert(heard.samples.end(), samples.begin() + p.lower,
                             samples.begin() + p.upper);
    return heard;
}

double SilenceRun::note(std::span<const float> chunk) {
    const auto count = static_cast<std::int64_t>(chunk.size());
    for (std::int64_t b = 0; b < count; b += Voice::blockFrames) {
        const std::int64_t len = std::min(Voice::blockFrames, count - b);
        if (Voice::isVoicedBlock(chunk.subspan(static_cast<size_t>(b), static_cast<size_t>(len)))) {
            seconds = 0;
            return seconds;
        }
    }
    seconds += static_cast<double>(chunk.size()) / processingSampleRate;
    return seconds;
}

} // namespace kr::transcription
