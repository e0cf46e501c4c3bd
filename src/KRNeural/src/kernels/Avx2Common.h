#pragma once

// Helpers of the units built for AVX2, FMA and F16C (the kernels' *Avx2.cpp
// files). Internal linkage, like QuantCommon.h.

#ifndef __AVX2__
#error "only for the units built for AVX2"
#endif

#include "QuantCommon.h"

#include <immintrin.h>

namespace kr::neural::kernels {
namespace {

inline float horizontalSum(__m256 v) {
    __m128 lo = _mm256_castps256_ps128(v);
    __m128 hi = _mm256_extractf128_ps(v, 1);
    lo = _mm_add_ps(lo, hi);
    lo = _mm_add_ps(lo, _mm_movehl_ps(lo, lo));
    lo = _mm_add_ss(lo, _mm_movehdup_ps(lo));
    return _mm_cvtss_f32(lo);
}

// Eight affine values (scales or biases, or 16-bit weights) starting at
// `index`, as floats.
inline __m256 loadAffine8(DType type, const std::byte* base, std::size_t index) {
    switch (type) {
    case DType::F16:
        return _mm256_cvtph_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(base + 2 * index)));
    case DType::BF16: {
        __m128i h = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + 2 * index));
        return _mm256_castsi256_ps(_mm256_slli_epi32(_mm256_cvtepu16_epi32(h), 16));
    }
    default:
        return _mm256_loadu_ps(reinterpret_cast<const float*>(base + 4 * index));
    }
}

// One such value, with the F16C conversion instruction for F16.
inline float loadAffine1(DType type, const std::byte* base, std::size_t index) {
    return type == DType::F16 ? _cvtsh_ss(loadU16(base + 2 * index)) : affineAt(type, base, index);
}

// Where a row of a pass of `Rows` rows prefetches, `lead` bytes ahead of the
// pass's position in it: in the row itself, and past
// its end in the row that takes its place in the next pass (`Rows` rows on), so that every row runs
// the same distance ahead whatever the length of the rows. Offsets from a
// row's start; `at` only grows.
template <int Rows>
class PassLead {
public:
    PassLead(std::size_t rowBytes, std::size_t lead)
        : rowBytes_(rowBytes), end_(rowBytes), lead_(lead) {}
    std::size_t offset(std::size_t at) {
        const std::size_t target = at + lead_;
        while (target >= end_) {
            end_ += rowBytes_;
            skip_ += (Rows - 1) * rowBytes_;
        }
        return target + skip_;
    }

private:
    std::size_t rowBytes_, end_, lead_, skip_ = 0;
};

// `bytes` from `start` + `distance` into the cache, a line at a time: a
// pass's scales and biases, or its rows' weights all at its start.
// Prefetches never fault, so running past the tensor is harmless.
inline void prefetchAhead(const std::byte* start, std::size_t bytes, std::size_t distance) {
    const std::uintptr_t from = reinterpret_cast<std::uintptr_t>(start) + distance;
    for (std::size_t o = 0; o < bytes; o += 64)
        _mm_prefetch(reinterpret_cast<const char*>(from + o), _MM_HINT_T0);
}

// Where a row's 32-byte unit `unit` lies: `w` + 32 unit in the plain layout;
// interleaved (see packedOffset), `w` being the row's first block, two units
// a block 256 bytes apart, and the last half block (`unit` == `fullUnits`) at
// `tail`.
template <bool Interleaved>
struct RowUnits {
    const std::byte* w;
    const std::byte* tail = nullptr;
    int fullUnits = 0;
    __attribute__((always_inline)) const std::byte* at(int unit) const {
        if constexpr (Interleaved)
            return unit < fullUnits ? w + 256 * (unit >> 1) + 32 * (unit & 1) : tail;
        else
            return w + 32 * unit;
    }
};

// Eight affine values from `index` of row `row` where only `count` (< 8)
// belong to the row: read in place when the eight stay inside the tensor (the
// extra lanes are the next row's values, which the caller leaves unused or
// clears), else from a zero-padded copy.
template <DType Affine>
inline __m256 loadAffineTail(const std::byte* rowBase, std::size_t index, std::size_t count,
                             int row, std::size_t groups, int rows) {
    constexpr std::size_t esize = Affine == DType::F32 ? 4 : 2;
    if (static_cast<std::size_t>(row) * groups + index + 8 <=
        static_cast<std::size_t>(rows) * groups)
        return loadAffine8(Affine, rowBase, index);
    alignas(32) std::byte padded[32] = {};
    std::memcpy(padded, rowBase + index * esize, count * esize);
    return loadAffine8(Affine, padded, 0);
}

// Rows become columns: a[i][j] = a[j][i] for an 8 x 8 block.
inline void transpose8(__m256 (&a)[8]) {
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

// A group of 24 attention rows held transposed (column c of row r at
// result[c * 24 + r]), scaled by each row's 1 / sum (eight rows per vector)
// and stored as the first `rows` rows of `out`, `stride` apart.
inline void storeNormalisedRows(const float* result, const __m256 (&inverse)[3], int rows, int hd,
                                float* out, std::size_t stride) {
    constexpr int groupRows = 24;
    const int wide = hd / 8 * 8;
    for (int c0 = 0; c0 < wide; c0 += 8)
        for (int i = 0; i * 8 < rows; ++i) {
            __m256 a[8];
            for (int c = 0; c < 8; ++c)
                a[c] = _mm256_mul_ps(_mm256_loadu_ps(result + (c0 + c) * groupRows + 8 * i),
                                     inverse[i]);
            transpose8(a);
            for (int r = 0; r < 8 && 8 * i + r < rows; ++r)
                _mm256_storeu_ps(out + (8 * i + r) * stride + c0, a[r]);
        }
    alignas(32) float scales[groupRows];
    for (int i = 0; i < 3; ++i)
        _mm256_store_ps(scales + 8 * i, inverse[i]);
    for (int r = 0; r < rows; ++r)
        for (int c = wide; c < hd; ++c)
            out[r * stride + c] = result[c * groupRows + r] * scales[r];
}

} // namespace
} // namespace kr::neural::kernels
