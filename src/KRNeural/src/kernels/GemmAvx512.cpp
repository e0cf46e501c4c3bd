// Compiled with AVX-512 F/BW/VL/DQ and VNNI on top of AVX2, FMA and F16C;
// called only where the 512-bit kernel set points to them (KernelSet.cpp).
#include "Avx2Common.h"
#include "Gemm.h"

#include <algorithm>
#include <array>
#include <utility>

namespace kr::neural::kernels {

namespace {

static_assert(panelRows == 16, "a panel's column is one 512-bit vector");

// For the masked forms of intrinsics with every lane set: g++ 12's plain
// ones start from an undefined vector that -Wmaybe-uninitialized reports.
constexpr __mmask16 allLanes = 0xFFFF;

// Sixteen rows at a time, one panel: the words (4 bits) or double words (8
// bits) of the panel's rows at one column are gathered into one vector, so
// each of their values is one shift, mask, conversion and multiply-add for
// the whole column of the panel.
//
// The weights come from memory, and the gathers waited for them: packing
// a block prefetches the panel's next block into L2 (its products with every
// input row run before it is packed, time enough for memory and too long for
// L1 to keep it), and the first block of a panel prefetches the first block
// of the next panel, weights, scales and biases, which a task packs next.
inline void prefetchToL2(const void* p) {
    _mm_prefetch(static_cast<const char*>(p), _MM_HINT_T1);
}

inline void prefetchNextPanel(const QuantView& m, int r0, int depth) {
    const std::size_t rowBytes = m.rowWords() * 4;
    const std::size_t affineBytes = m.groupsPerRow() * dtypeSize(m.affineType);
    const auto blockBytes = static_cast<std::size_t>(depth) * m.bits / 8;
    const int last = std::min(m.rows, r0 + 2 * panelRows);
    for (int r = r0 + panelRows; r < last; ++r) {
        for (std::size_t at = 0; at < std::min(blockBytes, rowBytes); at += 64)
            prefetchToL2(m.packed + packedOffset(m, r, at));
        prefetchToL2(m.scales + static_cast<std::size_t>(r) * affineBytes);
        prefetchToL2(m.biases + static_cast<std::size_t>(r) * affineBytes);
    }
}

// Value `g` of the scale or bias rows of sixteen weight rows (row i's
// first value at index `first[i]`) as floats: one conversion for the
// sixteen, where one library conversion of a half per value took as long as
// dequantizing the group's words.
inline __m512 loadAffine16(DType type, const std::byte* base, const std::size_t (&first)[16],
                           std::size_t g) {
    if (type == DType::F32) {
        alignas(64) float v[panelRows];
        for (int i = 0; i < panelRows; ++i)
            std::memcpy(&v[i], base + 4 * (first[i] + g), sizeof(float));
        return _mm512_load_ps(v);
    }
    alignas(32) std::uint16_t raw[panelRows];
    for (int i = 0; i < panelRows; ++i)
        raw[i] = loadU16(base + 2 * (first[i] + g));
    const __m256i h = _mm256_load_si256(reinterpret_cast<const __m256i*>(raw));
    if (type == DType::F16)
        return _mm512_maskz_cvtph_ps(allLanes, h);
    return _mm512_castsi512_ps(
        _mm512_maskz_slli_epi32(allLanes, _mm512_maskz_cvtepu16_epi32(allLanes, h), 16));
}

template <int Bits>
void packQuantPanel512(const QuantView& m, int r0, int k0, int depth, float* panel) {
    constexpr int perWord = 32 / Bits;
    const auto rowBytes = static_cast<int>(m.rowWords() * 4);
    const std::size_t groups = m.groupsPerRow();
    const __m512i mask = _mm512_set1_epi32((1 << Bits) - 1);
    const int count = std::clamp(m.rows - r0, 0, panelRows);
    if (count == 0) {
        for (int k = 0; k < depth; ++k)
            _mm512_storeu_ps(panel + static_cast<std::size_t>(k) * panelRows, _mm512_setzero_ps());
        return;
    }
    // Rows past the matrix read its last row again and are cleared. Each
    // lane's 64-byte block b lies at first + b * step from base (64 bytes a
    // block in the plain layout, 256 interleaved), a last 32-byte half at
    // `half`.
    const int full = rowBytes & ~63;
    const std::byte* base = m.packed + packedOffset(m, r0, 0);
    alignas(64) int first[panelRows], step[panelRows], half[panelRows];
    for (int i = 0; i < panelRows; ++i) {
        const RowBlocks blocks = rowBlocks(m, r0 + std::min(i, count - 1), base);
        first[i] = blocks.first;
        step[i] = blocks.step;
        half[i] = blocks.half;
    }
    const __m512i firstOffsets = _mm512_load_si512(first);
    const __m512i stepOffsets = _mm512_load_si512(step);
    const __m512i halfOffsets = _mm512_load_si512(half);
    __m512i rowOffsets = firstOffsets;
    alignas(64) int offsets[panelRows];
    const auto keep = static_cast<__mmask16>((1u << count) - 1);
    std::size_t firstAffine[panelRows];
    for (int i = 0; i < panelRows; ++i)
        firstAffine[i] = static_cast<std::size_t>(r0 + std::min(i, count - 1)) * groups;
    if (k0 == 0)
        prefetchNextPanel(m, r0, depth);
    const int blockBytes = depth * Bits / 8;
    __m512 s = _mm512_setzero_ps(), b = _mm512_setzero_ps();
    for (int k = 0; k < depth; k += perWord) {
        const int column = k0 + k;
        if (k == 0 || column % m.groupSize == 0) {
            const std::size_t g = static_cast<std::size_t>(column / m.groupSize);
            s = _mm512_maskz_mov_ps(keep, loadAffine16(m.affineType, m.scales, firstAffine, g));
            b = _mm512_maskz_mov_ps(keep, loadAffine16(m.affineType, m.biases, firstAffine, g));
        }
        const int byte = column * Bits / 8;
        if (k == 0 || byte % 64 == 0) {
            rowOffsets = byte < full
                             ? _mm512_add_epi32(
                                   firstOffsets,
                                   _mm512_mullo_epi32(_mm512_set1_epi32(byte / 64), stepOffsets))
                             : halfOffsets;
            _mm512_store_si512(offsets, rowOffsets);
            for (int i = 0; i < count; ++i)
                prefetchToL2(base + offsets[i] + step[i] / 64 * blockBytes);
        }
        const __m512i words =
            _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), allLanes, rowOffsets,
                                        base + (byte < full ? byte % 64 : byte - full), 1);
#pragma GCC unroll 8
        for (int j = 0; j < perWord; ++j) {
            const __m512i q =
                _mm512_and_si512(_mm512_maskz_srli_epi32(allLanes, words, j * Bits), mask);
            _mm512_storeu_ps(panel + static_cast<std::size_t>(k + j) * panelRows,
                             _mm512_fmadd_ps(s, _mm512_maskz_cvtepi32_ps(allLanes, q), b));
        }
    }
}

// Input rows and panels per register tile: Tokens x Panels accumulators of
// sixteen lanes (24 of the 32 registers), and per column Panels loads of the
// panels and Tokens broadcasts (folded into the multiply-adds) for
// Tokens x Panels multiply-adds, so that the loads stay below the two
// multiply-adds a cycle.
constexpr int tileTokens = 12;
constexpr int tilePanels = 2;

// y[t][..] (+)= x[t] times `Panels` panels (`stride` floats apart) for
// `Tokens` input rows; `width` of the tile's 16 x Panels columns are written.
template <int Panels, int Tokens>
void multiplyTile(const float* x, std::size_t ldx, const float* panel, std::size_t stride,
                  int depth, float* y, std::size_t ldy, int width, bool accumulate) {
    __m512 c[Tokens][Panels];
#pragma GCC unroll 24
    for (int t = 0; t < Tokens; ++t)
#pragma GCC unroll 4
        for (int p = 0; p < Panels; ++p)
            c[t][p] = _mm512_setzero_ps();
    const float* xt[Tokens];
#pragma GCC unroll 24
    for (int t = 0; t < Tokens; ++t)
        xt[t] = x + t * ldx;
#pragma GCC unroll 2
    for (int k = 0; k < depth; ++k) {
        __m512 b[Panels];
#pragma GCC unroll 4
        for (int p = 0; p < Panels; ++p)
            b[p] = _mm512_loadu_ps(panel + p * stride + static_cast<std::size_t>(k) * panelRows);
#pragma GCC unroll 24
        for (int t = 0; t < Tokens; ++t) {
            const __m512 a = _mm512_set1_ps(xt[t][k]);
#pragma GCC unroll 4
            for (int p = 0; p < Panels; ++p)
                c[t][p] = _mm512_fmadd_ps(a, b[p], c[t][p]);
        }
    }
#pragma GCC unroll 4
    for (int p = 0; p < Panels; ++p) {
        const int columns = std::min(panelRows, width - p * panelRows);
        if (columns <= 0)
            break;
        const auto lanes = static_cast<__mmask16>((1u << columns) - 1);
#pragma GCC unroll 24
        for (int t = 0; t < Tokens; ++t) {
            float* yt = y + t * ldy + p * panelRows;
            __m512 v = c[t][p];
            if (accumulate)
                v = _mm512_add_ps(v, _mm512_maskz_loadu_ps(lanes, yt));
            _mm512_mask_storeu_ps(yt, lanes, v);
        }
    }
}

using TileFunction = void (*)(const float*, std::size_t, const float*, std::size_t, int, float*,
                              std::size_t, int, bool);

// tiles[panels - 1][tokens - 1].
template <int Panels, std::size_t... T>
constexpr std::array<TileFunction, tileTokens> tileRow(std::index_sequence<T...>) {
    return {&multiplyTile<Panels, static_cast<int>(T) + 1>...};
}
template <std::size_t... P>
constexpr std::array<std::array<TileFunction, tileTokens>, tilePanels>
tileTable(std::index_sequence<P...>) {
    return {tileRow<static_cast<int>(P) + 1>(std::make_index_sequence<tileTokens>{})...};
}
constexpr auto tiles = tileTable(std::make_index_sequence<tilePanels>{});

} // namespace

void packPanelAvx512(const QuantView& m, int r0, int k0, int depth, float* panel) {
    if (m.bits == 4)
        packQuantPanel512<4>(m, r0, k0, depth, panel);
    else
        packQuantPanel512<8>(m, r0, k0, depth, panel);
}

void multiplyPanelsAvx512(const float* x, std::size_t ldx, int tokens, const float* panels,
                          std::size_t stride, int count, int depth, float* y, std::size_t ldy,
                          int width, bool accumulate) {
    for (int t0 = 0; t0 < tokens; t0 += tileTokens) {
        const int rows = std::min(tileTokens, tokens - t0);
        for (int p0 = 0; p0 < count; p0 += tilePanels) {
            const int n = std::min(tilePanels, count - p0);
            tiles[n - 1][rows - 1](x + static_cast<std::size_t>(t0) * ldx, ldx,
                                   panels + static_cast<std::size_t>(p0) * stride, stride, depth,
                                   y + static_cast<std::size_t>(t0) * ldy + p0 * panelRows, ldy,
                                   width - p0 * panelRows, accumulate);
        }
    }
}

} // namespace kr::neural::kernels
