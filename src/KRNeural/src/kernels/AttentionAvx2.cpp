// Compiled with -mavx2 -mfma -mf16c; called only after the CPU was checked.
#include "Attention.h"
#include "Avx2Common.h"
#include "VectorMath.h"

#include <cmath>
#include <immintrin.h>

namespace kr::neural::kernels {

namespace {

constexpr int groupRows = AttentionLayout::groupRows;
static_assert(groupRows == 24, "a group is three vectors of eight rows");
constexpr int tileKeys = AttentionLayout::tileKeys;
// Keys per pass of the product with V: this part of the scores (6 KB) and of
// the head's values (16 KB at 64 columns) stay in L1 over all output columns.
constexpr int chunkKeys = 64;

// acc[c] += the sum over j < depth of row j of `rows` (24 values, records
// groupRows apart) times panel[j * Cols + c]: the 24 x Cols register tile of
// both products of the attention (queries by keys, weights by values).
template <int Cols>
__attribute__((always_inline)) inline void accumulateTile(const float* rows, const float* panel,
                                                          int depth, __m256 (&acc)[Cols][3]) {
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
inline void productTile(const float* scores, const float* panel, int keys, float* result,
                        bool first) {
    __m256 acc[Cols][3];
#pragma GCC unroll 4
    for (int c = 0; c < Cols; ++c)
#pragma GCC unroll 3
        for (int i = 0; i < 3; ++i)
            acc[c][i] =
                first ? _mm256_setzero_ps() : _mm256_loadu_ps(result + c * groupRows + 8 * i);
    accumulateTile<Cols>(scores, panel, keys, acc);
#pragma GCC unroll 4
    for (int c = 0; c < Cols; ++c)
#pragma GCC unroll 3
        for (int i = 0; i < 3; ++i)
            _mm256_storeu_ps(result + c * groupRows + 8 * i, acc[c][i]);
}

inline __m256 expScore(const float* s, __m256 top) {
    return expNonPositive<F8>(_mm256_sub_ps(_mm256_loadu_ps(s), top));
}

// The lanes of the rows that see key j under a causal mask: row i sees the
// keys before visible + i, so those of rows i > j - visible.
inline __m256 seeing(int j, int visible, int vector) {
    const __m256i row =
        _mm256_add_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), _mm256_set1_epi32(8 * vector));
    return _mm256_castsi256_ps(_mm256_cmpgt_epi32(row, _mm256_set1_epi32(j - visible)));
}

// Scores of key tiles [t0, t1), written once (no zeroing pass), with the
// row maxima taken while they are in registers. Masked: the tiles a causal
// mask cuts, whose hidden scores become minus infinity.
template <bool Masked>
inline void scoreTiles(const AttentionLayout& layout, const AttentionGroup& g, int t0, int t1,
                       int length, float* scores, __m256 (&top)[3]) {
    for (int t = t0; t < t1; ++t) {
        const float* kt = g.keys + layout.keyIndex(t * tileKeys, 0);
        __m256 acc[tileKeys][3];
#pragma GCC unroll 4
        for (int c = 0; c < tileKeys; ++c)
            acc[c][0] = acc[c][1] = acc[c][2] = _mm256_setzero_ps();
        accumulateTile<tileKeys>(g.query, kt, layout.headDim, acc);
        float* st = scores + static_cast<std::size_t>(t) * tileKeys * groupRows;
        const int valid = std::min(tileKeys, length - t * tileKeys);
#pragma GCC unroll 4
        for (int c = 0; c < tileKeys; ++c) {
            if constexpr (Masked) {
                const int j = t * tileKeys + c;
                if (j >= g.visible)
#pragma GCC unroll 3
                    for (int i = 0; i < 3; ++i)
                        acc[c][i] = _mm256_blendv_ps(_mm256_set1_ps(-INFINITY), acc[c][i],
                                                     seeing(j, g.visible, i));
            }
            _mm256_storeu_ps(st + c * groupRows, acc[c][0]);
            _mm256_storeu_ps(st + c * groupRows + 8, acc[c][1]);
            _mm256_storeu_ps(st + c * groupRows + 16, acc[c][2]);
            // The padding keys of the last tile take no part.
            if (c < valid)
#pragma GCC unroll 3
                for (int i = 0; i < 3; ++i)
                    top[i] = _mm256_max_ps(top[i], acc[c][i]);
        }
    }
}

// exp(score - max) in place for keys [j0, j1), summed per row. Masked: keys
// a causal mask hides from some rows, whose exp (of minus infinity, which exp
// keeps at its smallest value rather than zero) is cleared.
template <bool Masked>
inline void expKeys(int j0, int j1, int visible, float* scores, const __m256 (&top)[3],
                    __m256 (&sum)[3]) {
    for (int j = j0; j < j1; ++j) {
        float* s = scores + static_cast<std::size_t>(j) * groupRows;
#pragma GCC unroll 3
        for (int i = 0; i < 3; ++i) {
            __m256 e = expScore(s + 8 * i, top[i]);
            if constexpr (Masked)
                e = _mm256_and_ps(e, seeing(j, visible, i));
            _mm256_storeu_ps(s + 8 * i, e);
            sum[i] = _mm256_add_ps(sum[i], e);
        }
    }
}

} // namespace

void attendGroup(const AttentionLayout& layout, const AttentionGroup& g) {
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
    __m256 top[3] = {_mm256_set1_ps(-INFINITY), _mm256_set1_ps(-INFINITY),
                     _mm256_set1_ps(-INFINITY)};
    scoreTiles<false>(layout, g, 0, openTiles, length, scores, top);
    scoreTiles<true>(layout, g, openTiles, tiles, length, scores, top);
    // exp while the group's scores are still in L2.
    __m256 sum[3] = {_mm256_setzero_ps(), _mm256_setzero_ps(), _mm256_setzero_ps()};
    expKeys<false>(0, open, g.visible, scores, top, sum);
    expKeys<true>(open, length, g.visible, scores, top, sum);
    const __m256 s0 = sum[0], s1 = sum[1], s2 = sum[2];
    const __m256 one = _mm256_set1_ps(1.0f);
    const __m256 inverse[3] = {_mm256_div_ps(one, s0), _mm256_div_ps(one, s1),
                               _mm256_div_ps(one, s2)};
    // The product with V, a chunk of keys at a time over all output columns.
    forEachValueTile<chunkKeys>(
        layout, g, scores, length, result,
        [](auto cols, const float* s, const float* panel, int keys, float* r, bool first) {
            productTile<decltype(cols)::value>(s, panel, keys, r, first);
        });
    // Normalised and transposed back into the output rows, eight by eight.
    storeNormalisedRows(result, inverse, g.rows, hd, g.out, g.stride);
}

} // namespace kr::neural::kernels
