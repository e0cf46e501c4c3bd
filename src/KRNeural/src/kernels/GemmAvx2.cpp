// Compiled with -mavx2 -mfma -mf16c; called only after the CPU was checked.
#include "Avx2Common.h"
#include "Gemm.h"

#include <algorithm>

namespace kr::neural::kernels {

namespace {

// Writes eight rows of eight columns, row i given by `row(i, k)` (eight
// values from column k, zero for rows past the matrix), into the panel's
// half `half` as [column][row]; a last part of fewer than eight columns is
// read one value at a time through `at(i, k)`.
template <typename Row, typename At>
inline void packHalfPanel(int depth, int half, float* panel, Row row, At at) {
    int k = 0;
    for (; k + 8 <= depth; k += 8) {
        __m256 a[8];
        for (int i = 0; i < 8; ++i)
            a[i] = row(i, k);
        transpose8(a);
        for (int j = 0; j < 8; ++j)
            _mm256_storeu_ps(panel + static_cast<std::size_t>(k + j) * panelRows + 8 * half, a[j]);
    }
    for (; k < depth; ++k)
        for (int i = 0; i < 8; ++i)
            panel[static_cast<std::size_t>(k) * panelRows + 8 * half + i] = at(i, k);
}

// Eight rows at a time: the words (4 bits) or double words (8 bits) of eight
// rows at one column are gathered into one vector, so each of their values
// is one shift, mask, conversion and multiply-add for all eight rows, with the
// rows' scales and biases loaded once per group.
// Bytes ahead of the gathered words that packing prefetches in each row.
constexpr int packPrefetchAhead = 512;

template <int Bits>
void packQuantPanel(const QuantView& m, int r0, int k0, int depth, float* panel) {
    constexpr int perWord = 32 / Bits;
    const auto rowBytes = static_cast<int>(m.rowWords() * 4);
    const std::size_t groups = m.groupsPerRow();
    const __m256i mask = _mm256_set1_epi32((1 << Bits) - 1);
    for (int half = 0; half < 2; ++half) {
        const int first = r0 + 8 * half;
        const int count = std::clamp(m.rows - first, 0, 8);
        float* out = panel + 8 * half;
        if (count == 0) {
            for (int k = 0; k < depth; ++k)
                _mm256_storeu_ps(out + static_cast<std::size_t>(k) * panelRows,
                                 _mm256_setzero_ps());
            continue;
        }
        // Rows past the matrix read its last row again and are cleared. Each
        // lane's 64-byte block b lies at start + b * step from base (64 bytes
        // a block in the plain layout, 256 interleaved), a last 32-byte half
        // at `half`.
        const int full = rowBytes & ~63;
        const std::byte* base = m.packed + packedOffset(m, first, 0);
        alignas(32) int start[8], step[8], halfAt[8], offsets[8];
        for (int i = 0; i < 8; ++i) {
            const RowBlocks blocks = rowBlocks(m, first + std::min(i, count - 1), base);
            start[i] = blocks.first;
            step[i] = blocks.step;
            halfAt[i] = blocks.half;
        }
        const auto load8 = [](const int* v) {
            return _mm256_load_si256(reinterpret_cast<const __m256i*>(v));
        };
        const __m256i startOffsets = load8(start), stepOffsets = load8(step);
        const __m256i halfOffsets = load8(halfAt);
        __m256i rowOffsets = startOffsets;
        const __m256 keep = _mm256_castsi256_ps(_mm256_cmpgt_epi32(
            _mm256_set1_epi32(count), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7)));
        alignas(32) float scale[8], bias[8];
        for (int k = 0; k < depth; k += perWord) {
            const int column = k0 + k;
            if (k == 0 || column % m.groupSize == 0) {
                const std::size_t g = static_cast<std::size_t>(column / m.groupSize);
                for (int i = 0; i < 8; ++i) {
                    const std::size_t at =
                        static_cast<std::size_t>(first + std::min(i, count - 1)) * groups + g;
                    scale[i] = affineAt(m.affineType, m.scales, at);
                    bias[i] = affineAt(m.affineType, m.biases, at);
                }
            }
            // The rows stream from memory side by side, eight at a time; the
            // prefetchers alone kept the gathers waiting.
            const int byte = column * Bits / 8;
            if (k == 0 || byte % 64 == 0) {
                rowOffsets = byte < full
                                 ? _mm256_add_epi32(startOffsets,
                                                    _mm256_mullo_epi32(_mm256_set1_epi32(byte / 64),
                                                                       stepOffsets))
                                 : halfOffsets;
                _mm256_store_si256(reinterpret_cast<__m256i*>(offsets), rowOffsets);
                for (int i = 0; i < 8; ++i)
                    _mm_prefetch(reinterpret_cast<const char*>(base + offsets[i] +
                                                               step[i] / 64 * packPrefetchAhead),
                                 _MM_HINT_T0);
            }
            const __m256 s = _mm256_and_ps(_mm256_load_ps(scale), keep);
            const __m256 b = _mm256_and_ps(_mm256_load_ps(bias), keep);
            const __m256i words = _mm256_i32gather_epi32(
                reinterpret_cast<const int*>(base + (byte < full ? byte % 64 : byte - full)),
                rowOffsets, 1);
#pragma GCC unroll 8
            for (int j = 0; j < perWord; ++j) {
                const __m256i q = _mm256_and_si256(_mm256_srli_epi32(words, j * Bits), mask);
                _mm256_storeu_ps(out + static_cast<std::size_t>(k + j) * panelRows,
                                 _mm256_fmadd_ps(s, _mm256_cvtepi32_ps(q), b));
            }
        }
    }
}

template <DType Type>
void packHalfTypePanel(const HalfMatrix& m, int r0, int k0, int depth, float* panel) {
    const RowLayout layout = rowLayout(m);
    for (int half = 0; half < 2; ++half) {
        const int first = r0 + 8 * half;
        // Value k0 + k of row first + i; eight from there lie together in
        // either layout (k0 and k are multiples of eight where there are).
        const auto at = [&](int i, int k) {
            return m.data + rowOffset(layout, first + i, 2 * static_cast<std::size_t>(k0 + k));
        };
        packHalfPanel(
            depth, half, panel,
            [&](int i, int k) {
                return first + i < m.rows ? loadAffine8(Type, at(i, k), 0) : _mm256_setzero_ps();
            },
            [&](int i, int k) {
                return first + i < m.rows ? loadAffine1(Type, at(i, k), 0) : 0.0f;
            });
    }
}

// y[t][..] (+)= x[t] times the panel for Tokens input rows: 2 x Tokens
// accumulators, and per column two loads of the panel and one broadcast per
// input row for 2 x Tokens multiply-adds.
template <int Tokens>
void multiplyRows(const float* x, std::size_t ldx, const float* panel, int depth, float* y,
                  std::size_t ldy, int width, bool accumulate) {
    __m256 c[Tokens][2];
#pragma GCC unroll 6
    for (int t = 0; t < Tokens; ++t)
        c[t][0] = c[t][1] = _mm256_setzero_ps();
        // Unrolled: the loop's own instructions were a visible share of a pass.
#pragma GCC unroll 4
    for (int k = 0; k < depth; ++k) {
        const __m256 b0 = _mm256_load_ps(panel + static_cast<std::size_t>(k) * panelRows);
        const __m256 b1 = _mm256_load_ps(panel + static_cast<std::size_t>(k) * panelRows + 8);
#pragma GCC unroll 6
        for (int t = 0; t < Tokens; ++t) {
            const __m256 a = _mm256_broadcast_ss(x + t * ldx + k);
            c[t][0] = _mm256_fmadd_ps(a, b0, c[t][0]);
            c[t][1] = _mm256_fmadd_ps(a, b1, c[t][1]);
        }
    }
    if (width == panelRows) {
#pragma GCC unroll 6
        for (int t = 0; t < Tokens; ++t) {
            float* yt = y + t * ldy;
            if (accumulate) {
                c[t][0] = _mm256_add_ps(c[t][0], _mm256_loadu_ps(yt));
                c[t][1] = _mm256_add_ps(c[t][1], _mm256_loadu_ps(yt + 8));
            }
            _mm256_storeu_ps(yt, c[t][0]);
            _mm256_storeu_ps(yt + 8, c[t][1]);
        }
        return;
    }
    // The last panel of a matrix whose rows are not a multiple of sixteen.
    alignas(32) float part[panelRows];
#pragma GCC unroll 6
    for (int t = 0; t < Tokens; ++t) {
        _mm256_store_ps(part, c[t][0]);
        _mm256_store_ps(part + 8, c[t][1]);
        float* yt = y + t * ldy;
        for (int j = 0; j < width; ++j)
            yt[j] = accumulate ? yt[j] + part[j] : part[j];
    }
}

} // namespace

void packPanel(const QuantView& m, int r0, int k0, int depth, float* panel) {
    if (m.bits == 4)
        packQuantPanel<4>(m, r0, k0, depth, panel);
    else
        packQuantPanel<8>(m, r0, k0, depth, panel);
}

void packPanel(const HalfMatrix& m, int r0, int k0, int depth, float* panel) {
    if (m.type == DType::BF16)
        packHalfTypePanel<DType::BF16>(m, r0, k0, depth, panel);
    else
        packHalfTypePanel<DType::F16>(m, r0, k0, depth, panel);
}

void packPanel(const float* w, int rows, int cols, int r0, int k0, int depth, float* panel) {
    for (int half = 0; half < 2; ++half) {
        const int first = r0 + 8 * half;
        const auto at = [&](int i, int k) {
            return w + static_cast<std::size_t>(first + i) * cols + k0 + k;
        };
        packHalfPanel(
            depth, half, panel,
            [&](int i, int k) {
                return first + i < rows ? _mm256_loadu_ps(at(i, k)) : _mm256_setzero_ps();
            },
            [&](int i, int k) { return first + i < rows ? *at(i, k) : 0.0f; });
    }
}

void multiplyPanel(const float* x, std::size_t ldx, int tokens, const float* panel, int depth,
                   float* y, std::size_t ldy, int width, bool accumulate) {
    switch (tokens) {
    case 6:
        multiplyRows<6>(x, ldx, panel, depth, y, ldy, width, accumulate);
        break;
    case 5:
        multiplyRows<5>(x, ldx, panel, depth, y, ldy, width, accumulate);
        break;
    case 4:
        multiplyRows<4>(x, ldx, panel, depth, y, ldy, width, accumulate);
        break;
    case 3:
        multiplyRows<3>(x, ldx, panel, depth, y, ldy, width, accumulate);
        break;
    case 2:
        multiplyRows<2>(x, ldx, panel, depth, y, ldy, width, accumulate);
        break;
    default:
        multiplyRows<1>(x, ldx, panel, depth, y, ldy, width, accumulate);
        break;
    }
}

} // namespace kr::neural::kernels
