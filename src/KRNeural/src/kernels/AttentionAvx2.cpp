// Compiled with -mavx2 -mfma -mf16c; called only after the CPU was checked.
#include "Attention.h"
#include "Avx2Common.h"
#include "VectorMath.h"

#include <cmath>
#include <immintrin.h>

namespace kr::neural::kernels {

namespace {

constexpr int groupRows = AttentionLayout::groupRows;
constexpr int tileKeys = AttentionLayout::tileKeys;
constexpr int tileCols = AttentionLayout::tileCols;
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

} // namespace

void attendGroup(const AttentionLayout& layout, const AttentionGroup& g) {
    const int hd = layout.headDim;
    // With a causal mask, only the keys the group's last row sees.
    const int length =
        g.visible > 0 ? std::min(layout.length, g.visible + g.rows - 1) : layout.length;
    const int tiles = (length + tileKeys - 1) / tileKeys;
    // Row i sees the keys before visible + i: for a key j from `visible` on,
    // the lanes of rows i > j - visible.
    const __m256i rowIndex[3] = {_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7),
                                 _mm256_setr_epi32(8, 9, 10, 11, 12, 13, 14, 15),
                                 _mm256_setr_epi32(16, 17, 18, 19, 20, 21, 22, 23)};
    const auto seeing = [&](int j, int i) {
        return _mm256_castsi256_ps(
            _mm256_cmpgt_epi32(rowIndex[i], _mm256_set1_epi32(j - g.visible)));
    };
    const bool masked = g.visible > 0;
    const __m256 minusInfinity = _mm256_set1_ps(-INFINITY);
    float* result = g.work;                        // [column][row]
    float* scores = g.work + layout.groupFloats(); // [key][row]
    // Scores, written once by the kernel (no zeroing pass), with the row
    // maxima taken while they are in registers.
    __m256 m0 = _mm256_set1_ps(-INFINITY), m1 = m0, m2 = m0;
    for (int t = 0; t < tiles; ++t) {
        const float* kt = g.keys + layout.keyIndex(t * tileKeys, 0);
        __m256 acc[tileKeys][3];
#pragma GCC unroll 4
        for (int c = 0; c < tileKeys; ++c)
            acc[c][0] = acc[c][1] = acc[c][2] = _mm256_setzero_ps();
        accumulateTile<tileKeys>(g.query, kt, hd, acc);
        float* st = scores + static_cast<std::size_t>(t) * tileKeys * groupRows;
        const int valid = std::min(tileKeys, length - t * tileKeys);
#pragma GCC unroll 4
        for (int c = 0; c < tileKeys; ++c) {
            const int j = t * tileKeys + c;
            if (masked && j >= g.visible && c < valid)
                for (int i = 0; i < 3; ++i)
                    acc[c][i] = _mm256_blendv_ps(minusInfinity, acc[c][i], seeing(j, i));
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
    for (int j = 0; j < length; ++j) {
        float* s = scores + static_cast<std::size_t>(j) * groupRows;
        __m256 e0 = expScore(s, m0);
        __m256 e1 = expScore(s + 8, m1);
        __m256 e2 = expScore(s + 16, m2);
        if (masked && j >= g.visible) {
            // exp keeps minus infinity at its smallest value, not at zero.
            e0 = _mm256_and_ps(e0, seeing(j, 0));
            e1 = _mm256_and_ps(e1, seeing(j, 1));
            e2 = _mm256_and_ps(e2, seeing(j, 2));
        }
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
    for (int j0 = 0; j0 < length; j0 += chunkKeys) {
        const int keys = std::min(chunkKeys, length - j0);
        const float* s = scores + static_cast<std::size_t>(j0) * groupRows;
        for (int c0 = 0; c0 < hd; c0 += tileCols) {
            const float* panel = g.values + layout.valueIndex(j0, c0);
            float* r = result + c0 * groupRows;
            switch (std::min(tileCols, hd - c0)) {
            case 4:
                productTile<4>(s, panel, keys, r, j0 == 0);
                break;
            case 3:
                productTile<3>(s, panel, keys, r, j0 == 0);
                break;
            case 2:
                productTile<2>(s, panel, keys, r, j0 == 0);
                break;
            default:
                productTile<1>(s, panel, keys, r, j0 == 0);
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
                a[c] = _mm256_mul_ps(_mm256_loadu_ps(result + (c0 + c) * groupRows + 8 * i),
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
            g.out[r * g.stride + c] = result[c * groupRows + r] * scales[r];
}

} // namespace kr::neural::kernels
