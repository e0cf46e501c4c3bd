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
// exp(x) for x <= 0, four at a time in plain vector arithmetic: the encoder's
// softmax takes 2.25 million of them per head and layer, and the library call
// was a quarter of the encoder's time. Relative error ~2e-7.
using F4 = float __attribute__((vector_size(16)));
using I4 = std::int32_t __attribute__((vector_size(16)));
using F8 = float __attribute__((vector_size(32)));
// The eight-lane helpers pass vectors by value between functions of this file
// only, all inlined into the AVX2 entry points: no ABI is crossed. (GCC
// reports it at the end of the file, so it stays off to the end.)
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif
using I8 = std::int32_t __attribute__((vector_size(32)));

template <typename V, typename I>
inline V expNonPositive(const V& in) {
    const V x = in < -87.0f ? V{} - 87.0f : in;
    const V t = x * 1.44269504f - 0.5f;
    const I n = __builtin_convertvector(t, I); // truncation rounds: x <= 0
    const V k = __builtin_convertvector(n, V);
    const V r = x - k * 0.693359375f + k * 2.12194440e-4f;
    V p = r * 1.9875691500e-4f + 1.3981999507e-3f;
    p = p * r + 8.3334519073e-3f;
    p = p * r + 4.1665795894e-2f;
    p = p * r + 1.6666665459e-1f;
    p = p * r + 5.0000001201e-1f;
    p = p * r * r + r + 1.0f;
    const I bits = (n + 127) << 23;
    V scale;
    std::memcpy(&scale, &bits, sizeof scale);
    return p * scale;
}

template <typename V>
inline float lanesMax(const V& v) {
    float m = v[0];
    for (std::size_t i = 1; i < sizeof(V) / sizeof(float); ++i)
        m = std::max(m, v[i]);
    return m;
}

template <typename V>
inline float lanesSum(const V& v) {
    float s = 0;
    for (std::size_t i = 0; i < sizeof(V) / sizeof(float); ++i)
        s += v[i];
    return s;
}

// In place: row[j] = exp(row[j] - max); returns 1 / sum.
template <typename V, typename I>
inline float softmaxRow(float* row, int length) {
    constexpr int lanes = sizeof(V) / sizeof(float);
    V m4 = V{} + row[0];
    int i = 0;
    for (; i + lanes <= length; i += lanes) {
        V x;
        std::memcpy(&x, row + i, sizeof x);
        m4 = x > m4 ? x : m4;
    }
    float m = lanesMax(m4);
    for (; i < length; ++i)
        m = std::max(m, row[i]);
    V sum4 = {};
    int j = 0;
    for (; j + lanes <= length; j += lanes) {
        V x;
        std::memcpy(&x, row + j, sizeof x);
        x = expNonPositive<V, I>(x - m);
        std::memcpy(row + j, &x, sizeof x);
        sum4 += x;
    }
    float sum = lanesSum(sum4);
    for (; j < length; ++j) {
        F4 x = {row[j] - m, 0, 0, 0};
        row[j] = expNonPositive<F4, I4>(x)[0];
        sum += row[j];
    }
    return 1.0f / sum;
}

// 0.5 x (1 + erf(x / sqrt 2)) through erfc(|x| / sqrt 2) = poly(t) exp(-x^2 / 2)
// (absolute error below 1.5e-7): the library erf was called once per element
// of every MLP activation, several percent of the encoder.
template <typename V, typename I>
inline V geluVector(const V& x) {
    const V a = (x < 0.0f ? -x : x) * 0.70710678118654752f;
    const V t = 1.0f / (a * 0.3275911f + 1.0f);
    V p = t * 1.061405429f - 1.453152027f;
    p = p * t + 1.421413741f;
    p = p * t - 0.284496736f;
    p = p * t + 0.254829592f;
    const V erfc = p * t * expNonPositive<V, I>(-(a * a));
    return 0.5f * x * (x < 0.0f ? erfc : 2.0f - erfc);
}

template <typename V, typename I>
inline void geluRange(float* x, std::size_t b, std::size_t e) {
    constexpr std::size_t lanes = sizeof(V) / sizeof(float);
    std::size_t i = b;
    for (; i + lanes <= e; i += lanes) {
        V v;
        std::memcpy(&v, x + i, sizeof v);
        v = geluVector<V, I>(v);
        std::memcpy(x + i, &v, sizeof v);
    }
    for (; i < e; ++i) {
        const F4 v = {x[i], 0, 0, 0};
        x[i] = geluVector<F4, I4>(v)[0];
    }
}

// The library builds for baseline x86-64; eight lanes where the CPU has them
// halve the exp-bound softmax and GELU passes.
__attribute__((target("avx2,fma"))) float softmaxAvx2(float* row, int length) {
    return softmaxRow<F8, I8>(row, length);
}
float softmaxBaseline(float* row, int length) {
    return softmaxRow<F4, I4>(row, length);
}
__attribute__((target("avx2,fma"))) void geluAvx2(float* x, std::size_t b, std::size_t e) {
    geluRange<F8, I8>(x, b, e);
}
void geluBaseline(float* x, std::size_t b, std::size_t e) {
    geluRange<F4, I4>(x, b, e);
}

bool hasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    return has;
}
} // namespace

float softmaxUnnormalised(float* row, int length) {
    return hasAvx2() ? softmaxAvx2(row, length) : softmaxBaseline(row, length);
}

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
        if (hasAvx2())
            geluAvx2(x, b, e);
        else
            geluBaseline(x, b, e);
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
    // 64 rows of 1500 scores (384 KB) stay in a core's L2 between the softmax
    // and the product with V; 128 rows did not.
    constexpr int block = 64;
    const int blocks = (rows + block - 1) / block;
    const auto softmax = hasAvx2() ? softmaxAvx2 : softmaxBaseline;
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
                float inverse[block];
                for (int r = 0; r < n; ++r)
                    inverse[r] = softmax(s + static_cast<std::size_t>(r) * length, length);
                // Normalised after the product: head-width rows, not key-length rows.
                float* o = out + rowOff + off;
                cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasNoTrans, n, headDim, length, 1.0f, s,
                            length, v + off, stride, 0.0f, o, stride);
                for (int r = 0; r < n; ++r)
                    for (int i = 0; i < headDim; ++i)
                        o[static_cast<std::size_t>(r) * stride + i] *= inverse[r];
            }
        });
}

} // namespace kr::neural::whisper_ops
