/*
 * Turns audio samples into log-mel features for a run of frames. logMel cuts the frames,
 * multiplies them by the windowed DFT matrix, adds the squares of both parts into power,
 * multiplies that by the mel filter matrix, then takes logs and rescales. Both matrices are built
 * on first use and kept for later calls. The intermediate buffers hold one row per frame, but the
 * returned vector holds one row per mel bin.
 */
#include "../kernels/KernelSet.h"
#include "../model/Linear.h"
#include "KRNeural/ScratchPool.h"
#include "KRNeural/ThreadPool.h"
#include "KRNeural/WhisperModel.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace kr::neural::whisper_audio {

namespace {

// Slaney's mel scale: linear below 1 kHz, logarithmic above.
double hzToMel(double hz) {
    constexpr double fSp = 200.0 / 3.0;
    constexpr double minLogHz = 1000.0;
    constexpr double minLogMel = minLogHz / fSp;
    const double logStep = std::log(6.4) / 27.0;
    // 1000 Hz lands on 1000 / (200 / 3) = 15 mel, and 27 logarithmic steps further 6400 Hz lands
    // on 42.
    return hz >= minLogHz ? minLogMel + std::log(hz / minLogHz) / logStep : hz / fSp;
}

// Inverse of hzToMel. The constants in both must change together, or melFilters would misplace its
// points.
double melToHz(double mel) {
    constexpr double fSp = 200.0 / 3.0;
    constexpr double minLogHz = 1000.0;
    constexpr double minLogMel = minLogHz / fSp;
    const double logStep = std::log(6.4) / 27.0;
    return mel >= minLogMel ? minLogHz * std::exp(logStep * (mel - minLogMel)) : fSp * mel;
}

// The Hann-windowed real DFT as one linear layer: rows 0..200 give the cosine
// parts, rows 201..401 the sine parts, so a window of frames is one matrix product.
const Linear& dftLayer() {
    static const Linear layer = [] {
        Linear l;
        l.out = 2 * fftBins;
        l.in = fftSize;
        l.dense.resize(static_cast<std::size_t>(l.out) * l.in);
        for (int k = 0; k < fftBins; ++k)
            for (int n = 0; n < fftSize; ++n) {
                const double window = 0.5 - 0.5 * std::cos(2.0 * M_PI * n / fftSize);
                // k * n is reduced modulo fftSize first: whole turns leave cosine and sine
                // unchanged, and a small argument keeps precision.
                const double angle = 2.0 * M_PI * ((static_cast<long>(k) * n) % fftSize) / fftSize;
                l.dense[static_cast<std::size_t>(k) * fftSize + n] =
                    static_cast<float>(window * std::cos(angle));
                l.dense[static_cast<std::size_t>(k + fftBins) * fftSize + n] =
                    static_cast<float>(-window * std::sin(angle));
            }
        return l;
    }();
    return layer;
}

const Linear& melLayer(int melBins) {
    static std::mutex mutex;
    static Linear layers[2];
    std::lock_guard lock(mutex);
    // 128 bins have a slot of their own. A slot whose out already equals melBins is reused as it
    // is, and the lock keeps two threads from filling it at once.
    Linear& l = layers[melBins == 128 ? 1 : 0];
    if (l.out != melBins) {
        l.out = melBins;
        l.in = fftBins;
        l.dense = melFilters(melBins);
    }
    return l;
}

} // namespace

std::vector<float> melFilters(int melBins) {
    const double low = hzToMel(0.0);
    const double high = hzToMel(sampleRate / 2.0);
    // Filter m starts at point m, peaks at m + 1 and ends at m + 2, so melBins filters need two
    // extra points. Even spacing in mel makes the filters widen in Hz above 1 kHz.
    std::vector<double> points(static_cast<std::size_t>(melBins) + 2);
    for (std::size_t i = 0; i < points.size(); ++i)
        points[i] = melToHz(low + (high - low) * static_cast<double>(i) / (melBins + 1));
    std::vector<float> filters(static_cast<std::size_t>(melBins) * fftBins);
    for (int m = 0; m < melBins; ++m) {
        const double lower = points[m];
        const double centre = points[m + 1];
        const double upper = points[m + 2];
        // A triangle of width w and height 2 / w has area 1, so a wide filter does not give more
        // merely by being wide.
        const double norm = 2.0 / (upper - lower);
        for (int k = 0; k < fftBins; ++k) {
            const double f = static_cast<double>(k) * sampleRate / fftSize;
            const double rising = (f - lower) / (centre - lower);
            const double falling = (upper - f) / (upper - centre);
            // Outside lower to upper one of the two slopes is negative, and the max turns it into
            // 0.
            filters[static_cast<std::size_t>(m) * fftBins + k] =
                static_cast<float>(std::max(0.0, std::min(rising, falling)) * norm);
        }
    }
    return filters;
}

// first is the sample index on which frame 0 is centred.
std::vector<float> logMel(const float* samples, std::size_t count, std::size_t first,
                          int frameCount, int melBins, ThreadPool& pool) {
    // The front end belongs to no model: it runs the kernels chosen for the
    // process.
    const kernels::KernelSet& ks = kernels::chosenKernels();
    const std::size_t frames = static_cast<std::size_t>(frameCount);
    auto framed = ScratchPool::shared().acquire(frames * fftSize);
    // Frames are centred on their hop: the audio is reflected at its start
    // and continues as silence past its end.
    pool.parallelFor(frames, 64, [&](std::size_t b, std::size_t e) {
        for (std::size_t t = b; t < e; ++t) {
            float* row = framed.data() + t * fftSize;
            const long start = static_cast<long>(first + t * hopLength) - fftSize / 2;
            for (int n = 0; n < fftSize; ++n) {
                long g = start + n;
                // Index -3 reads sample 3, so sample 0 is not repeated. A reflected index at or
                // past count still yields silence.
                if (g < 0)
                    g = -g;
                row[n] = static_cast<std::size_t>(g) < count ? samples[g] : 0.0f;
            }
        }
    });
    auto spectrum = ScratchPool::shared().acquire(frames * 2 * fftBins);
    applyLinear(ks, dftLayer(), framed.data(), frameCount, spectrum.data(), pool);
    auto power = ScratchPool::shared().acquire(frames * fftBins);
    for (std::size_t t = 0; t < frames; ++t) {
        // Each row holds fftBins cosine parts, then fftBins sine parts. Squaring makes the sign of
        // the sine irrelevant.
        const float* s = spectrum.data() + t * 2 * fftBins;
        float* p = power.data() + t * fftBins;
        for (int k = 0; k < fftBins; ++k)
            p[k] = s[k] * s[k] + s[k + fftBins] * s[k + fftBins];
    }
    auto mel = ScratchPool::shared().acquire(frames * melBins);
    applyLinear(ks, melLayer(melBins), power.data(), frameCount, mel.data(), pool);

    std::vector<float> out(frames * melBins);
    float top = -INFINITY;
    for (std::size_t t = 0; t < frames; ++t)
        for (int m = 0; m < melBins; ++m) {
            // The floor keeps log10 finite for silence, at -10.
            const float v = std::log10(std::max(mel.data()[t * melBins + m], 1e-10f));
            out[static_cast<std::size_t>(m) * frames + t] = v;
            top = std::max(top, v);
        }
    // Needs the maximum over all frames, hence a second pass. With top = 0, anything below -8 is
    // raised to -8 and becomes -1, while top itself becomes 1.
    for (float& v : out)
        v = (std::max(v, top - 8.0f) + 4.0f) / 4.0f;
    return out;
}

} // namespace kr::neural::whisper_audio
