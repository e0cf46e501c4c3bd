#include "WhisperOps.h"

#include "../kernels/Kernels.h"
#include "KRNeural/ScratchPool.h"
#include "KRNeural/ThreadPool.h"

#include <algorithm>
#include <cblas.h>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <immintrin.h>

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
} // namespace

float softmaxUnnormalised(float* row, int length) {
    return kernels::usingAvx2() ? softmaxAvx2(row, length) : softmaxBaseline(row, length);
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
        if (kernels::usingAvx2())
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

namespace {
// The encoder's attention as its own kernel: per head, 1500 queries against
// 1500 keys of 64 values. The library's sgemm calls spent more time zeroing
// the score block and packing the keys again for every block of queries than
// the softmax itself took.
//
// Work goes by groups of 24 query rows, transposed: a group's scores for one
// key are one record of 24 floats (three eight-lane vectors), so the row
// maxima, the exponentials and the sums are plain lane-wise vector operations,
// and the product with V broadcasts V and loads whole records.
constexpr int groupRows = 24;
// Keys per tile of the score kernel and output columns per tile of the
// product with V: 3 x 4 accumulators plus the operands fill the 16 registers.
constexpr int tileKeys = 4;
constexpr int tileCols = 4;
// Keys per pass of the product with V: this part of the scores (6 KB) and of
// the head's values (16 KB at 64 columns) stay in L1 over all output columns.
constexpr int chunkKeys = 64;

// Where one group's working data lives. keys: the head's keys in tiles of
// tileKeys, [tile][d][key in tile], padded with zero keys to a whole tile.
// values: the head's values in panels of tileCols columns (the last may be
// narrower), panel by panel, [key][column in panel]. query: the group's
// queries times the score scale, [d][row], zero past the last row. scores:
// [key][row]. result: the unnormalised output, [column][row]. out: the
// group's first output row; `rows` of them are written, `stride` apart.
struct Group {
    const float* query;
    const float* keys;
    const float* values;
    int length;
    int headDim;
    int rows;
    std::size_t stride;
    float* scores;
    float* result;
    float* out;
};

int paddedKeys(int length) {
    return (length + tileKeys - 1) / tileKeys * tileKeys;
}

// acc[c] += the sum over j < depth of row j of `rows` (24 values, records
// groupRows apart) times panel[j * Cols + c]: the 24 x Cols register tile of
// both products of the attention (queries by keys, weights by values).
template <int Cols>
__attribute__((target("avx2,fma"), always_inline)) inline void
accumulateTileAvx2(const float* rows, const float* panel, int depth, __m256 (&acc)[Cols][3]) {
    for (int j = 0; j < depth; ++j) {
        const float* p = rows + j * groupRows;
        const __m256 p0 = _mm256_loadu_ps(p);
        const __m256 p1 = _mm256_loadu_ps(p + 8);
        const __m256 p2 = _mm256_loadu_ps(p + 16);
#pragma GCC unroll 4
        for (int c = 0; c < Cols; ++c) {
            const __m256 b = _mm256_broadcast_ss(panel + j * Cols + c);
            acc[c][0] = _mm256_fmadd_ps(p0, b, acc[c][0]);
            acc[c][1] = _mm256_fmadd_ps(p1, b, acc[c][1]);
            acc[c][2] = _mm256_fmadd_ps(p2, b, acc[c][2]);
        }
    }
}

template <int Cols>
__attribute__((target("avx2,fma"))) inline void
productTileAvx2(const float* scores, const float* panel, int keys, float* result, bool first) {
    __m256 acc[Cols][3];
#pragma GCC unroll 4
    for (int c = 0; c < Cols; ++c)
#pragma GCC unroll 3
        for (int i = 0; i < 3; ++i)
            acc[c][i] =
                first ? _mm256_setzero_ps() : _mm256_loadu_ps(result + c * groupRows + 8 * i);
    accumulateTileAvx2<Cols>(scores, panel, keys, acc);
#pragma GCC unroll 4
    for (int c = 0; c < Cols; ++c)
#pragma GCC unroll 3
        for (int i = 0; i < 3; ++i)
            _mm256_storeu_ps(result + c * groupRows + 8 * i, acc[c][i]);
}

// expNonPositive with fused multiply-adds: the softmax pass takes one per
// score, 2.25 million per head and layer.
__attribute__((target("avx2,fma"))) inline __m256 expNonPositiveAvx2(__m256 x) {
    x = _mm256_max_ps(x, _mm256_set1_ps(-87.0f));
    const __m256 k = _mm256_round_ps(_mm256_mul_ps(x, _mm256_set1_ps(1.44269504f)),
                                     _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
    __m256 r = _mm256_fnmadd_ps(k, _mm256_set1_ps(0.693359375f), x);
    r = _mm256_fmadd_ps(k, _mm256_set1_ps(2.12194440e-4f), r);
    __m256 p =
        _mm256_fmadd_ps(r, _mm256_set1_ps(1.9875691500e-4f), _mm256_set1_ps(1.3981999507e-3f));
    p = _mm256_fmadd_ps(p, r, _mm256_set1_ps(8.3334519073e-3f));
    p = _mm256_fmadd_ps(p, r, _mm256_set1_ps(4.1665795894e-2f));
    p = _mm256_fmadd_ps(p, r, _mm256_set1_ps(1.6666665459e-1f));
    p = _mm256_fmadd_ps(p, r, _mm256_set1_ps(5.0000001201e-1f));
    p = _mm256_add_ps(_mm256_fmadd_ps(p, _mm256_mul_ps(r, r), r), _mm256_set1_ps(1.0f));
    const __m256i bits =
        _mm256_slli_epi32(_mm256_add_epi32(_mm256_cvtps_epi32(k), _mm256_set1_epi32(127)), 23);
    return _mm256_mul_ps(p, _mm256_castsi256_ps(bits));
}

__attribute__((target("avx2,fma"))) inline void transpose8(__m256 (&a)[8]) {
    const __m256 t0 = _mm256_unpacklo_ps(a[0], a[1]), t1 = _mm256_unpackhi_ps(a[0], a[1]);
    const __m256 t2 = _mm256_unpacklo_ps(a[2], a[3]), t3 = _mm256_unpackhi_ps(a[2], a[3]);
    const __m256 t4 = _mm256_unpacklo_ps(a[4], a[5]), t5 = _mm256_unpackhi_ps(a[4], a[5]);
    const __m256 t6 = _mm256_unpacklo_ps(a[6], a[7]), t7 = _mm256_unpackhi_ps(a[6], a[7]);
    const __m256 u0 = _mm256_shuffle_ps(t0, t2, 0x44), u1 = _mm256_shuffle_ps(t0, t2, 0xEE);
    const __m256 u2 = _mm256_shuffle_ps(t1, t3, 0x44), u3 = _mm256_shuffle_ps(t1, t3, 0xEE);
    const __m256 u4 = _mm256_shuffle_ps(t4, t6, 0x44), u5 = _mm256_shuffle_ps(t4, t6, 0xEE);
    const __m256 u6 = _mm256_shuffle_ps(t5, t7, 0x44), u7 = _mm256_shuffle_ps(t5, t7, 0xEE);
    a[0] = _mm256_permute2f128_ps(u0, u4, 0x20);
    a[1] = _mm256_permute2f128_ps(u1, u5, 0x20);
    a[2] = _mm256_permute2f128_ps(u2, u6, 0x20);
    a[3] = _mm256_permute2f128_ps(u3, u7, 0x20);
    a[4] = _mm256_permute2f128_ps(u0, u4, 0x31);
    a[5] = _mm256_permute2f128_ps(u1, u5, 0x31);
    a[6] = _mm256_permute2f128_ps(u2, u6, 0x31);
    a[7] = _mm256_permute2f128_ps(u3, u7, 0x31);
}

__attribute__((target("avx2,fma"))) void attendGroupAvx2(const Group& g) {
    const int hd = g.headDim;
    const int tiles = paddedKeys(g.length) / tileKeys;
    // Scores, written once by the kernel (no zeroing pass), with the row
    // maxima taken while they are in registers.
    __m256 m0 = _mm256_set1_ps(-INFINITY), m1 = m0, m2 = m0;
    for (int t = 0; t < tiles; ++t) {
        const float* kt = g.keys + static_cast<std::size_t>(t) * hd * tileKeys;
        __m256 acc[tileKeys][3];
#pragma GCC unroll 4
        for (int c = 0; c < tileKeys; ++c)
            acc[c][0] = acc[c][1] = acc[c][2] = _mm256_setzero_ps();
        accumulateTileAvx2<tileKeys>(g.query, kt, hd, acc);
        float* st = g.scores + static_cast<std::size_t>(t) * tileKeys * groupRows;
        const int valid = std::min(tileKeys, g.length - t * tileKeys);
#pragma GCC unroll 4
        for (int c = 0; c < tileKeys; ++c) {
            _mm256_storeu_ps(st + c * groupRows, acc[c][0]);
            _mm256_storeu_ps(st + c * groupRows + 8, acc[c][1]);
            _mm256_storeu_ps(st + c * groupRows + 16, acc[c][2]);
            // The padding keys of the last tile take no part.
            if (c < valid) {
                m0 = _mm256_max_ps(m0, acc[c][0]);
                m1 = _mm256_max_ps(m1, acc[c][1]);
                m2 = _mm256_max_ps(m2, acc[c][2]);
            }
        }
    }
    // exp(score - max) in place while the group's scores are still in L2.
    __m256 s0 = _mm256_setzero_ps(), s1 = s0, s2 = s0;
    for (int j = 0; j < g.length; ++j) {
        float* s = g.scores + static_cast<std::size_t>(j) * groupRows;
        const __m256 e0 = expNonPositiveAvx2(_mm256_sub_ps(_mm256_loadu_ps(s), m0));
        const __m256 e1 = expNonPositiveAvx2(_mm256_sub_ps(_mm256_loadu_ps(s + 8), m1));
        const __m256 e2 = expNonPositiveAvx2(_mm256_sub_ps(_mm256_loadu_ps(s + 16), m2));
        _mm256_storeu_ps(s, e0);
        _mm256_storeu_ps(s + 8, e1);
        _mm256_storeu_ps(s + 16, e2);
        s0 = _mm256_add_ps(s0, e0);
        s1 = _mm256_add_ps(s1, e1);
        s2 = _mm256_add_ps(s2, e2);
    }
    const __m256 one = _mm256_set1_ps(1.0f);
    const __m256 inverse[3] = {_mm256_div_ps(one, s0), _mm256_div_ps(one, s1),
                               _mm256_div_ps(one, s2)};
    // The product with V, a chunk of keys at a time over all output columns.
    for (int j0 = 0; j0 < g.length; j0 += chunkKeys) {
        const int keys = std::min(chunkKeys, g.length - j0);
        const float* s = g.scores + static_cast<std::size_t>(j0) * groupRows;
        for (int c0 = 0; c0 < hd; c0 += tileCols) {
            const int cols = std::min(tileCols, hd - c0);
            const float* panel = g.values + static_cast<std::size_t>(c0) * g.length +
                                 static_cast<std::size_t>(j0) * cols;
            float* r = g.result + c0 * groupRows;
            switch (cols) {
            case 4:
                productTileAvx2<4>(s, panel, keys, r, j0 == 0);
                break;
            case 3:
                productTileAvx2<3>(s, panel, keys, r, j0 == 0);
                break;
            case 2:
                productTileAvx2<2>(s, panel, keys, r, j0 == 0);
                break;
            default:
                productTileAvx2<1>(s, panel, keys, r, j0 == 0);
                break;
            }
        }
    }
    // Normalised and transposed back into the output rows, eight by eight.
    const int wide = hd / 8 * 8;
    for (int c0 = 0; c0 < wide; c0 += 8)
        for (int i = 0; i * 8 < g.rows; ++i) {
            __m256 a[8];
            for (int c = 0; c < 8; ++c)
                a[c] = _mm256_mul_ps(_mm256_loadu_ps(g.result + (c0 + c) * groupRows + 8 * i),
                                     inverse[i]);
            transpose8(a);
            for (int r = 0; r < 8 && 8 * i + r < g.rows; ++r)
                _mm256_storeu_ps(g.out + (8 * i + r) * g.stride + c0, a[r]);
        }
    alignas(32) float scales[groupRows];
    for (int i = 0; i < 3; ++i)
        _mm256_store_ps(scales + 8 * i, inverse[i]);
    for (int r = 0; r < g.rows; ++r)
        for (int c = wide; c < hd; ++c)
            g.out[r * g.stride + c] = g.result[c * groupRows + r] * scales[r];
}

// Without AVX2 the library's sgemm, which has kernels for whatever CPU it
// finds, is far faster than portable code: per head and block of query rows,
// scores, softmax, then the product with V.
void blasAttention(const float* q, const float* k, const float* v, int rows, int length, int heads,
                   int headDim, float* out, ThreadPool& pool) {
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
                    inverse[r] = softmaxBaseline(s + static_cast<std::size_t>(r) * length, length);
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

void fullAttention(const float* q, const float* k, const float* v, int rows, int length, int heads,
                   int headDim, float* out, ThreadPool& pool) {
    if (rows <= 0 || heads <= 0 || headDim <= 0)
        return;
    const std::size_t stride = static_cast<std::size_t>(heads) * headDim;
    if (length <= 0) {
        // No keys to attend to: nothing is taken from them.
        std::fill(out, out + static_cast<std::size_t>(rows) * stride, 0.0f);
        return;
    }
    if (!kernels::usingAvx2()) {
        blasAttention(q, k, v, rows, length, heads, headDim, out, pool);
        return;
    }
    const int padded = paddedKeys(length);
    const int groups = (rows + groupRows - 1) / groupRows;
    const std::size_t keyFloats = static_cast<std::size_t>(padded) * headDim;
    const std::size_t valueFloats = static_cast<std::size_t>(length) * headDim;
    const std::size_t groupFloats = static_cast<std::size_t>(groupRows) * headDim;
    auto& scratch = ScratchPool::shared();
    auto keyBuffer = scratch.acquire(keyFloats * heads);
    auto valueBuffer = scratch.acquire(valueFloats * heads);
    auto queryBuffer = scratch.acquire(groupFloats * groups * heads);
    float* keys = keyBuffer.data();
    float* values = valueBuffer.data();
    float* queries = queryBuffer.data();
    const float scale = 1.0f / std::sqrt(static_cast<float>(headDim));
    // Each head's keys, values and query groups laid out once, reading the
    // inputs row by row: the group kernels then read only contiguous data.
    const int layoutRows = std::max(padded, groups * groupRows);
    pool.parallelFor(static_cast<std::size_t>(layoutRows), 64, [&](std::size_t b, std::size_t e) {
        for (std::size_t j = b; j < e; ++j) {
            const bool isKey = j < static_cast<std::size_t>(length);
            const bool isQuery = j < static_cast<std::size_t>(rows);
            for (int h = 0; h < heads; ++h) {
                const std::size_t off = j * stride + static_cast<std::size_t>(h) * headDim;
                if (j < static_cast<std::size_t>(padded)) {
                    // Keys past the end are zero, so whole tiles can be scored.
                    float* kh =
                        keys + h * keyFloats + j / tileKeys * headDim * tileKeys + j % tileKeys;
                    for (int d = 0; d < headDim; ++d)
                        kh[d * tileKeys] = isKey ? k[off + d] : 0.0f;
                }
                if (isKey) {
                    float* vh = values + h * valueFloats;
                    for (int c0 = 0; c0 < headDim; c0 += tileCols) {
                        const int cols = std::min(tileCols, headDim - c0);
                        float* dst = vh + static_cast<std::size_t>(c0) * length + j * cols;
                        for (int c = 0; c < cols; ++c)
                            dst[c] = v[off + c0 + c];
                    }
                }
                if (j < static_cast<std::size_t>(groups) * groupRows) {
                    // Rows past the end score zero everywhere; nothing reads their output.
                    float* qh =
                        queries +
                        (static_cast<std::size_t>(h) * groups + j / groupRows) * groupFloats +
                        j % groupRows;
                    for (int d = 0; d < headDim; ++d)
                        qh[d * groupRows] = isQuery ? q[off + d] * scale : 0.0f;
                }
            }
        }
    });

    // Head-major task order: the threads at work share one head's keys and
    // values in the last-level cache.
    pool.parallelFor(
        static_cast<std::size_t>(heads) * groups, 1, [&](std::size_t b, std::size_t e) {
            auto work = scratch.acquire(static_cast<std::size_t>(padded) * groupRows + groupFloats);
            Group g;
            g.result = work.data();
            g.scores = work.data() + groupFloats;
            g.length = length;
            g.headDim = headDim;
            g.stride = stride;
            for (std::size_t task = b; task < e; ++task) {
                const int h = static_cast<int>(task / groups);
                const int r0 = static_cast<int>(task % groups) * groupRows;
                g.query = queries + task * groupFloats;
                g.keys = keys + h * keyFloats;
                g.values = values + h * valueFloats;
                g.rows = std::min(groupRows, rows - r0);
                g.out = out + static_cast<std::size_t>(r0) * stride +
                        static_cast<std::size_t>(h) * headDim;
                attendGroupAvx2(g);
            }
        });
}

} // namespace kr::neural::whisper_ops
