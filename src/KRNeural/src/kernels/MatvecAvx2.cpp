// Compiled with -mavx2 -mfma -mf16c; called only after the CPU was checked.
// The 256-bit integer mat-vec product of decoding for 4-bit weights.
//
// The input is a 16-bit integer per value, q = round(x / scale), with a scale
// per 64 values (their largest magnitude over 127 * 256, after the group's
// outliers were set apart as the other forms do), held in two signed bytes,
// q = 256 * high + low. AVX2's byte multiply-add (unsigned weight bytes times
// signed input bytes, pairs summed into 16-bit lanes) then takes the weight
// nibbles as they are: per 32 weight bytes (64 values) four byte
// multiply-adds, two additions and two widening multiply-adds (the high
// digit's by 256) leave the exact integer sums in 32-bit lanes, converted
// once and scaled by the weights' and the input's scale together. The 16-bit
// high and 8-bit low parts against weights widened to 16-bit lanes took four
// unpacks and one more multiply per 32 weight bytes, and two conversions per
// group; a scale per eight values (each 32-bit lane's own) cost a multiply
// more per 32 weight bytes and ran about a tenth slower.
//
// One byte per value (a scale per eight values over 127) halved the
// multiplies again, but rounded each input by up to 1/254 of its eight's
// largest: on the tiny models with two outlier channels the logits moved by
// up to 0.15 from the portable kernels' (bound 3e-2, and 0.1 to 0.2 of what
// the 4-bit format itself moves them), and an F16 cache against an F32 one
// by 6e-3 (bound 1e-3), since every small change of an input re-rounds it.
// Two bytes keep every such case within its bound.
//
// What the rounding leaves is kept from the products in two ways: the bias
// term takes the input's exact group sums (the rounding errors never meet
// the biases), and each group's errors are summed at preparation and added
// back times the weights' scale and the middle level 7.5, so that what
// remains meets q - 7.5 rather than the levels 0 to 15 themselves, whose
// mean alone would carry every error into the product.

#include "Avx2Common.h"

#include <algorithm>
#include <immintrin.h>

namespace kr::neural::kernels {

namespace {

// The level the rounding errors are centred on: the middle of 0 to 15.
constexpr float byteCentre = 7.5f;

// What the largest magnitude of 64 values is scaled to: 127 * 256, so that
// the high digit of every value stays within [-127, 127] and the low one,
// the low byte taken as signed, within [-128, 127].
constexpr float digitRange = 32512.0f;

// What every row of one product reads of the prepared input.
struct ByteInput {
    const std::int8_t* bytes; // per 64 columns: the high digits' 32 even and 32 odd, the low's
    const float* unitScales;  // one per 64 columns
    const float* sums;
    const float* corrections; // per group: centre * its rounding errors, zero past the last
    std::size_t groups;
    std::size_t rest; // groups past the last multiple of eight
    // The input sums and corrections of that last part-vector, zero beyond
    // the row, so that their lanes add nothing whatever the loaded affine
    // values hold there.
    alignas(32) float sumsTail[8];
    alignas(32) float correctionsTail[8];
    alignas(32) float unitScalesTail[8]; // with one unit a group
    // Lanes of the next row's affine values are cleared rather than
    // multiplied by zero: an infinite value there would make this row NaN.
    __m256 tailLanes;
};

// One 32-byte unit of weights (64 columns) against its input's two digits
// (`x`: the high digit's even and odd columns, then the low digit's): in
// 32-bit lanes the exact integer sums 256 * high + low, eight columns each. A
// 16-bit lane holds four products of at most 15 * 128, far from saturating,
// and a unit's sums stay below 2^22, which a float holds.
__attribute__((always_inline)) inline __m256i unitSums(__m256i weights, const __m256i (&x)[4]) {
    const __m256i nibble = _mm256_set1_epi8(0x0f);
    const __m256i lo = _mm256_and_si256(weights, nibble);
    const __m256i hi = _mm256_and_si256(_mm256_srli_epi16(weights, 4), nibble);
    const __m256i high =
        _mm256_add_epi16(_mm256_maddubs_epi16(lo, x[0]), _mm256_maddubs_epi16(hi, x[1]));
    const __m256i low =
        _mm256_add_epi16(_mm256_maddubs_epi16(lo, x[2]), _mm256_maddubs_epi16(hi, x[3]));
    return _mm256_add_epi32(_mm256_madd_epi16(high, _mm256_set1_epi16(256)),
                            _mm256_madd_epi16(low, _mm256_set1_epi16(1)));
}

// How far ahead of the pass the scales and biases are fetched, and, rows laid
// out four by four (read only after a switch of kernels; see KernelsAvx2.cpp),
// their weights, all at a pass's start.
constexpr std::size_t prefetchDistance = 1024;

// How far ahead of its own loads each plain row of a pass fetches its
// weights, one line per 64 bytes beside its products. Fetched all at a pass's
// start, a kilobyte ahead as the high and low parts' kernel does, the loads
// behind the burst held up the products: one core multiplied 14.3 to 17.3
// GB/s of weights from memory (1536, 896 and 8960 columns) where spread out,
// 1 KiB ahead, it took 17.7 to 20.6, 2 KiB 19.9 to 21.3 and 4 KiB 17.2 to
// 20.1.
constexpr std::size_t rowLead = 2048;

// `Rows` rows from row r into y. Weight scales are widened eight groups at a
// time; the rows of a pass share every load of the input.
template <int Blocks, DType Affine, int Rows, bool Interleaved>
inline void byteRows(const QuantView& m, const ByteInput& in, float* y, int r) {
    constexpr std::size_t esize = Affine == DType::F32 ? 4 : 2;
    const std::size_t groups = in.groups;
    const std::size_t full = m.rowBytes() & ~std::size_t{63};
    RowUnits<Interleaved> w[Rows];
    const std::byte* s[Rows];
    const std::byte* b[Rows];
    __m256 acc[Rows];
    __m256 bacc[Rows];
#pragma GCC unroll 4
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
    PassLead<Rows> lead(m.rowBytes(), rowLead);
    // Groups [g, g + count) of the row, their weight scales in `scale`.
    const auto groupsFrom = [&](std::size_t g, std::size_t count) {
        for (std::size_t k = 0; k < count; ++k) {
            __m256 part[Rows];
            for (int j = 0; j < Blocks; ++j) {
                const int unit = static_cast<int>(g + k) * Blocks + j;
                const auto* at = reinterpret_cast<const __m256i*>(in.bytes + 128 * unit);
                const __m256i x[4] = {_mm256_loadu_si256(at), _mm256_loadu_si256(at + 1),
                                      _mm256_loadu_si256(at + 2), _mm256_loadu_si256(at + 3)};
                if constexpr (!Interleaved) {
                    if ((unit & 1) == 0) {
                        const std::size_t ahead = lead.offset(32 * static_cast<std::size_t>(unit));
#pragma GCC unroll 4
                        for (int i = 0; i < Rows; ++i)
                            _mm_prefetch(reinterpret_cast<const char*>(w[i].w + ahead),
                                         _MM_HINT_T0);
                    }
                }
#pragma GCC unroll 4
                for (int i = 0; i < Rows; ++i) {
                    const __m256i weights =
                        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(w[i].at(unit)));
                    const __m256 sums = _mm256_cvtepi32_ps(unitSums(weights, x));
                    if constexpr (Blocks == 1) {
                        part[i] = sums;
                    } else {
                        const __m256 unitScale = _mm256_broadcast_ss(in.unitScales + unit);
                        part[i] = j == 0 ? _mm256_mul_ps(sums, unitScale)
                                         : _mm256_fmadd_ps(sums, unitScale, part[i]);
                    }
                }
            }
#pragma GCC unroll 4
            for (int i = 0; i < Rows; ++i)
                acc[i] = _mm256_fmadd_ps(part[i], _mm256_set1_ps(scale[i][k]), acc[i]);
        }
    };
    std::size_t g = 0;
    for (; g + 8 <= groups; g += 8) {
        const __m256 sums = _mm256_loadu_ps(in.sums + g);
        const __m256 corrections = _mm256_loadu_ps(in.corrections + g);
        // With one unit a group, the input's scales join the weights'.
        const __m256 inputScales =
            Blocks == 1 ? _mm256_loadu_ps(in.unitScales + g) : _mm256_set1_ps(1.0f);
#pragma GCC unroll 4
        for (int i = 0; i < Rows; ++i) {
            const __m256 ws = loadAffine8(Affine, s[i], g);
            _mm256_store_ps(scale[i], _mm256_mul_ps(ws, inputScales));
            bacc[i] = _mm256_fmadd_ps(loadAffine8(Affine, b[i], g), sums, bacc[i]);
            bacc[i] = _mm256_fmadd_ps(ws, corrections, bacc[i]);
        }
        groupsFrom(g, 8);
    }
    // The last groups of a row whose group count is not a multiple of eight
    // (896 columns hold 14 groups of 64), still eight at a time.
    if (in.rest != 0) {
        const __m256 sums = _mm256_load_ps(in.sumsTail);
        const __m256 corrections = _mm256_load_ps(in.correctionsTail);
        const __m256 inputScales =
            Blocks == 1 ? _mm256_load_ps(in.unitScalesTail) : _mm256_set1_ps(1.0f);
#pragma GCC unroll 4
        for (int i = 0; i < Rows; ++i) {
            const __m256 ws = _mm256_and_ps(
                loadAffineTail<Affine>(s[i], g, in.rest, r + i, groups, m.rows), in.tailLanes);
            _mm256_store_ps(scale[i], _mm256_mul_ps(ws, inputScales));
            const __m256 bs = _mm256_and_ps(
                loadAffineTail<Affine>(b[i], g, in.rest, r + i, groups, m.rows), in.tailLanes);
            bacc[i] = _mm256_fmadd_ps(bs, sums, bacc[i]);
            bacc[i] = _mm256_fmadd_ps(ws, corrections, bacc[i]);
        }
        groupsFrom(g, in.rest);
    }
#pragma GCC unroll 4
    for (int i = 0; i < Rows; ++i)
        y[i] = horizontalSum(_mm256_add_ps(acc[i], bacc[i]));
}

// Four rows per pass share each load of the input.
constexpr int passRows = 4;

template <int Blocks, DType Affine>
void byteMatvec(const QuantView& m, const float* prepared, float* y, int r0, int r1) {
    const PreparedLayout layout = preparedLayout(m);
    ByteInput in;
    in.bytes = reinterpret_cast<const std::int8_t*>(prepared + layout.integers);
    in.unitScales = prepared + layout.unitScales;
    in.sums = prepared + layout.sums;
    in.corrections = prepared + layout.scales;
    in.groups = m.groupsPerRow();
    in.rest = in.groups % 8;
    std::fill(std::begin(in.sumsTail), std::end(in.sumsTail), 0.0f);
    std::fill(std::begin(in.correctionsTail), std::end(in.correctionsTail), 0.0f);
    const std::size_t last = in.groups - in.rest;
    std::memcpy(in.sumsTail, in.sums + last, in.rest * sizeof(float));
    std::memcpy(in.correctionsTail, in.corrections + last, in.rest * sizeof(float));
    std::fill(std::begin(in.unitScalesTail), std::end(in.unitScalesTail), 0.0f);
    if (Blocks == 1)
        std::memcpy(in.unitScalesTail, in.unitScales + last, in.rest * sizeof(float));
    in.tailLanes = _mm256_castsi256_ps(_mm256_cmpgt_epi32(
        _mm256_set1_epi32(static_cast<int>(in.rest)), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7)));
    std::int32_t setApart;
    std::memcpy(&setApart, prepared + layout.apart, sizeof setApart);
    const std::size_t rowBytes = m.rowBytes();
    const std::size_t affineBytes = in.groups * (Affine == DType::F32 ? 4 : 2);
    const std::size_t affineDistance = prefetchDistance * affineBytes / rowBytes;
    const auto pass = [&](auto rows, auto interleaved, int r) {
        constexpr int Rows = decltype(rows)::value;
        const auto row = static_cast<std::size_t>(r);
        if (decltype(interleaved)::value)
            prefetchAhead(m.packed + row * rowBytes, Rows * rowBytes, prefetchDistance);
        prefetchAhead(m.scales + row * affineBytes, Rows * affineBytes, affineDistance);
        prefetchAhead(m.biases + row * affineBytes, Rows * affineBytes, affineDistance);
        byteRows<Blocks, Affine, Rows, decltype(interleaved)::value>(m, in, y + (r - r0), r);
    };
    using One = std::integral_constant<int, 1>;
    using Full = std::integral_constant<int, passRows>;
    int r = r0;
    // Rows in whole groups of four as laid out by interleaveRows (whose
    // bytes lie where the plain layout's would, so the prefetches stay the
    // same), then the rest.
    const int grouped = m.interleaved ? std::min(r1, m.rows & ~3) : r0;
    for (; r + passRows <= grouped; r += passRows)
        pass(Full{}, std::true_type{}, r);
    for (; r < grouped; ++r)
        pass(One{}, std::true_type{}, r);
    for (; r + passRows <= r1; r += passRows)
        pass(Full{}, std::false_type{}, r);
    for (; r < r1; ++r)
        pass(One{}, std::false_type{}, r);
    if (setApart != 0)
        addSetApart<4, Affine>(m, reinterpret_cast<const SetApart*>(prepared + layout.apart + 2),
                               setApart, y, r0, r1);
}

template <int Blocks>
void byteMatvecFor(const QuantView& m, const float* prepared, float* y, int r0, int r1) {
    switch (m.affineType) {
    case DType::BF16:
        byteMatvec<Blocks, DType::BF16>(m, prepared, y, r0, r1);
        return;
    case DType::F32:
        byteMatvec<Blocks, DType::F32>(m, prepared, y, r0, r1);
        return;
    default:
        byteMatvec<Blocks, DType::F16>(m, prepared, y, r0, r1);
    }
}

} // namespace

void quantMatvecBytesAvx2(const QuantView& m, const float* prepared, float* y, int r0, int r1) {
    // Groups of 64 or 128 (integerPath; the loader takes none larger).
    if (m.groupSize == 64)
        byteMatvecFor<1>(m, prepared, y, r0, r1);
    else
        byteMatvecFor<2>(m, prepared, y, r0, r1);
}

// The input as the kernel above reads it. Per group: its largest values set
// apart as the other forms do, then per 64 values a scale (their largest
// magnitude over 127 * 256, 1 where all are zero) and the digits of
// round(x / scale), ties to even, NaN 0; the group's rounding errors summed
// (times the centre). Runs before every product, on the threads that produced
// the input where the step allows it (prepareInputGroups).
std::int32_t quantizeBytesAvx2(const QuantView& m, const float* x, float* corrections,
                               std::int8_t* bytes, float* unitScales, SetApart* apart,
                               std::size_t firstGroup, std::size_t endGroup) {
    const __m256 sign = _mm256_set1_ps(-0.0f);
    const __m256 limit = _mm256_set1_ps(digitRange);
    const __m256 zero = _mm256_setzero_ps();
    // Even and odd columns of two vectors of eight, as the kernel pairs them
    // with the low and high nibbles of the packed bytes.
    const __m256i evensFirst = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7);
    // Thirty-two 32-bit values, eight per vector, as bytes in order.
    const __m256i byteOrder = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    const auto packBytes = [&](__m256i a, __m256i b, __m256i c, __m256i d) {
        return _mm256_permutevar8x32_epi32(
            _mm256_packs_epi16(_mm256_packs_epi32(a, b), _mm256_packs_epi32(c, d)), byteOrder);
    };
    const auto groupSize = static_cast<std::size_t>(m.groupSize);
    std::int32_t count = 0;
    float rest[128];
    for (std::size_t g = firstGroup; g < endGroup; ++g) {
        const float* xg = x + g * groupSize;
        __m256 top = _mm256_setzero_ps();
        for (std::size_t j = 0; j < groupSize; j += 8)
            // NaN as the first operand is passed over, as the portable maximum does.
            top = _mm256_max_ps(_mm256_andnot_ps(sign, _mm256_loadu_ps(xg + j)), top);
        alignas(32) float lanes[8];
        _mm256_store_ps(lanes, top);
        float maxAbs = 0.0f;
        for (float lane : lanes)
            maxAbs = std::max(maxAbs, lane);
        const __m256 threshold = _mm256_set1_ps(maxAbs / 8.0f);
        int above = 0;
        for (std::size_t j = 0; j < groupSize; j += 8)
            above += __builtin_popcount(_mm256_movemask_ps(_mm256_cmp_ps(
                _mm256_andnot_ps(sign, _mm256_loadu_ps(xg + j)), threshold, _CMP_GT_OQ)));
        if (above <= setApartPerGroup)
            setApartLargest(xg, m.groupSize, g * groupSize, maxAbs, apart, count, rest);
        __m256 errors = _mm256_setzero_ps();
        for (std::size_t b = 0; b < groupSize; b += 64) {
            const std::size_t at = g * groupSize + b;
            __m256 v[8];
            __m256 largest = zero;
            for (int k = 0; k < 8; ++k) {
                v[k] = _mm256_loadu_ps(xg + b + 8 * k);
                // NaN as the first operand is passed over.
                largest = _mm256_max_ps(_mm256_andnot_ps(sign, v[k]), largest);
            }
            alignas(32) float maxima[8];
            _mm256_store_ps(maxima, largest);
            float unitTop = 0.0f;
            for (float lane : maxima)
                unitTop = std::max(unitTop, lane);
            const float unitScale = unitTop > 0.0f ? unitTop / digitRange : 1.0f;
            unitScales[at / 64] = unitScale;
            const __m256 s = _mm256_set1_ps(unitScale);
            __m256i high[8], low[8];
            for (int k = 0; k < 8; ++k) {
                const __m256 r = _mm256_round_ps(_mm256_div_ps(v[k], s),
                                                 _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
                const __m256 inRange = _mm256_cmp_ps(_mm256_andnot_ps(sign, r), limit, _CMP_LE_OQ);
                const __m256 kept = _mm256_and_ps(r, inRange);
                const __m256i q = _mm256_cvttps_epi32(kept);
                low[k] = _mm256_srai_epi32(_mm256_slli_epi32(q, 24), 24);
                high[k] = _mm256_srai_epi32(_mm256_sub_epi32(q, low[k]), 8);
                errors =
                    _mm256_add_ps(errors, _mm256_and_ps(_mm256_fnmadd_ps(kept, s, v[k]), inRange));
            }
            auto* out = reinterpret_cast<__m256i*>(bytes + 2 * at);
            const auto store = [&](const __m256i(&digit)[8], __m256i* to) {
                __m256i even[4], odd[4];
                for (int k = 0; k < 4; ++k) {
                    const __m256i a = _mm256_permutevar8x32_epi32(digit[2 * k], evensFirst);
                    const __m256i c = _mm256_permutevar8x32_epi32(digit[2 * k + 1], evensFirst);
                    even[k] = _mm256_permute2x128_si256(a, c, 0x20);
                    odd[k] = _mm256_permute2x128_si256(a, c, 0x31);
                }
                _mm256_storeu_si256(to, packBytes(even[0], even[1], even[2], even[3]));
                _mm256_storeu_si256(to + 1, packBytes(odd[0], odd[1], odd[2], odd[3]));
            };
            store(high, out);
            store(low, out + 2);
        }
        corrections[g] = byteCentre * horizontalSum(errors);
    }
    return count;
}

} // namespace kr::neural::kernels
