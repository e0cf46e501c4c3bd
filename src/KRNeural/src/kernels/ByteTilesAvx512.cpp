// Compiled with AVX-512 F/BW/VL/DQ and VNNI on top of AVX2/FMA/F16C; called
// only where the 512-bit kernel set points to them (KernelSet.cpp). The
// integer tiles of products over many input rows (see ByteTiles.h).

// GCC 12's 512-bit intrinsics start from a deliberately undefined vector
// (`__m512i __Y = __Y;`), which its own uninitialised-use warnings then report
// at every inlined call; the values are never read.
#pragma GCC diagnostic ignored "-Wuninitialized"
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "Avx2Common.h"
#include "ByteTiles.h"

#include <algorithm>
#include <array>
#include <bit>
#include <immintrin.h>
#include <utility>

namespace kr::neural::kernels {

namespace {

// Sixteen 32-bit values in the order of two packed words' nibbles: each
// word's four even values, then its four odd ones.
inline __m512i inNibbleOrder(__m512i v) {
    return _mm512_permutexvar_epi32(
        _mm512_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7, 8, 10, 12, 14, 9, 11, 13, 15), v);
}

// Value `g` of the scale or bias rows of sixteen weight rows (row i's first
// value at index first[i]) as floats.
inline __m512 affine16(DType type, const std::byte* base, const std::size_t (&first)[panelRows],
                       std::size_t g) {
    alignas(64) float v[panelRows];
    for (int i = 0; i < panelRows; ++i)
        v[i] = affineAt(type, base, first[i] + g);
    return _mm512_load_ps(v);
}

// The tile: `Tokens` input rows against a panel's sixteen weight rows, a
// block of BlockWords packed words (8 values each) at a time. Each digit's
// byte dot products run in a chain of their own per input row (a block of 64
// sums at most 64 * 15 * 128 = 122880 per lane); the two chains are joined
// as 256 high + low (below 2^25: the conversion rounds it at most once, by
// 2^-24 of itself) and scaled once per block.
template <int Tokens, int BlockWords>
void byteTile(const QuantView& m, const ByteRowsLayout& layout, const std::byte* rows,
              const std::byte* panel, float* y, std::size_t ldy, __mmask16 lanes) {
    constexpr std::size_t blockValues = 8 * BlockWords;
    const std::size_t groups = m.groupsPerRow();
    const std::size_t blocksPerGroup = static_cast<std::size_t>(m.groupSize) / blockValues;
    const auto* scales =
        reinterpret_cast<const float*>(panel + static_cast<std::size_t>(m.cols / 8) * 128);
    const float* biases = scales + groups * panelRows;
    const float* centres = biases + groups * panelRows;
    const std::byte* row[Tokens];
    __m512 f[Tokens];
#pragma GCC unroll 8
    for (int t = 0; t < Tokens; ++t) {
        row[t] = rows + t * layout.stride;
        f[t] = _mm512_setzero_ps();
    }
    // Word k of a digit plane, in every lane.
    const auto inputWord = [](const std::byte* plane, int k) {
        std::int32_t v;
        std::memcpy(&v, plane + 4 * k, 4);
        return _mm512_set1_epi32(v);
    };
    for (std::size_t g = 0; g < groups; ++g) {
        const __m512 s = _mm512_loadu_ps(scales + g * panelRows);
        for (std::size_t bb = 0; bb < blocksPerGroup; ++bb) {
            const std::size_t b = g * blocksPerGroup + bb;
            const std::byte* words = panel + b * BlockWords * 128;
            __m512i high[Tokens], low[Tokens];
#pragma GCC unroll 8
            for (int t = 0; t < Tokens; ++t)
                high[t] = low[t] = _mm512_setzero_si512();
#pragma GCC unroll 8
            for (int j = 0; j < BlockWords; ++j) {
                const __m512i even = _mm512_loadu_si512(words + 128 * j);
                const __m512i odd = _mm512_loadu_si512(words + 128 * j + 64);
#pragma GCC unroll 8
                for (int t = 0; t < Tokens; ++t) {
                    const std::byte* h = row[t] + 2 * b * blockValues;
                    const std::byte* l = h + blockValues;
                    high[t] = _mm512_dpbusd_epi32(high[t], even, inputWord(h, 2 * j));
                    high[t] = _mm512_dpbusd_epi32(high[t], odd, inputWord(h, 2 * j + 1));
                    low[t] = _mm512_dpbusd_epi32(low[t], even, inputWord(l, 2 * j));
                    low[t] = _mm512_dpbusd_epi32(low[t], odd, inputWord(l, 2 * j + 1));
                }
            }
#pragma GCC unroll 8
            for (int t = 0; t < Tokens; ++t) {
                float inputScale;
                std::memcpy(&inputScale, row[t] + layout.scales + 4 * b, 4);
                const __m512i total = _mm512_add_epi32(_mm512_slli_epi32(high[t], 8), low[t]);
                f[t] = _mm512_fmadd_ps(_mm512_cvtepi32_ps(total),
                                       _mm512_mul_ps(s, _mm512_set1_ps(inputScale)), f[t]);
            }
        }
    }
    // The bias terms, the centres' and the values set apart.
    for (std::size_t g = 0; g < groups; ++g) {
        const __m512 bias = _mm512_loadu_ps(biases + g * panelRows);
        const __m512 centre = _mm512_loadu_ps(centres + g * panelRows);
#pragma GCC unroll 8
        for (int t = 0; t < Tokens; ++t) {
            float sum, error;
            std::memcpy(&sum, row[t] + layout.sums + 4 * g, 4);
            std::memcpy(&error, row[t] + layout.errors + 4 * g, 4);
            f[t] = _mm512_fmadd_ps(_mm512_set1_ps(sum), bias, f[t]);
            f[t] = _mm512_fmadd_ps(_mm512_set1_ps(error), centre, f[t]);
        }
    }
#pragma GCC unroll 8
    for (int t = 0; t < Tokens; ++t) {
        std::int32_t count;
        std::memcpy(&count, row[t] + layout.count, 4);
        const auto* apart = reinterpret_cast<const SetApart*>(row[t] + layout.apart);
        for (std::int32_t i = 0; i < count; ++i) {
            // Column c is byte (c % 8) / 2 of its row's lane in the even or
            // the odd plane of word c / 8.
            const int c = apart[i].column;
            const __m512i plane =
                _mm512_loadu_si512(panel + static_cast<std::size_t>(c / 8) * 128 + 64 * (c & 1));
            const __m512i q =
                _mm512_and_si512(_mm512_srl_epi32(plane, _mm_cvtsi32_si128(8 * ((c % 8) / 2))),
                                 _mm512_set1_epi32(0xff));
            const __m512 w = _mm512_mul_ps(
                _mm512_cvtepi32_ps(q),
                _mm512_loadu_ps(scales + static_cast<std::size_t>(c / m.groupSize) * panelRows));
            f[t] = _mm512_fmadd_ps(_mm512_set1_ps(apart[i].value), w, f[t]);
        }
    }
#pragma GCC unroll 8
    for (int t = 0; t < Tokens; ++t)
        _mm512_mask_storeu_ps(y + t * ldy, lanes, f[t]);
}

// Input rows per tile: 3 x 8 of the 32 registers hold the two digits' sums
// and the outputs.
constexpr int tileTokens = 8;

using TileFunction = void (*)(const QuantView&, const ByteRowsLayout&, const std::byte*,
                              const std::byte*, float*, std::size_t, __mmask16);

// tiles[tokens - 1], for blocks of BlockWords words.
template <int BlockWords, std::size_t... T>
constexpr std::array<TileFunction, tileTokens> tileTable(std::index_sequence<T...>) {
    return {&byteTile<static_cast<int>(T) + 1, BlockWords>...};
}
constexpr auto tiles32 = tileTable<4>(std::make_index_sequence<tileTokens>{});
constexpr auto tiles64 = tileTable<8>(std::make_index_sequence<tileTokens>{});

} // namespace

void prepareByteRowsAvx512(const QuantView& m, const float* x, std::size_t ldx, int r0, int r1,
                           std::byte* out) {
    const ByteRowsLayout layout = byteRowsLayout(m);
    const auto blockValues = static_cast<std::size_t>(byteBlockValues(m));
    const auto groupSize = static_cast<std::size_t>(m.groupSize);
    const std::size_t groups = m.groupsPerRow();
    const __m512 limit = _mm512_set1_ps(127.0f), lowest = _mm512_set1_ps(-127.0f);
    constexpr int nearest = _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC;
    float rest[64];
    for (int r = r0; r < r1; ++r) {
        const float* xr = x + static_cast<std::size_t>(r) * ldx;
        std::byte* row = out + static_cast<std::size_t>(r) * layout.stride;
        auto* scales = reinterpret_cast<float*>(row + layout.scales);
        auto* sums = reinterpret_cast<float*>(row + layout.sums);
        auto* errors = reinterpret_cast<float*>(row + layout.errors);
        auto* apart = reinterpret_cast<SetApart*>(row + layout.apart);
        std::int32_t count = 0;
        for (std::size_t g = 0; g < groups; ++g) {
            __m512 sum = _mm512_setzero_ps(), error = _mm512_setzero_ps();
            for (std::size_t b = g * groupSize / blockValues; b < (g + 1) * groupSize / blockValues;
                 ++b) {
                const float* xb = xr + b * blockValues;
                __m512 top = _mm512_setzero_ps();
                for (std::size_t j = 0; j < blockValues; j += 16) {
                    const __m512 v = _mm512_loadu_ps(xb + j);
                    sum = _mm512_add_ps(sum, v);
                    // NaN as the first operand is passed over, as decoding's
                    // preparation does.
                    top = _mm512_max_ps(_mm512_abs_ps(v), top);
                }
                float maxAbs = _mm512_reduce_max_ps(top);
                const __m512 threshold = _mm512_set1_ps(maxAbs / 8.0f);
                int above = 0;
                for (std::size_t j = 0; j < blockValues; j += 16)
                    above += std::popcount(static_cast<unsigned>(_mm512_cmp_ps_mask(
                        _mm512_abs_ps(_mm512_loadu_ps(xb + j)), threshold, _CMP_GT_OQ)));
                if (above <= setApartPerBlock)
                    maxAbs = setApartLargest(xb, static_cast<int>(blockValues), b * blockValues,
                                             maxAbs, apart, count, rest);
                const float scale = (maxAbs > 0.0f ? maxAbs / 127.0f : 1.0f) / 256.0f;
                scales[b] = scale;
                const __m512 factor = _mm512_set1_ps(maxAbs > 0.0f ? 127.0f / maxAbs : 0.0f);
                std::byte* planes = row + 2 * b * blockValues;
                for (std::size_t j = 0; j < blockValues; j += 16) {
                    const __m512 xv = _mm512_loadu_ps(xb + j);
                    __m512 v = _mm512_mul_ps(xv, factor);
                    v = _mm512_maskz_mov_ps(_mm512_cmp_ps_mask(v, v, _CMP_ORD_Q), v);
                    const __m512 h = _mm512_roundscale_ps(
                        _mm512_min_ps(_mm512_max_ps(v, lowest), limit), nearest);
                    const __m512 l = _mm512_min_ps(
                        _mm512_roundscale_ps(
                            _mm512_mul_ps(_mm512_sub_ps(v, h), _mm512_set1_ps(256.0f)), nearest),
                        limit);
                    const __m512 held = _mm512_fmadd_ps(h, _mm512_set1_ps(256.0f), l);
                    error = _mm512_add_ps(error, _mm512_fnmadd_ps(held, _mm512_set1_ps(scale), xv));
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(planes + j),
                                     _mm512_cvtepi32_epi8(inNibbleOrder(_mm512_cvttps_epi32(h))));
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(planes + blockValues + j),
                                     _mm512_cvtepi32_epi8(inNibbleOrder(_mm512_cvttps_epi32(l))));
                }
            }
            sums[g] = _mm512_reduce_add_ps(sum);
            errors[g] = _mm512_reduce_add_ps(error);
        }
        std::memcpy(row + layout.count, &count, sizeof count);
    }
}

void packBytePanelAvx512(const QuantView& m, int r0, std::byte* panel) {
    const auto rowBytes = static_cast<int>(m.rowBytes());
    const int full = rowBytes & ~63;
    const std::size_t groups = m.groupsPerRow();
    const int count = std::clamp(m.rows - r0, 1, panelRows);
    const std::byte* base = m.packed + packedOffset(m, r0, 0);
    // Each lane's 64-byte block b lies at first + b * step from base (64
    // bytes a block in the plain layout, 256 interleaved), a last 32-byte
    // half at `half`; rows past the matrix read its last row again.
    alignas(64) int first[panelRows], step[panelRows], half[panelRows];
    std::size_t firstAffine[panelRows];
    for (int i = 0; i < panelRows; ++i) {
        const int r = r0 + std::min(i, count - 1);
        const RowBlocks blocks = rowBlocks(m, r, base);
        first[i] = blocks.first;
        step[i] = blocks.step;
        half[i] = blocks.half;
        firstAffine[i] = static_cast<std::size_t>(r) * groups;
    }
    auto* scales = reinterpret_cast<float*>(panel + static_cast<std::size_t>(m.cols / 8) * 128);
    float* biases = scales + groups * panelRows;
    float* centres = biases + groups * panelRows;
    for (std::size_t g = 0; g < groups; ++g) {
        _mm512_storeu_ps(scales + g * panelRows, affine16(m.affineType, m.scales, firstAffine, g));
        _mm512_storeu_ps(biases + g * panelRows, affine16(m.affineType, m.biases, firstAffine, g));
    }
    const __m512i firstOffsets = _mm512_load_si512(first);
    const __m512i stepOffsets = _mm512_load_si512(step);
    const __m512i halfOffsets = _mm512_load_si512(half);
    const __m512i nibble = _mm512_set1_epi8(0x0f);
    __m512i rowOffsets = firstOffsets;
    // Each row's levels summed over a group, for its centre.
    __m512i levels = _mm512_setzero_si512();
    const int groupBytes = m.groupSize / 2;
    for (int byte = 0; byte < rowBytes; byte += 4) {
        if (byte % 64 == 0)
            rowOffsets = byte < full
                             ? _mm512_add_epi32(
                                   firstOffsets,
                                   _mm512_mullo_epi32(_mm512_set1_epi32(byte / 64), stepOffsets))
                             : halfOffsets;
        const __m512i words =
            _mm512_i32gather_epi32(rowOffsets, base + (byte < full ? byte % 64 : byte - full), 1);
        const __m512i even = _mm512_and_si512(words, nibble);
        const __m512i odd = _mm512_and_si512(_mm512_srli_epi32(words, 4), nibble);
        std::byte* at = panel + static_cast<std::size_t>(byte / 4) * 128;
        _mm512_storeu_si512(at, even);
        _mm512_storeu_si512(at + 64, odd);
        levels = _mm512_dpbusd_epi32(levels, _mm512_add_epi8(even, odd), _mm512_set1_epi8(1));
        if ((byte + 4) % groupBytes == 0) {
            const std::size_t g = static_cast<std::size_t>(byte / groupBytes);
            const __m512 mean = _mm512_mul_ps(
                _mm512_cvtepi32_ps(levels), _mm512_set1_ps(1.0f / static_cast<float>(m.groupSize)));
            _mm512_storeu_ps(centres + g * panelRows,
                             _mm512_mul_ps(_mm512_loadu_ps(scales + g * panelRows), mean));
            levels = _mm512_setzero_si512();
        }
    }
}

void multiplyBytePanelAvx512(const QuantView& m, const std::byte* rows, int tokens,
                             const std::byte* panel, float* y, std::size_t ldy, int width) {
    const ByteRowsLayout layout = byteRowsLayout(m);
    const auto lanes = static_cast<__mmask16>((1u << std::min(width, panelRows)) - 1);
    const auto& tiles = byteBlockValues(m) == 64 ? tiles64 : tiles32;
    for (int t = 0; t < tokens; t += tileTokens)
        tiles[std::min(tileTokens, tokens - t) - 1](m, layout, rows + t * layout.stride, panel,
                                                    y + t * ldy, ldy, lanes);
}

} // namespace kr::neural::kernels
