// Compiled with AVX-512 F/BW/VL/DQ and VNNI on top of AVX2, FMA and F16C;
// called only where the 512-bit kernel set points to them (KernelSet.cpp).
#include "Attention.h"
#include "Avx2Common.h"
#include "VectorMath.h"

#include <cmath>
#include <immintrin.h>

namespace kr::neural::kernels {

namespace {

// Sixteen lanes for the exp of VectorMath.h.
using F16 = float __attribute__((vector_size(64)));
using I16 = std::int32_t __attribute__((vector_size(64)));
template <>
struct Lanes<F16> {
    using Int = I16;
    [[maybe_unused]] static constexpr int count = 16;
};

constexpr int groupRows = AttentionLayout::groupRows;
constexpr int tileKeys = AttentionLayout::tileKeys;
static_assert(groupRows == 24, "a group's record is one 512-bit and one 256-bit vector");
// As in the 256-bit kernel: this part of the scores and of the head's values
// stay in L1 over all output columns.
constexpr int chunkKeys = 64;

// For the masked forms of intrinsics with every lane set: g++ 12's plain
// ones start from an undefined vector that -Wmaybe-uninitialized reports.
constexpr __mmask16 allLanes = 0xFFFF;

// A group's 24 rows in registers: rows 0-15 in `wide`, rows 16-23 in
// `narrow`. Two multiply-adds per record where eight lanes took three.
struct Record {
    __m512 wide;
    __m256 narrow;
};

inline Record loadRecord(const float* p) {
    return {_mm512_loadu_ps(p), _mm256_loadu_ps(p + 16)};
}

inline void storeRecord(float* p, const Record& r) {
    _mm512_storeu_ps(p, r.wide);
    _mm256_storeu_ps(p + 16, r.narrow);
}

inline Record zeroRecord() {
    return {_mm512_setzero_ps(), _mm256_setzero_ps()};
}

// acc[c] += the sum over j < depth of row j of `rows` (24 values, records
// groupRows apart) times panel[j * Cols + c]: the 24 x Cols register tile of
// both products of the attention (queries by keys, weights by values).
template <int Cols>
__attribute__((always_inline)) inline void accumulateTile(const float* rows, const float* panel,
                                                          int depth, Record (&acc)[Cols]) {
    for (int j = 0; j < depth; ++j) {
        const Record p = loadRecord(rows + j * groupRows);
#pragma GCC unroll 4
        for (int c = 0; c < Cols; ++c) {
            // Two broadcasts from memory: cheaper than taking the low half of
            // the wide one.
            const float b = panel[j * Cols + c];
            acc[c].wide = _mm512_fmadd_ps(p.wide, _mm512_set1_ps(b), acc[c].wide);
            acc[c].narrow = _mm256_fmadd_ps(p.narrow, _mm256_set1_ps(b), acc[c].narrow);
        }
    }
}

template <int Cols>
inline void productTile(const float* scores, const float* panel, int keys, float* result,
                        bool first) {
    Record acc[Cols];
#pragma GCC unroll 4
    for (int c = 0; c < Cols; ++c)
        acc[c] = first ? zeroRecord() : loadRecord(result + c * groupRows);
    accumulateTile<Cols>(scores, panel, keys, acc);
#pragma GCC unroll 4
    for (int c = 0; c < Cols; ++c)
        storeRecord(result + c * groupRows, acc[c]);
}

// The lanes of the rows that see key j under a causal mask: row i sees the
// keys before visible + i, so those of rows i > j - visible.
inline __mmask16 seeingWide(int j, int visible) {
    return _mm512_cmpgt_epi32_mask(
        _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15),
        _mm512_set1_epi32(j - visible));
}

inline __mmask8 seeingNarrow(int j, int visible) {
    return _mm256_cmpgt_epi32_mask(_mm256_setr_epi32(16, 17, 18, 19, 20, 21, 22, 23),
                                   _mm256_set1_epi32(j - visible));
}

inline Record maxRecord(const Record& a, const Record& b) {
    return {_mm512_maskz_max_ps(allLanes, a.wide, b.wide), _mm256_max_ps(a.narrow, b.narrow)};
}

// Scores of key tiles [t0, t1), written once (no zeroing pass), with the
// row maxima taken while they are in registers. Masked: the tiles a causal
// mask cuts, whose hidden scores become minus infinity.
template <bool Masked>
inline void scoreTiles(const AttentionLayout& layout, const AttentionGroup& g, int t0, int t1,
                       int length, float* scores, Record& top) {
    for (int t = t0; t < t1; ++t) {
        const float* kt = g.keys + layout.keyIndex(t * tileKeys, 0);
        Record acc[tileKeys];
#pragma GCC unroll 4
        for (int c = 0; c < tileKeys; ++c)
            acc[c] = zeroRecord();
        accumulateTile<tileKeys>(g.query, kt, layout.headDim, acc);
        float* st = scores + static_cast<std::size_t>(t) * tileKeys * groupRows;
        const int valid = std::min(tileKeys, length - t * tileKeys);
#pragma GCC unroll 4
        for (int c = 0; c < tileKeys; ++c) {
            if constexpr (Masked) {
                const int j = t * tileKeys + c;
                if (j >= g.visible) {
                    acc[c].wide = _mm512_mask_blend_ps(seeingWide(j, g.visible),
                                                       _mm512_set1_ps(-INFINITY), acc[c].wide);
                    acc[c].narrow = _mm256_mask_blend_ps(seeingNarrow(j, g.visible),
                                                         _mm256_set1_ps(-INFINITY), acc[c].narrow);
                }
            }
            storeRecord(st + c * groupRows, acc[c]);
            // The padding keys of the last tile take no part.
            if (c < valid)
                top = maxRecord(top, acc[c]);
        }
    }
}

// exp(score - max) in place for keys [j0, j1), summed per row. Masked: keys
// a causal mask hides from some rows, whose exp (of minus infinity, which exp
// keeps at its smallest value rather than zero) is cleared.
template <bool Masked>
inline void expKeys(int j0, int j1, int visible, float* scores, const Record& top, Record& sum) {
    for (int j = j0; j < j1; ++j) {
        float* s = scores + static_cast<std::size_t>(j) * groupRows;
        __m512 wide = expNonPositive<F16>(_mm512_sub_ps(_mm512_loadu_ps(s), top.wide));
        __m256 narrow = expNonPositive<F8>(_mm256_sub_ps(_mm256_loadu_ps(s + 16), top.narrow));
        if constexpr (Masked) {
            wide = _mm512_maskz_mov_ps(seeingWide(j, visible), wide);
            narrow = _mm256_maskz_mov_ps(seeingNarrow(j, visible), narrow);
        }
        storeRecord(s, {wide, narrow});
        sum.wide = _mm512_add_ps(sum.wide, wide);
        sum.narrow = _mm256_add_ps(sum.narrow, narrow);
    }
}

} // namespace

void attendGroupAvx512(const AttentionLayout& layout, const AttentionGroup& g) {
    const int hd = layout.headDim;
    // With a causal mask, only the keys the group's last row sees.
    const int length =
        g.visible > 0 ? std::min(layout.length, g.visible + g.rows - 1) : layout.length;
    const int tiles = (length + tileKeys - 1) / tileKeys;
    // Keys and tiles every row of the group sees.
    const int open = g.visible > 0 ? std::min(length, g.visible) : length;
    const int openTiles = g.visible > 0 ? open / tileKeys : tiles;
    float* result = g.work;                        // [column][row]
    float* scores = g.work + layout.groupFloats(); // [key][row]
    Record top = {_mm512_set1_ps(-INFINITY), _mm256_set1_ps(-INFINITY)};
    scoreTiles<false>(layout, g, 0, openTiles, length, scores, top);
    scoreTiles<true>(layout, g, openTiles, tiles, length, scores, top);
    // exp while the group's scores are still in L2.
    Record sum = zeroRecord();
    expKeys<false>(0, open, g.visible, scores, top, sum);
    expKeys<true>(open, length, g.visible, scores, top, sum);
    // The product with V, a chunk of keys at a time over all output columns.
    forEachValueTile<chunkKeys>(
        layout, g, scores, length, result,
        [](auto cols, const float* s, const float* panel, int keys, float* r, bool first) {
            productTile<decltype(cols)::value>(s, panel, keys, r, first);
        });
    // Normalised and transposed back into the output rows, eight by eight.
    const __m512 inverseWide = _mm512_div_ps(_mm512_set1_ps(1.0f), sum.wide);
    const __m256 inverse[3] = {_mm512_extractf32x8_ps(inverseWide, 0),
                               _mm512_extractf32x8_ps(inverseWide, 1),
                               _mm256_div_ps(_mm256_set1_ps(1.0f), sum.narrow)};
    storeNormalisedRows(result, inverse, g.rows, hd, g.out, g.stride);
}

} // namespace kr::neural::kernels
