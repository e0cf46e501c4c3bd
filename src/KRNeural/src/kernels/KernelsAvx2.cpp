// Compiled with -mavx2 -mfma -mf16c; called only after the CPU was checked.
#include "Avx2Common.h"
#include "VectorMath.h"

#include <algorithm>
#include <cmath>
#include <immintrin.h>

namespace kr::neural::kernels {

namespace {

template <int Bits>
inline __m256 blockDot(__m256i words, const float* xb) {
    const __m256i mask = _mm256_set1_epi32((1 << Bits) - 1);
    __m256 d0 = _mm256_setzero_ps();
    __m256 d1 = _mm256_setzero_ps();
    constexpr int perWord = 32 / Bits;
    static_assert(perWord % 2 == 0);
    for (int k = 0; k < perWord; k += 2) {
        __m256i q0 = _mm256_and_si256(_mm256_srli_epi32(words, k * Bits), mask);
        __m256i q1 = _mm256_and_si256(_mm256_srli_epi32(words, (k + 1) * Bits), mask);
        d0 = _mm256_fmadd_ps(_mm256_cvtepi32_ps(q0), _mm256_loadu_ps(xb + 8 * k), d0);
        d1 = _mm256_fmadd_ps(_mm256_cvtepi32_ps(q1), _mm256_loadu_ps(xb + 8 * (k + 1)), d1);
    }
    return _mm256_add_ps(d0, d1);
}

// Four rows at once: the input vectors are loaded once for all four, and the
// four independent accumulation chains hide the latency of the multiply-adds,
// which a single row would wait on.
template <int Bits>
void matvecFourRows(const QuantView& m, const float* prepared, float* y, int r) {
    constexpr int perWord = 32 / Bits;
    constexpr int blockElems = 8 * perWord;
    const std::size_t words = m.rowWords();
    const std::size_t groups = m.groupsPerRow();
    const std::size_t esize = dtypeSize(m.affineType);
    const int blocksPerGroup = m.groupSize / blockElems;
    const __m256i mask = _mm256_set1_epi32((1 << Bits) - 1);
    const std::byte* w[4];
    const std::byte* s[4];
    for (int i = 0; i < 4; ++i) {
        w[i] = m.packed + static_cast<std::size_t>(r + i) * words * 4;
        s[i] = m.scales + static_cast<std::size_t>(r + i) * groups * esize;
    }
    __m256 acc0 = _mm256_setzero_ps(), acc1 = _mm256_setzero_ps();
    __m256 acc2 = _mm256_setzero_ps(), acc3 = _mm256_setzero_ps();
    int blk = 0;
    for (std::size_t g = 0; g < groups; ++g) {
        __m256 d0 = _mm256_setzero_ps(), d1 = _mm256_setzero_ps();
        __m256 d2 = _mm256_setzero_ps(), d3 = _mm256_setzero_ps();
        for (int j = 0; j < blocksPerGroup; ++j, ++blk) {
            const float* xb = prepared + blk * blockElems;
            const __m256i w0 =
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(w[0] + 32 * blk));
            const __m256i w1 =
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(w[1] + 32 * blk));
            const __m256i w2 =
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(w[2] + 32 * blk));
            const __m256i w3 =
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(w[3] + 32 * blk));
            for (int k = 0; k < perWord; ++k) {
                const __m256 xv = _mm256_loadu_ps(xb + 8 * k);
                const int shift = k * Bits;
                d0 = _mm256_fmadd_ps(
                    _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(w0, shift), mask)), xv,
                    d0);
                d1 = _mm256_fmadd_ps(
                    _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(w1, shift), mask)), xv,
                    d1);
                d2 = _mm256_fmadd_ps(
                    _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(w2, shift), mask)), xv,
                    d2);
                d3 = _mm256_fmadd_ps(
                    _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(w3, shift), mask)), xv,
                    d3);
            }
        }
        acc0 = _mm256_fmadd_ps(_mm256_set1_ps(loadAffine1(m.affineType, s[0], g)), d0, acc0);
        acc1 = _mm256_fmadd_ps(_mm256_set1_ps(loadAffine1(m.affineType, s[1], g)), d1, acc1);
        acc2 = _mm256_fmadd_ps(_mm256_set1_ps(loadAffine1(m.affineType, s[2], g)), d2, acc2);
        acc3 = _mm256_fmadd_ps(_mm256_set1_ps(loadAffine1(m.affineType, s[3], g)), d3, acc3);
    }
    const __m256 accs[4] = {acc0, acc1, acc2, acc3};
    const float* sums = prepared + preparedLayout(m).sums;
    for (int i = 0; i < 4; ++i) {
        const std::byte* b = m.biases + static_cast<std::size_t>(r + i) * groups * esize;
        __m256 bacc = _mm256_setzero_ps();
        std::size_t g = 0;
        for (; g + 8 <= groups; g += 8)
            bacc =
                _mm256_fmadd_ps(loadAffine8(m.affineType, b, g), _mm256_loadu_ps(sums + g), bacc);
        float total = horizontalSum(_mm256_add_ps(accs[i], bacc));
        for (; g < groups; ++g)
            total += affineAt(m.affineType, b, g) * sums[g];
        y[i] = total;
    }
}

template <int Bits>
void matvecRows(const QuantView& m, const float* x, const float* prepared, float* y, int r0,
                int r1) {
    constexpr int perWord = 32 / Bits;
    constexpr int blockElems = 8 * perWord;
    const std::size_t words = m.rowWords();
    const std::size_t groups = m.groupsPerRow();
    const std::size_t esize = dtypeSize(m.affineType);
    const int fullBlocks = m.cols / blockElems;
    const float* sums = prepared + preparedLayout(m).sums;
    const int groupSize = m.groupSize;
    const std::uint32_t mask = (1u << Bits) - 1;
    int r = r0;
    if (groupSize >= blockElems)
        for (; r + 4 <= r1; r += 4)
            matvecFourRows<Bits>(m, prepared, y + (r - r0), r);
    for (; r < r1; ++r) {
        const std::byte* w = m.packed + static_cast<std::size_t>(r) * words * 4;
        const std::byte* s = m.scales + static_cast<std::size_t>(r) * groups * esize;
        const std::byte* b = m.biases + static_cast<std::size_t>(r) * groups * esize;
        __m256 acc = _mm256_setzero_ps();
        if (groupSize >= blockElems) {
            const int blocksPerGroup = groupSize / blockElems;
            for (int blk = 0, g = 0; blk < fullBlocks; ++g) {
                __m256 d = _mm256_setzero_ps();
                for (int j = 0; j < blocksPerGroup; ++j, ++blk) {
                    __m256i q = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(w + 32 * blk));
                    d = _mm256_add_ps(d, blockDot<Bits>(q, prepared + blk * blockElems));
                }
                acc = _mm256_fmadd_ps(_mm256_set1_ps(loadAffine1(m.affineType, s, g)), d, acc);
            }
        } else {
            // Two groups per block (4 bits, groups of 32): lanes 0-3 hold the
            // first group's words, lanes 4-7 the second's.
            for (int blk = 0; blk < fullBlocks; ++blk) {
                __m256i q = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(w + 32 * blk));
                __m256 d = blockDot<Bits>(q, prepared + blk * blockElems);
                const float s0 = affineAt(m.affineType, s, 2 * blk);
                const float s1 = affineAt(m.affineType, s, 2 * blk + 1);
                acc = _mm256_fmadd_ps(_mm256_setr_ps(s0, s0, s0, s0, s1, s1, s1, s1), d, acc);
            }
        }
        float total = horizontalSum(acc);
        // A trailing part block (only with groups smaller than a block).
        for (std::size_t word = static_cast<std::size_t>(fullBlocks) * 8; word < words; ++word) {
            const std::uint32_t packed = loadU32(w + 4 * word);
            const std::size_t first = word * perWord;
            float part = 0.0f;
            for (int k = 0; k < perWord; ++k)
                part += static_cast<float>((packed >> (k * Bits)) & mask) * x[first + k];
            total += affineAt(m.affineType, s, first / groupSize) * part;
        }
        __m256 bacc = _mm256_setzero_ps();
        std::size_t g = 0;
        for (; g + 8 <= groups; g += 8)
            bacc =
                _mm256_fmadd_ps(loadAffine8(m.affineType, b, g), _mm256_loadu_ps(sums + g), bacc);
        total += horizontalSum(bacc);
        for (; g < groups; ++g)
            total += affineAt(m.affineType, b, g) * sums[g];
        y[r - r0] = total;
    }
}

// Integer products, one group's at a time in 32-bit lanes: the 16-bit high
// parts of the input (see prepareInput) against the packed values unpacked to
// 16-bit lanes, the 8-bit low parts against the packed bytes themselves (one
// multiply per 32 values); scaled once per group by the weights' and the
// input's scale. Fewer instructions per value than the float path, as
// precise.
struct GroupSums {
    __m256i high, low;
};

template <int Bits, int Blocks, bool Interleaved>
__attribute__((always_inline)) inline GroupSums groupSums(const RowUnits<Interleaved>& w,
                                                          const std::int16_t* xHigh,
                                                          const std::int8_t* xLow, int blk) {
    constexpr int blockElems = Bits == 4 ? 64 : 32;
    const __m256i nibble = _mm256_set1_epi8(0x0f);
    const __m256i zero = _mm256_setzero_si256();
    const __m256i ones = _mm256_set1_epi16(1);
    GroupSums sums{_mm256_setzero_si256(), _mm256_setzero_si256()};
    const auto high = [&](__m256i weights, std::size_t offset) {
        const auto* x = reinterpret_cast<const __m256i*>(xHigh + offset);
        sums.high = _mm256_add_epi32(sums.high, _mm256_madd_epi16(weights, _mm256_loadu_si256(x)));
    };
    const auto low = [&](std::size_t offset) {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(xLow + offset));
    };
    for (int j = 0; j < Blocks; ++j, ++blk) {
        const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(w.at(blk)));
        const std::size_t at = static_cast<std::size_t>(blk) * blockElems;
        __m256i pairs; // 16-bit sums of the low parts' products
        if constexpr (Bits == 4) {
            const __m256i lo = _mm256_and_si256(bytes, nibble);
            const __m256i hi = _mm256_and_si256(_mm256_srli_epi16(bytes, 4), nibble);
            high(_mm256_unpacklo_epi8(lo, zero), at);
            high(_mm256_unpackhi_epi8(lo, zero), at + 16);
            high(_mm256_unpacklo_epi8(hi, zero), at + 32);
            high(_mm256_unpackhi_epi8(hi, zero), at + 48);
            pairs = _mm256_add_epi16(_mm256_maddubs_epi16(lo, low(at)),
                                     _mm256_maddubs_epi16(hi, low(at + 32)));
        } else {
            high(_mm256_unpacklo_epi8(bytes, zero), at);
            high(_mm256_unpackhi_epi8(bytes, zero), at + 16);
            pairs = _mm256_maddubs_epi16(bytes, low(at));
        }
        sums.low = _mm256_add_epi32(sums.low, _mm256_madd_epi16(pairs, ones));
    }
    return sums;
}

// high + low / 128 as floats (see prepareInput).
__attribute__((always_inline)) inline __m256 combine(const GroupSums& sums) {
    return _mm256_fmadd_ps(_mm256_cvtepi32_ps(sums.low), _mm256_set1_ps(1.0f / 128.0f),
                           _mm256_cvtepi32_ps(sums.high));
}

// The rows a pass reads, `distance` bytes ahead. Each pass walks several
// streams (two rows' weights, scales and biases) and spends more time per byte
// than a plain read, and the hardware prefetchers alone left one core reading
// memory at half its streaming rate; about a kilobyte ahead keeps the loads
// in flight. Prefetches never fault, so running past the tensor is harmless.
constexpr std::size_t prefetchDistance = 1024;

// How far ahead of its own loads each plain row of a pass fetches its
// weights, one line per 64 bytes beside its products: fetched all at a
// pass's start, a kilobyte ahead, the loads behind the burst held up the
// products (a 4-bit kernel of this path multiplied 14.3 to 17.3 GB/s of
// weights from memory on one core that way, 19.9 to 21.3 with a 2 KiB lead).
constexpr std::size_t integerRowLead = 2048;

// What every row of one product reads of the prepared input.
struct IntegerInput {
    const std::int16_t* xHigh;
    const std::int8_t* xLow;
    const float* sums;
    const float* scales; // zero past the last group, up to a multiple of eight
    std::size_t groups;
    std::size_t rest; // groups past the last multiple of eight
    // The input sums of that last part-vector, zero beyond the row, so that
    // their lanes add nothing whatever the loaded biases hold there.
    alignas(32) float sumsTail[8];
    // Lanes of the next row's biases are cleared rather than multiplied by
    // zero: an infinite bias there would make this row NaN.
    __m256 tailLanes;
};

// `Rows` rows from row r into y. Scales are widened eight groups at a time
// rather than one scalar conversion per group (one chain of dependent
// multiply-adds per row with a conversion in it was what bounded this loop,
// not memory); two rows per pass share every load of the input's 16-bit copy
// and its sums, and give the core two independent chains.
template <int Bits, int Blocks, DType Affine, int Rows, bool Interleaved = false>
inline void integerRows(const QuantView& m, const IntegerInput& in, float* y, int r) {
    constexpr std::size_t esize = Affine == DType::F32 ? 4 : 2;
    const std::size_t groups = in.groups;
    const std::size_t rest = in.rest;
    const std::size_t full = m.rowBytes() & ~std::size_t{63};
    RowUnits<Interleaved> w[Rows];
    const std::byte* s[Rows];
    const std::byte* b[Rows];
    __m256 acc[Rows];
    __m256 bacc[Rows];
#pragma GCC unroll 2
    for (int i = 0; i < Rows; ++i) {
        w[i].w = m.packed + packedOffset(m, r + i, 0);
        if constexpr (Interleaved) {
            if (full < m.rowBytes())
                w[i].tail = m.packed + packedOffset(m, r + i, full);
            w[i].fullUnits = static_cast<int>(full / 32);
        }
        s[i] = m.scales + static_cast<std::size_t>(r + i) * groups * esize;
        b[i] = m.biases + static_cast<std::size_t>(r + i) * groups * esize;
        acc[i] = _mm256_setzero_ps();
        bacc[i] = _mm256_setzero_ps();
    }
    alignas(32) float scale[Rows][8];
    PassLead<Rows> lead(m.rowBytes(), integerRowLead);
    // Plain rows fetch their weights one line per two blocks beside the
    // products (interleaved ones at the pass's start, see matvecRowsInteger).
    const auto fetchAhead = [&](int unit) {
        if constexpr (!Interleaved) {
            for (int j = 0; j < Blocks; ++j)
                if (((unit + j) & 1) == 0) {
                    const std::size_t ahead = lead.offset(32 * static_cast<std::size_t>(unit + j));
#pragma GCC unroll 2
                    for (int i = 0; i < Rows; ++i)
                        _mm_prefetch(reinterpret_cast<const char*>(w[i].w + ahead), _MM_HINT_T0);
                }
        }
    };
    std::size_t g = 0;
    for (; g + 8 <= groups; g += 8) {
        const __m256 inputScales = _mm256_loadu_ps(in.scales + g);
#pragma GCC unroll 2
        for (int i = 0; i < Rows; ++i)
            _mm256_store_ps(scale[i], _mm256_mul_ps(loadAffine8(Affine, s[i], g), inputScales));
        const int blk = static_cast<int>(g) * Blocks;
        for (int k = 0; k < 8; ++k) {
            fetchAhead(blk + k * Blocks);
#pragma GCC unroll 2
            for (int i = 0; i < Rows; ++i) {
                const GroupSums sums =
                    groupSums<Bits, Blocks, Interleaved>(w[i], in.xHigh, in.xLow, blk + k * Blocks);
                acc[i] = _mm256_fmadd_ps(_mm256_set1_ps(scale[i][k]), combine(sums), acc[i]);
            }
        }
    }
    // The last groups of a row whose group count is not a multiple of eight
    // (896 columns hold 14 groups of 64), still eight scales at a time.
    if (rest != 0) {
        const __m256 inputScales = _mm256_loadu_ps(in.scales + g);
#pragma GCC unroll 2
        for (int i = 0; i < Rows; ++i)
            _mm256_store_ps(scale[i], _mm256_mul_ps(loadAffineTail<Affine>(s[i], g, rest, r + i,
                                                                           groups, m.rows),
                                                    inputScales));
        for (std::size_t k = 0; k < rest; ++k) {
            fetchAhead(static_cast<int>(g + k) * Blocks);
#pragma GCC unroll 2
            for (int i = 0; i < Rows; ++i) {
                const GroupSums sums = groupSums<Bits, Blocks, Interleaved>(
                    w[i], in.xHigh, in.xLow, static_cast<int>(g + k) * Blocks);
                acc[i] = _mm256_fmadd_ps(_mm256_set1_ps(scale[i][k]), combine(sums), acc[i]);
            }
        }
    }
    // The bias term: each group's bias times the sum of its inputs.
    for (g = 0; g + 8 <= groups; g += 8) {
        const __m256 sums = _mm256_loadu_ps(in.sums + g);
#pragma GCC unroll 2
        for (int i = 0; i < Rows; ++i)
            bacc[i] = _mm256_fmadd_ps(loadAffine8(Affine, b[i], g), sums, bacc[i]);
    }
    if (rest != 0) {
        const __m256 sums = _mm256_load_ps(in.sumsTail);
#pragma GCC unroll 2
        for (int i = 0; i < Rows; ++i)
            bacc[i] = _mm256_fmadd_ps(
                _mm256_and_ps(loadAffineTail<Affine>(b[i], g, rest, r + i, groups, m.rows),
                              in.tailLanes),
                sums, bacc[i]);
    }
#pragma GCC unroll 2
    for (int i = 0; i < Rows; ++i)
        y[i] = horizontalSum(_mm256_add_ps(acc[i], bacc[i]));
}

template <int Bits, int Blocks, DType Affine>
void matvecRowsInteger(const QuantView& m, const float* prepared, float* y, int r0, int r1) {
    IntegerInput in;
    const PreparedLayout layout = preparedLayout(m);
    in.xHigh = reinterpret_cast<const std::int16_t*>(prepared + layout.integers);
    in.xLow = reinterpret_cast<const std::int8_t*>(in.xHigh + m.cols);
    in.sums = prepared + layout.sums;
    in.scales = prepared + layout.scales;
    std::int32_t setApart;
    std::memcpy(&setApart, prepared + layout.apart, sizeof setApart);
    in.groups = m.groupsPerRow();
    in.rest = in.groups % 8;
    std::fill(std::begin(in.sumsTail), std::end(in.sumsTail), 0.0f);
    std::memcpy(in.sumsTail, in.sums + (in.groups - in.rest), in.rest * sizeof(float));
    in.tailLanes = _mm256_castsi256_ps(_mm256_cmpgt_epi32(
        _mm256_set1_epi32(static_cast<int>(in.rest)), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7)));
    int r = r0;
    const std::size_t rowBytes = m.rowWords() * 4;
    const std::size_t affineBytes = in.groups * (Affine == DType::F32 ? 4 : 2);
    const std::size_t affineDistance = prefetchDistance * affineBytes / rowBytes;
    // Rows in whole groups of four as laid out by interleaveRows (whose
    // bytes lie where the plain layout's would, so the prefetches stay the
    // same), then the rest.
    const int grouped = m.interleaved ? std::min(r1, m.rows & ~3) : r0;
    for (; r + 2 <= grouped; r += 2) {
        const auto row = static_cast<std::size_t>(r);
        prefetchAhead(m.packed + row * rowBytes, 2 * rowBytes, prefetchDistance);
        prefetchAhead(m.scales + row * affineBytes, 2 * affineBytes, affineDistance);
        prefetchAhead(m.biases + row * affineBytes, 2 * affineBytes, affineDistance);
        integerRows<Bits, Blocks, Affine, 2, true>(m, in, y + (r - r0), r);
    }
    if (r < grouped) {
        integerRows<Bits, Blocks, Affine, 1, true>(m, in, y + (r - r0), r);
        ++r;
    }
    for (; r + 2 <= r1; r += 2) {
        const auto row = static_cast<std::size_t>(r);
        prefetchAhead(m.scales + row * affineBytes, 2 * affineBytes, affineDistance);
        prefetchAhead(m.biases + row * affineBytes, 2 * affineBytes, affineDistance);
        integerRows<Bits, Blocks, Affine, 2>(m, in, y + (r - r0), r);
    }
    if (r < r1)
        integerRows<Bits, Blocks, Affine, 1>(m, in, y + (r - r0), r);
    if (setApart != 0)
        addSetApart<Bits, Affine>(m, reinterpret_cast<const SetApart*>(prepared + layout.apart + 2),
                                  setApart, y, r0, r1);
}

template <int Bits, int Blocks>
void matvecRowsIntegerFor(const QuantView& m, const float* prepared, float* y, int r0, int r1) {
    switch (m.affineType) {
    case DType::BF16:
        matvecRowsInteger<Bits, Blocks, DType::BF16>(m, prepared, y, r0, r1);
        return;
    case DType::F32:
        matvecRowsInteger<Bits, Blocks, DType::F32>(m, prepared, y, r0, r1);
        return;
    default:
        matvecRowsInteger<Bits, Blocks, DType::F16>(m, prepared, y, r0, r1);
    }
}

// The group's block count is a constant of each instance, so that a group's
// sum compiles to straight-line code.
void matvecIntegerDispatch(const QuantView& m, const float* prepared, float* y, int r0, int r1) {
    const int blocks = m.groupSize / (m.bits == 4 ? 64 : 32);
    if (m.bits == 4) {
        if (blocks == 1)
            matvecRowsIntegerFor<4, 1>(m, prepared, y, r0, r1);
        else
            matvecRowsIntegerFor<4, 2>(m, prepared, y, r0, r1);
    } else if (blocks == 1) {
        matvecRowsIntegerFor<8, 1>(m, prepared, y, r0, r1);
    } else if (blocks == 2) {
        matvecRowsIntegerFor<8, 2>(m, prepared, y, r0, r1);
    } else {
        matvecRowsIntegerFor<8, 4>(m, prepared, y, r0, r1);
    }
}

} // namespace

void quantMatvecAvx2(const QuantView& m, const float* x, const float* prepared, float* y, int r0,
                     int r1) {
    if (integerPath(m))
        matvecIntegerDispatch(m, prepared, y, r0, r1);
    else if (m.bits == 4)
        matvecRows<4>(m, x, prepared, y, r0, r1);
    else
        matvecRows<8>(m, x, prepared, y, r0, r1);
}

void dequantizeRowsAvx2(const QuantView& m, int r0, int r1, float* out) {
    dequantizeRowsPortable(m, r0, r1, out);
}

namespace {

// How far ahead of its loads a pass over 16-bit rows fetches them. The
// speech decoder's cross-attention reads 1,500 keys and values of 64 halves
// per head, 3 MB a layer from memory for every token: with the hardware
// prefetchers alone one core read them at about 9 GB/s, where the weight
// kernels, fetching 2 KiB ahead, stream 20. Over rows this short 8 KiB (64
// rows) ahead took a token's attention about a tenth below 2 KiB's, and
// 4 KiB between the two.
constexpr std::size_t halfRowLead = 8192;

// `offset` bytes past `base`, which may lie past the end of the rows: a
// prefetch never faults, and the address is formed as an integer.
__attribute__((always_inline)) inline void prefetchLine(const void* base, std::size_t offset) {
    _mm_prefetch(reinterpret_cast<const char*>(reinterpret_cast<std::uintptr_t>(base) + offset),
                 _MM_HINT_T0);
}

// Four rows per pass share each load of x, and their four accumulation chains
// keep the multiply-adds busy while the weight stream arrives.
template <DType Type>
void halfMatvecRows(const std::byte* w, int cols, const float* x, float* y, int r0, int r1) {
    const std::size_t rowBytes = static_cast<std::size_t>(cols) * 2;
    int r = r0;
    for (; r + 4 <= r1; r += 4) {
        const std::byte* w0 = w + static_cast<std::size_t>(r) * rowBytes;
        const std::byte* w1 = w0 + rowBytes;
        const std::byte* w2 = w1 + rowBytes;
        const std::byte* w3 = w2 + rowBytes;
        __m256 a0 = _mm256_setzero_ps(), a1 = _mm256_setzero_ps();
        __m256 a2 = _mm256_setzero_ps(), a3 = _mm256_setzero_ps();
        int i = 0;
        for (; i + 8 <= cols; i += 8) {
            // One line of each row per 32 columns, the lead ahead: short rows
            // (a head's keys) fetch rows further on, long ones their own rest.
            if (i % 32 == 0) {
                const std::size_t ahead = 2 * static_cast<std::size_t>(i) + halfRowLead;
                prefetchLine(w0, ahead);
                prefetchLine(w1, ahead);
                prefetchLine(w2, ahead);
                prefetchLine(w3, ahead);
            }
            const __m256 xv = _mm256_loadu_ps(x + i);
            a0 = _mm256_fmadd_ps(loadAffine8(Type, w0, i), xv, a0);
            a1 = _mm256_fmadd_ps(loadAffine8(Type, w1, i), xv, a1);
            a2 = _mm256_fmadd_ps(loadAffine8(Type, w2, i), xv, a2);
            a3 = _mm256_fmadd_ps(loadAffine8(Type, w3, i), xv, a3);
        }
        float s0 = horizontalSum(a0), s1 = horizontalSum(a1);
        float s2 = horizontalSum(a2), s3 = horizontalSum(a3);
        for (; i < cols; ++i) {
            s0 += loadAffine1(Type, w0, i) * x[i];
            s1 += loadAffine1(Type, w1, i) * x[i];
            s2 += loadAffine1(Type, w2, i) * x[i];
            s3 += loadAffine1(Type, w3, i) * x[i];
        }
        y[r - r0] = s0;
        y[r - r0 + 1] = s1;
        y[r - r0 + 2] = s2;
        y[r - r0 + 3] = s3;
    }
    for (; r < r1; ++r) {
        const std::byte* row = w + static_cast<std::size_t>(r) * rowBytes;
        __m256 a = _mm256_setzero_ps();
        int i = 0;
        for (; i + 8 <= cols; i += 8)
            a = _mm256_fmadd_ps(loadAffine8(Type, row, i), _mm256_loadu_ps(x + i), a);
        float s = horizontalSum(a);
        for (; i < cols; ++i)
            s += loadAffine1(Type, row, i) * x[i];
        y[r - r0] = s;
    }
}

// The same sums as halfMatvecRows over interleaved rows (see RowLayout):
// each row's eight lanes take the row's values in order, then one horizontal
// sum. The four rows of a group are one run of addresses, which memory
// streams far faster than four rows apart (figures in docs/neural-runtime.md);
// each pass fetches its run 4 KiB ahead.
template <DType Type>
void halfMatvecInterleavedRows(const HalfMatrix& m, const float* x, float* y, int r0, int r1) {
    const RowLayout layout = rowLayout(m);
    const std::size_t rowBytes = m.rowBytes();
    const std::size_t full = rowBytes & ~std::size_t{63};
    const int grouped = m.rows & ~3;
    // One row, wherever its 32-byte units lie.
    const auto single = [&](int r) {
        __m256 a = _mm256_setzero_ps();
        for (std::size_t at = 0; at < rowBytes; at += 32) {
            const std::byte* unit = m.data + rowOffset(layout, r, at);
            const float* xu = x + at / 2;
            a = _mm256_fmadd_ps(loadAffine8(Type, unit, 0), _mm256_loadu_ps(xu), a);
            a = _mm256_fmadd_ps(loadAffine8(Type, unit, 8), _mm256_loadu_ps(xu + 8), a);
        }
        y[r - r0] = horizontalSum(a);
    };
    int r = r0;
    for (; r < std::min({r1, grouped, (r0 + 3) & ~3}); ++r)
        single(r);
    for (; r + 4 <= std::min(r1, grouped); r += 4) {
        const std::byte* group = m.data + rowOffset(layout, r, 0);
        __m256 a[4] = {_mm256_setzero_ps(), _mm256_setzero_ps(), _mm256_setzero_ps(),
                       _mm256_setzero_ps()};
        // `vectors` of eight values of each row from `first`, the rows
        // `stride` bytes apart, against x from column `column`.
        const auto add = [&](const std::byte* first, std::size_t stride, int vectors,
                             std::size_t column) {
#pragma GCC unroll 4
            for (int k = 0; k < vectors; ++k) {
                const __m256 xv = _mm256_loadu_ps(x + column + 8 * static_cast<std::size_t>(k));
#pragma GCC unroll 4
                for (int i = 0; i < 4; ++i)
                    a[i] = _mm256_fmadd_ps(loadAffine8(Type, first + stride * i, 8 * k), xv, a[i]);
            }
        };
        std::size_t at = 0;
        for (; at < full; at += 64) {
            const std::byte* block = group + 4 * at;
            for (int line = 0; line < 4; ++line)
                _mm_prefetch(reinterpret_cast<const char*>(block + 4096 + 64 * line), _MM_HINT_T0);
            add(block, 64, 4, at / 2);
        }
        if (at < rowBytes)
            add(group + 4 * full, 32, 2, at / 2);
        for (int i = 0; i < 4; ++i)
            y[r - r0 + i] = horizontalSum(a[i]);
    }
    for (; r < std::min(r1, grouped); ++r)
        single(r);
    // Rows after the last whole group lie plain.
    if (r < r1)
        halfMatvecRows<Type>(m.data, m.cols, x, y + (r - r0), r, r1);
}

template <DType Type>
void widenRange(const std::byte* src, float* dst, std::size_t count) {
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8)
        _mm256_storeu_ps(dst + i, loadAffine8(Type, src, i));
    for (; i < count; ++i)
        dst[i] = loadAffine1(Type, src, i);
}

} // namespace

void halfMatvecAvx2(DType type, const std::byte* w, int cols, const float* x, float* y, int r0,
                    int r1) {
    if (type == DType::BF16)
        halfMatvecRows<DType::BF16>(w, cols, x, y, r0, r1);
    else
        halfMatvecRows<DType::F16>(w, cols, x, y, r0, r1);
}

void halfMatvecInterleavedAvx2(const HalfMatrix& m, const float* x, float* y, int r0, int r1) {
    if (m.type == DType::BF16)
        halfMatvecInterleavedRows<DType::BF16>(m, x, y, r0, r1);
    else
        halfMatvecInterleavedRows<DType::F16>(m, x, y, r0, r1);
}

void widenHalfAvx2(DType type, const std::byte* src, float* dst, std::size_t count) {
    if (type == DType::BF16)
        widenRange<DType::BF16>(src, dst, count);
    else
        widenRange<DType::F16>(src, dst, count);
}

// The same values as the portable preparation (a scale per group, division
// by it, then round to nearest, ties to even; out of range or NaN becomes 0),
// eight at a time: it runs on the calling thread before every product while
// the workers wait, once per layer on an input of the MLP's width.
std::int32_t quantizeInputAvx2(const QuantView& m, const float* x, float* scales,
                               std::int16_t* xHigh, std::int8_t* xLow, SetApart* apart,
                               std::size_t firstGroup, std::size_t endGroup) {
    const __m256 sign = _mm256_set1_ps(-0.0f);
    const __m256 lowest = _mm256_set1_ps(-32768.0f);
    const __m256 highest = _mm256_set1_ps(32767.0f);
    // The kernel's lane order (see prepareInput) with shuffles rather than a
    // scalar gather: this runs on the calling thread before every product.
    const auto packPair = [](__m256i a, __m256i b) { // a then b, as 16-bit lanes
        return _mm256_permute4x64_epi64(_mm256_packs_epi32(a, b), 0xd8);
    };
    // Thirty-two values, eight per vector, as bytes in their order.
    const __m256i byteOrder = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    const auto packBytes = [&](__m256i a, __m256i b, __m256i c, __m256i d) {
        return _mm256_permutevar8x32_epi32(
            _mm256_packs_epi16(_mm256_packs_epi32(a, b), _mm256_packs_epi32(c, d)), byteOrder);
    };
    // Sixty-four values, eight per vector: the even ones and the odd ones
    // (low and high nibbles of packed bytes), eight per vector in order.
    const __m256i evensFirst = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7);
    const auto evensAndOdds = [&](const __m256i* n, __m256i* even, __m256i* odd) {
        for (int k = 0; k < 4; ++k) {
            const __m256i a = _mm256_permutevar8x32_epi32(n[2 * k], evensFirst);
            const __m256i c = _mm256_permutevar8x32_epi32(n[2 * k + 1], evensFirst);
            even[k] = _mm256_permute2x128_si256(a, c, 0x20);
            odd[k] = _mm256_permute2x128_si256(a, c, 0x31);
        }
    };
    const int blockElems = 256 / m.bits;
    std::int32_t count = 0;
    float rest[128];
    for (std::size_t g = firstGroup; g < endGroup; ++g) {
        const float* xg = x + g * m.groupSize;
        __m256 top = _mm256_setzero_ps();
        for (int j = 0; j < m.groupSize; j += 8)
            // NaN as the first operand is passed over, as the portable maximum does.
            top = _mm256_max_ps(_mm256_andnot_ps(sign, _mm256_loadu_ps(xg + j)), top);
        alignas(32) float lanes[8];
        _mm256_store_ps(lanes, top);
        float maxAbs = 0.0f;
        for (float lane : lanes)
            maxAbs = std::max(maxAbs, lane);
        // Counted eight at a time; only a group with few large values (rare)
        // takes the scalar pass that sets them apart.
        const __m256 threshold = _mm256_set1_ps(maxAbs / 8.0f);
        int above = 0;
        for (int j = 0; j < m.groupSize; j += 8)
            above += __builtin_popcount(_mm256_movemask_ps(_mm256_cmp_ps(
                _mm256_andnot_ps(sign, _mm256_loadu_ps(xg + j)), threshold, _CMP_GT_OQ)));
        if (above <= setApartPerGroup)
            maxAbs = setApartLargest(xg, m.groupSize, g * m.groupSize, maxAbs, apart, count, rest);
        const float scale = maxAbs > 0.0f ? maxAbs / 32767.0f : 1.0f;
        scales[g] = scale;
        const __m256 divisor = _mm256_set1_ps(scale);
        // The two parts of eight values: high = round(x / scale), low =
        // round((x / scale - high) * 128), both 0 for NaN or out of range.
        const auto split = [&](const float* src, __m256i& high, __m256i& low) {
            const __m256 v = _mm256_div_ps(_mm256_loadu_ps(src), divisor);
            const __m256 r = _mm256_round_ps(v, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
            const __m256 f =
                _mm256_round_ps(_mm256_mul_ps(_mm256_sub_ps(v, r), _mm256_set1_ps(128.0f)),
                                _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
            const __m256 inRange = _mm256_and_ps(_mm256_cmp_ps(r, lowest, _CMP_GE_OQ),
                                                 _mm256_cmp_ps(r, highest, _CMP_LE_OQ));
            high = _mm256_cvttps_epi32(_mm256_and_ps(r, inRange));
            low = _mm256_cvttps_epi32(_mm256_and_ps(f, inRange));
        };
        for (int b = 0; b < m.groupSize; b += blockElems) {
            __m256i high[8], low[8];
            for (int v = 0; v < blockElems / 8; ++v)
                split(xg + b + 8 * v, high[v], low[v]);
            const std::size_t at = g * m.groupSize + b;
            auto* h = reinterpret_cast<__m256i*>(xHigh + at);
            auto* l = reinterpret_cast<__m256i*>(xLow + at);
            if (m.bits == 8) {
                _mm256_storeu_si256(h, packPair(high[0], high[2]));
                _mm256_storeu_si256(h + 1, packPair(high[1], high[3]));
                _mm256_storeu_si256(l, packBytes(low[0], low[1], low[2], low[3]));
                continue;
            }
            __m256i even[4], odd[4];
            evensAndOdds(high, even, odd);
            _mm256_storeu_si256(h, packPair(even[0], even[2]));
            _mm256_storeu_si256(h + 1, packPair(even[1], even[3]));
            _mm256_storeu_si256(h + 2, packPair(odd[0], odd[2]));
            _mm256_storeu_si256(h + 3, packPair(odd[1], odd[3]));
            evensAndOdds(low, even, odd);
            _mm256_storeu_si256(l, packBytes(even[0], even[1], even[2], even[3]));
            _mm256_storeu_si256(l + 1, packBytes(odd[0], odd[1], odd[2], odd[3]));
        }
    }
    return count;
}

void narrowToHalfAvx2(const float* src, std::uint16_t* dst, std::size_t count) {
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i),
                         _mm256_cvtps_ph(_mm256_loadu_ps(src + i), _MM_FROUND_TO_NEAREST_INT));
    for (; i < count; ++i)
        dst[i] = floatToHalf(src[i]);
}

// Sixty-four columns per pass in eight accumulators, the speech decoder's
// head width, so that its values are read once (two passes of 32 read them a
// second time from the core's cache), fetched ahead as halfMatvecRows does;
// then 32, then eight. Every column still sums its rows in order.
void halfMatvecTransposedAvx2(const std::uint16_t* w, int rows, int cols, const float* x,
                              float* y) {
    const auto at = [&](int r, int c) {
        return _mm256_cvtph_ps(_mm_loadu_si128(
            reinterpret_cast<const __m128i*>(w + static_cast<std::size_t>(r) * cols + c)));
    };
    const std::size_t rowBytes = static_cast<std::size_t>(cols) * 2;
    // Whole rows ahead, at least one, about the lead in bytes.
    const std::size_t aheadRows = std::max<std::size_t>(1, halfRowLead / rowBytes);
    int c = 0;
    for (; c + 64 <= cols; c += 64) {
        __m256 a[8];
        for (auto& v : a)
            v = _mm256_setzero_ps();
        for (int r = 0; r < rows; ++r) {
            const std::size_t ahead =
                ((static_cast<std::size_t>(r) + aheadRows) * cols + c) * sizeof(std::uint16_t);
            prefetchLine(w, ahead);
            prefetchLine(w, ahead + 64);
            const __m256 xr = _mm256_set1_ps(x[r]);
            for (int j = 0; j < 8; ++j)
                a[j] = _mm256_fmadd_ps(xr, at(r, c + 8 * j), a[j]);
        }
        for (int j = 0; j < 8; ++j)
            _mm256_storeu_ps(y + c + 8 * j, a[j]);
    }
    for (; c + 32 <= cols; c += 32) {
        __m256 a0 = _mm256_setzero_ps(), a1 = _mm256_setzero_ps();
        __m256 a2 = _mm256_setzero_ps(), a3 = _mm256_setzero_ps();
        for (int r = 0; r < rows; ++r) {
            const __m256 xr = _mm256_set1_ps(x[r]);
            a0 = _mm256_fmadd_ps(xr, at(r, c), a0);
            a1 = _mm256_fmadd_ps(xr, at(r, c + 8), a1);
            a2 = _mm256_fmadd_ps(xr, at(r, c + 16), a2);
            a3 = _mm256_fmadd_ps(xr, at(r, c + 24), a3);
        }
        _mm256_storeu_ps(y + c, a0);
        _mm256_storeu_ps(y + c + 8, a1);
        _mm256_storeu_ps(y + c + 16, a2);
        _mm256_storeu_ps(y + c + 24, a3);
    }
    for (; c + 8 <= cols; c += 8) {
        __m256 a = _mm256_setzero_ps();
        for (int r = 0; r < rows; ++r)
            a = _mm256_fmadd_ps(_mm256_set1_ps(x[r]), at(r, c), a);
        _mm256_storeu_ps(y + c, a);
    }
    for (; c < cols; ++c) {
        float a = 0.0f;
        for (int r = 0; r < rows; ++r)
            a += x[r] * _cvtsh_ss(w[static_cast<std::size_t>(r) * cols + c]);
        y[c] = a;
    }
}

float dotAvx2(const float* a, const float* b, std::size_t n) {
    __m256 s0 = _mm256_setzero_ps();
    __m256 s1 = _mm256_setzero_ps();
    std::size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        s0 = _mm256_fmadd_ps(_mm256_loadu_ps(a + i), _mm256_loadu_ps(b + i), s0);
        s1 = _mm256_fmadd_ps(_mm256_loadu_ps(a + i + 8), _mm256_loadu_ps(b + i + 8), s1);
    }
    for (; i + 8 <= n; i += 8)
        s0 = _mm256_fmadd_ps(_mm256_loadu_ps(a + i), _mm256_loadu_ps(b + i), s0);
    float s = horizontalSum(_mm256_add_ps(s0, s1));
    for (; i < n; ++i)
        s += a[i] * b[i];
    return s;
}

void axpyAvx2(float a, const float* x, float* y, std::size_t n) {
    const __m256 va = _mm256_set1_ps(a);
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8)
        _mm256_storeu_ps(y + i,
                         _mm256_fmadd_ps(va, _mm256_loadu_ps(x + i), _mm256_loadu_ps(y + i)));
    for (; i < n; ++i)
        y[i] += a * x[i];
}

// Eight keys at a time, each with its own accumulators over the head's
// values, the eight then summed across their lanes together: one vector of
// scores per eight keys rather than a call and a horizontal sum per key. The
// additions are those of dotAvx2 (two chains, even and odd vectors, then
// horizontalSum's pairing), so each score is the dot product to the bit.
// Heads whose width is not a multiple of eight take the portable loop.
//
// The common head widths get their own instances with the width fixed, so
// that the loops over a key's vectors unroll: left as loops (GCC does not
// unroll them at -O2), each key's two chains of multiply-adds ran one key
// after the other, about four times slower.
namespace {

// Eight values of a cached row: floats, or F16 widened on the way (F16C),
// which halves what a long context reads from memory.
inline __m256 load8(const float* p) {
    return _mm256_loadu_ps(p);
}
inline __m256 load8(const std::uint16_t* p) {
    return _mm256_cvtph_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

template <int FixedVectors, class Key>
void scoreKeysOfWidth(const float* q, const Key* keys, int count, int headDim, float* scores) {
    const int vectors = FixedVectors > 0 ? FixedVectors : headDim / 8;
    __m256 query[32];
#pragma GCC unroll 32
    for (int v = 0; v < vectors; ++v)
        query[v] = _mm256_loadu_ps(q + 8 * v);
    const auto lanes = [&](const Key* key) {
        __m256 s0 = _mm256_setzero_ps(), s1 = _mm256_setzero_ps();
        int v = 0;
#pragma GCC unroll 16
        for (; v + 2 <= vectors; v += 2) {
            s0 = _mm256_fmadd_ps(query[v], load8(key + 8 * v), s0);
            s1 = _mm256_fmadd_ps(query[v + 1], load8(key + 8 * v + 8), s1);
        }
        if (v < vectors)
            s0 = _mm256_fmadd_ps(query[v], load8(key + 8 * v), s0);
        return _mm256_add_ps(s0, s1);
    };
    // horizontalSum of two keys' lanes at a time: lane i plus lane i + 4.
    const auto halves = [](__m256 a, __m256 b) {
        return _mm256_add_ps(_mm256_permute2f128_ps(a, b, 0x20),
                             _mm256_permute2f128_ps(a, b, 0x31));
    };
    // Then (l0 + l2) and (l1 + l3) of each key, and their sum.
    const auto pairs = [](__m256 ab, __m256 cd) {
        return _mm256_add_ps(_mm256_shuffle_ps(ab, cd, _MM_SHUFFLE(1, 0, 1, 0)),
                             _mm256_shuffle_ps(ab, cd, _MM_SHUFFLE(3, 2, 3, 2)));
    };
    const __m256i keyOrder = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    int j = 0;
    for (; j + 8 <= count; j += 8) {
        __m256 a[8];
#pragma GCC unroll 8
        for (int k = 0; k < 8; ++k)
            a[k] = lanes(keys + static_cast<std::size_t>(j + k) * headDim);
        // Lanes of m0123: keys 0 and 2 in the lower half, 1 and 3 in the upper.
        const __m256 m0123 = pairs(halves(a[0], a[1]), halves(a[2], a[3]));
        const __m256 m4567 = pairs(halves(a[4], a[5]), halves(a[6], a[7]));
        // Keys 0, 2, 4, 6 in the lower half, 1, 3, 5, 7 in the upper.
        const __m256 sums = _mm256_add_ps(_mm256_shuffle_ps(m0123, m4567, _MM_SHUFFLE(2, 0, 2, 0)),
                                          _mm256_shuffle_ps(m0123, m4567, _MM_SHUFFLE(3, 1, 3, 1)));
        _mm256_storeu_ps(scores + j, _mm256_permutevar8x32_ps(sums, keyOrder));
    }
    for (; j < count; ++j)
        scores[j] = horizontalSum(lanes(keys + static_cast<std::size_t>(j) * headDim));
}

} // namespace

namespace {

template <class Key>
bool scoreKeysOf(const float* q, const Key* keys, int count, int headDim, float* scores) {
    if (headDim % 8 != 0 || headDim > 256)
        return false;
    if (headDim == 64)
        scoreKeysOfWidth<8>(q, keys, count, headDim, scores);
    else if (headDim == 128)
        scoreKeysOfWidth<16>(q, keys, count, headDim, scores);
    else
        scoreKeysOfWidth<0>(q, keys, count, headDim, scores);
    return true;
}

} // namespace

bool scoreKeysAvx2(const float* q, const float* keys, int count, int headDim, float* scores) {
    return scoreKeysOf(q, keys, count, headDim, scores);
}

bool scoreKeysAvx2(const float* q, const std::uint16_t* keys, int count, int headDim,
                   float* scores) {
    return scoreKeysOf(q, keys, count, headDim, scores);
}

namespace {

// `Vectors` x 8 columns of the weighted sum, added to `out`, held in
// registers across all keys.
template <int Vectors, class Value>
void weightedColumns(const float* weights, const Value* values, int count, std::size_t stride,
                     float* out) {
    // Unrolled, or GCC keeps a[] in memory and every multiply-add waits for
    // the store of the one before it (five times slower).
    __m256 a[Vectors];
#pragma GCC unroll 8
    for (int k = 0; k < Vectors; ++k)
        a[k] = _mm256_loadu_ps(out + 8 * k);
    for (int j = 0; j < count; ++j) {
        const __m256 w = _mm256_broadcast_ss(weights + j);
        const Value* v = values + static_cast<std::size_t>(j) * stride;
#pragma GCC unroll 8
        for (int k = 0; k < Vectors; ++k)
            a[k] = _mm256_fmadd_ps(w, load8(v + 8 * k), a[k]);
    }
#pragma GCC unroll 8
    for (int k = 0; k < Vectors; ++k)
        _mm256_storeu_ps(out + 8 * k, a[k]);
}

// The output stays in registers across all keys, 64 columns at a time
// (eight independent chains of multiply-adds): no load and store of it per
// key, as a multiply-add call per key made.
template <class Value>
bool weightedSumOf(const float* weights, const Value* values, int count, int headDim, float* out) {
    if (headDim % 8 != 0)
        return false;
    const auto stride = static_cast<std::size_t>(headDim);
    int c0 = 0;
    for (; c0 + 64 <= headDim; c0 += 64)
        weightedColumns<8>(weights, values + c0, count, stride, out + c0);
    for (; c0 + 32 <= headDim; c0 += 32)
        weightedColumns<4>(weights, values + c0, count, stride, out + c0);
    switch ((headDim - c0) / 8) {
    case 3:
        weightedColumns<3>(weights, values + c0, count, stride, out + c0);
        break;
    case 2:
        weightedColumns<2>(weights, values + c0, count, stride, out + c0);
        break;
    case 1:
        weightedColumns<1>(weights, values + c0, count, stride, out + c0);
        break;
    default:
        break;
    }
    return true;
}

} // namespace

bool weightedSumAvx2(const float* weights, const float* values, int count, int headDim,
                     float* out) {
    return weightedSumOf(weights, values, count, headDim, out);
}

bool weightedSumAvx2(const float* weights, const std::uint16_t* values, int count, int headDim,
                     float* out) {
    return weightedSumOf(weights, values, count, headDim, out);
}

float softmaxUnnormalisedAvx2(float* row, int length) {
    return softmaxRow<F8>(row, length);
}

void geluAvx2(float* x, std::size_t n) {
    geluRange<F8>(x, n);
}

void siluMultiplyAvx2(float* x, const float* up, std::size_t n) {
    siluMultiplyRange<F8>(x, up, n);
}

} // namespace kr::neural::kernels
