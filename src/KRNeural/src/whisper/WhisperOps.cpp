#include "WhisperOps.h"

#include "../kernels/KernelSet.h"
#include "../model/Ops.h"
#include "KRNeural/ScratchPool.h"
#include "KRNeural/ThreadPool.h"

#include <algorithm>
#include <cblas.h>
#include <cmath>
#include <cstring>

namespace kr::neural::whisper_ops {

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

void gelu(const kernels::KernelSet& ks, float* x, std::size_t n, ThreadPool& pool) {
    pool.parallelFor(n, 16384, [&](std::size_t b, std::size_t e) { ks.gelu(x + b, e - b); });
}

namespace {
// Gathers the three taps of every channel for each output step, so that the
// convolution becomes one linear layer over outLength rows. `at(c, t)` reads
// channel c at time t; positions outside [0, length) are the zero padding.
template <typename At>
void convolve(const kernels::KernelSet& ks, const Linear& layer, At at, int channels, int length,
              int stride, float* out, ThreadPool& pool) {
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
    applyLinear(ks, layer, col, outLength, out, pool);
}
} // namespace

void conv1d3(const kernels::KernelSet& ks, const Linear& layer, const float* in, int channels,
             int length, int stride, float* out, ThreadPool& pool) {
    convolve(
        ks, layer, [&](int c, int t) { return in[static_cast<std::size_t>(c) * length + t]; },
        channels, length, stride, out, pool);
}

void conv1d3TimeMajor(const kernels::KernelSet& ks, const Linear& layer, const float* in,
                      int channels, int length, int stride, float* out, ThreadPool& pool) {
    convolve(
        ks, layer, [&](int c, int t) { return in[static_cast<std::size_t>(t) * channels + c]; },
        channels, length, stride, out, pool);
}

namespace {
// Without AVX2 the library's sgemm, which has kernels for whatever CPU it
// finds, is far faster than portable code: per head and block of query rows,
// scores, softmax, then the product with V.
void blasAttention(const kernels::KernelSet& ks, const float* q, const float* k, const float* v,
                   int rows, int length, int heads, int headDim, float* out, ThreadPool& pool) {
    const int stride = heads * headDim;
    const float scale = 1.0f / std::sqrt(static_cast<float>(headDim));
    // One task per head and block of query rows, each with single-threaded
    // sgemm calls: the pool, not the BLAS library, spreads the work.
    // 64 rows of 1500 scores (384 KB) stay in a core's L2 between the softmax
    // and the product with V; 128 rows did not.
    constexpr int block = 64;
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
                float inverse[block];
                for (int r = 0; r < n; ++r)
                    inverse[r] =
                        ks.softmaxUnnormalised(s + static_cast<std::size_t>(r) * length, length);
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
} // namespace

void fullAttention(const kernels::KernelSet& ks, const float* q, const float* k, const float* v,
                   int rows, int length, int heads, int headDim, float* out, ThreadPool& pool) {
    if (rows <= 0 || heads <= 0 || headDim <= 0)
        return;
    const std::size_t stride = static_cast<std::size_t>(heads) * headDim;
    if (length <= 0) {
        // No keys to attend to: nothing is taken from them.
        std::fill(out, out + static_cast<std::size_t>(rows) * stride, 0.0f);
        return;
    }
    if (!ks.attendGroup) {
        blasAttention(ks, q, k, v, rows, length, heads, headDim, out, pool);
        return;
    }
    const AttentionSource keys{k, static_cast<std::size_t>(headDim), stride};
    const AttentionSource values{v, static_cast<std::size_t>(headDim), stride};
    groupAttention(ks, q, rows, heads, keys, values, length, heads, headDim, -1, out, pool);
}

} // namespace kr::neural::whisper_ops
