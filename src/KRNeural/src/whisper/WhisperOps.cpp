#include "WhisperOps.h"

#include "KRNeural/ScratchPool.h"
#include "KRNeural/ThreadPool.h"

#include <algorithm>
#include <cblas.h>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace kr::neural::whisper_ops {

namespace {
// exp(x) for x <= 0 in plain arithmetic that the compiler vectorises: the
// encoder's softmax takes 2.25 million of them per head and layer, and the
// library call is a quarter of the encoder's time. Relative error ~2e-7.
inline float expNonPositive(float x) {
    x = std::max(x, -87.0f);
    const int n = static_cast<int>(x * 1.44269504f - 0.5f); // rounds: x <= 0
    const float k = static_cast<float>(n);
    const float r = x - k * 0.693359375f + k * 2.12194440e-4f;
    float p = 1.9875691500e-4f;
    p = p * r + 1.3981999507e-3f;
    p = p * r + 8.3334519073e-3f;
    p = p * r + 4.1665795894e-2f;
    p = p * r + 1.6666665459e-1f;
    p = p * r + 5.0000001201e-1f;
    p = p * r * r + r + 1.0f;
    const std::uint32_t bits = static_cast<std::uint32_t>(n + 127) << 23;
    float scale;
    std::memcpy(&scale, &bits, sizeof scale);
    return p * scale;
}
} // namespace

void layerNorm(const float* x, const float* weight, const float* bias, int rows, int size,
               float eps, float* y, ThreadPool& pool) {
    pool.parallelFor(static_cast<std::size_t>(rows), 16, [&](std::size_t b, std::size_t e) {
        for (std::size_t r = b; r < e; ++r) {
            const float* xr = x + r * size;
            float* yr = y + r * size;
            double mean = 0;
            for (int i = 0; i < size; ++i)
                mean += xr[i];
            mean /= size;
            double var = 0;
            for (int i = 0; i < size; ++i) {
                const double d = xr[i] - mean;
                var += d * d;
            }
            var /= size;
            const float inv = static_cast<float>(1.0 / std::sqrt(var + eps));
            const float m = static_cast<float>(mean);
            for (int i = 0; i < size; ++i)
                yr[i] = (xr[i] - m) * inv * weight[i] + bias[i];
        }
    });
}

void gelu(float* x, std::size_t n, ThreadPool& pool) {
    pool.parallelFor(n, 16384, [&](std::size_t b, std::size_t e) {
        for (std::size_t i = b; i < e; ++i)
            x[i] = 0.5f * x[i] * (1.0f + std::erf(x[i] * 0.70710678118654752f));
    });
}

namespace {
// Gathers the three taps of every channel for each output step, so that the
// convolution becomes one linear layer over outLength rows. `at(c, t)` reads
// channel c at time t; positions outside [0, length) are the zero padding.
template <typename At>
void convolve(const Linear& layer, At at, int channels, int length, int stride, float* out,
              ThreadPool& pool) {
    const int outLength = length / stride;
    const std::size_t cols = static_cast<std::size_t>(channels) * 3;
    auto columns = ScratchPool::shared().acquire(cols * outLength);
    float* col = columns.data();
    pool.parallelFor(static_cast<std::size_t>(outLength), 32, [&](std::size_t b, std::size_t e) {
        for (std::size_t o = b; o < e; ++o) {
            float* row = col + o * cols;
            const int centre = static_cast<int>(o) * stride;
            for (int c = 0; c < channels; ++c)
                for (int k = 0; k < 3; ++k) {
                    const int t = centre + k - 1;
                    row[c * 3 + k] = (t < 0 || t >= length) ? 0.0f : at(c, t);
                }
        }
    });
    applyLinear(layer, col, outLength, out, pool);
}
} // namespace

void conv1d3(const Linear& layer, const float* in, int channels, int length, int stride, float* out,
             ThreadPool& pool) {
    convolve(
        layer, [&](int c, int t) { return in[static_cast<std::size_t>(c) * length + t]; }, channels,
        length, stride, out, pool);
}

void conv1d3TimeMajor(const Linear& layer, const float* in, int channels, int length, int stride,
                      float* out, ThreadPool& pool) {
    convolve(
        layer, [&](int c, int t) { return in[static_cast<std::size_t>(t) * channels + c]; },
        channels, length, stride, out, pool);
}

void fullAttention(const float* q, const float* k, const float* v, int rows, int length, int heads,
                   int headDim, float* out, ThreadPool& pool) {
    const int stride = heads * headDim;
    const float scale = 1.0f / std::sqrt(static_cast<float>(headDim));
    // One task per head and block of query rows, each with single-threaded
    // sgemm calls: the pool, not the BLAS library, spreads the work.
    constexpr int block = 128;
    const int blocks = (rows + block - 1) / block;
    pool.parallelFor(
        static_cast<std::size_t>(heads) * blocks, 1, [&](std::size_t b, std::size_t e) {
            auto scores = ScratchPool::shared().acquire(static_cast<std::size_t>(block) * length);
            float* s = scores.data();
            for (std::size_t task = b; task < e; ++task) {
                const int h = static_cast<int>(task / blocks);
                const int r0 = static_cast<int>(task % blocks) * block;
                const int n = std::min(block, rows - r0);
                const std::size_t off = static_cast<std::size_t>(h) * headDim;
                const std::size_t rowOff = static_cast<std::size_t>(r0) * stride;
                cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasTrans, n, length, headDim, scale,
                            q + rowOff + off, stride, k + off, stride, 0.0f, s, length);
                for (int r = 0; r < n; ++r) {
                    float* sr = s + static_cast<std::size_t>(r) * length;
                    const float m = *std::max_element(sr, sr + length);
                    float sum = 0;
                    for (int j = 0; j < length; ++j) {
                        sr[j] = std::exp(sr[j] - m);
                        sum += sr[j];
                    }
                    const float inv = 1.0f / sum;
                    for (int j = 0; j < length; ++j)
                        sr[j] *= inv;
                }
                cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasNoTrans, n, headDim, length, 1.0f, s,
                            length, v + off, stride, 0.0f, out + rowOff + off, stride);
            }
        });
}

} // namespace kr::neural::whisper_ops
