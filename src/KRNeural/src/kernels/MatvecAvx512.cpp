// Compiled with AVX-512 F/BW/VL/DQ and VNNI on top of AVX2/FMA/F16C; called
// only after the CPU was checked. The integer mat-vec product of decoding.
//
// The input of each weight group is one 24-bit integer per value, q =
// round(x / scale), held as three signed bytes q = 65536 * d2 + 256 * d1 + d0:
// the byte dot product (unsigned weight bytes times signed input bytes, four
// products summed into each 32-bit lane in one instruction) then takes the
// packed weights as they are, with no widening to 16-bit lanes. That is as
// many bits as the 256-bit kernels' 16-bit and 8-bit parts hold, in fewer
// than half their instructions per weight.

// GCC 12's 512-bit intrinsics start from a deliberately undefined vector
// (`__m512i __Y = __Y;`), which its own uninitialised-use warnings then report
// at every inlined call; the values are never read.
#pragma GCC diagnostic ignored "-Wuninitialized"
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "Avx2Common.h"

#include <algorithm>
#include <bit>
#include <immintrin.h>

namespace kr::neural::kernels {

namespace {

// What the largest magnitude of a group is scaled to. Three signed bytes hold
// every integer up to 127 * 65793 = 8355711; the margin keeps a value that
// rounds up on division below it.
constexpr float digitRange = 8355000.0f;
constexpr float digitLimit = 8355711.0f;

// Sixteen affine values (scales or biases) from `index`, as floats; lanes
// outside `lanes` are zero and are not read.
template <DType Affine>
inline __m512 loadAffine16(const std::byte* base, std::size_t index, __mmask16 lanes) {
    if constexpr (Affine == DType::F32) {
        return _mm512_maskz_loadu_ps(lanes, base + 4 * index);
    } else {
        const __m256i h = _mm256_maskz_loadu_epi16(lanes, base + 2 * index);
        if constexpr (Affine == DType::F16)
            return _mm512_cvtph_ps(h);
        else
            return _mm512_castsi512_ps(_mm512_slli_epi32(_mm512_cvtepu16_epi32(h), 16));
    }
}

// Where the three digits of a block of 64 weight bytes lie in the prepared
// input: block after block, each holding its digit planes (d2, d1, d0) in
// turn, a plane holding one byte per weight byte and nibble: for 4 bits the
// values of the low nibbles (even columns) and then those of the high ones
// (odd columns), for 8 bits the columns in order. A last block of 32 weight
// bytes (an odd count of groups of 32 bytes) has planes of 32.
struct DigitBlocks {
    int vectors;        // planes per digit: 2 for 4 bits (low and high nibbles), 1 for 8
    std::size_t values; // columns per full block
    std::size_t fullBytes() const { return static_cast<std::size_t>(3 * vectors) * 64; }
};

inline DigitBlocks digitBlocks(int bits) {
    return bits == 4 ? DigitBlocks{2, 128} : DigitBlocks{1, 64};
}

// One block's product, for one row: the weights against each digit plane in
// 32-bit lanes, joined as integers where they cannot overflow and converted
// to floats once. For 4 bits a lane takes at most 8 * 15 * 128 = 15360 per
// digit, so 65536 d2 + 256 d1 + d0 stays below 2^30; the float is the exact
// sum rounded once, as the joining of two exact parts by one multiply-add
// rounds it. For 8 bits d0 takes its own lanes.
template <int Bits>
__attribute__((always_inline)) inline __m512 blockProduct(__m512i bytes, const __m512i* planes) {
    const __m512i zero = _mm512_setzero_si512();
    if constexpr (Bits == 4) {
        const __m512i nibble = _mm512_set1_epi8(0x0f);
        const __m512i lo = _mm512_and_si512(bytes, nibble);
        const __m512i hi = _mm512_and_si512(_mm512_srli_epi16(bytes, 4), nibble);
        __m512i top = _mm512_dpbusd_epi32(zero, lo, planes[0]);
        top = _mm512_dpbusd_epi32(top, hi, planes[1]);
        top = _mm512_slli_epi32(top, 8);
        top = _mm512_dpbusd_epi32(top, lo, planes[2]);
        top = _mm512_dpbusd_epi32(top, hi, planes[3]);
        __m512i bottom = _mm512_dpbusd_epi32(zero, lo, planes[4]);
        bottom = _mm512_dpbusd_epi32(bottom, hi, planes[5]);
        return _mm512_cvtepi32_ps(_mm512_add_epi32(_mm512_slli_epi32(top, 8), bottom));
    } else {
        __m512i top = _mm512_dpbusd_epi32(zero, bytes, planes[0]);
        top = _mm512_slli_epi32(top, 8);
        top = _mm512_dpbusd_epi32(top, bytes, planes[1]);
        const __m512i bottom = _mm512_dpbusd_epi32(zero, bytes, planes[2]);
        return _mm512_fmadd_ps(_mm512_cvtepi32_ps(top), _mm512_set1_ps(256.0f),
                               _mm512_cvtepi32_ps(bottom));
    }
}

// What every row of one product reads of the prepared input.
struct DigitInput {
    const std::int8_t* digits;
    const float* sums;
    const float* scales;
    std::size_t groups;
};

// How far ahead of its own loads each row of a pass prefetches its weights: a
// pass of four rows keeps 4 KiB in flight. This kernel spends half the time per
// byte that the 256-bit one does, so the loads in flight must reach further.
// Each block's prefetches go out beside its products: a burst of them before
// the products held the loads behind it and work no longer overlapped memory
// (figures in docs/neural-runtime.md). Prefetches never fault.
constexpr std::size_t prefetchLead = 1024;

// Where a row of a pass of `Rows` rows prefetches, `prefetchLead` bytes ahead
// of the pass's position in it: in the row itself, and past its end in the
// row that takes its place in the next pass (`Rows` rows on), so that every
// row runs the same distance ahead of its own loads whatever the length of the
// rows. Each row used to fetch a fixed distance on in memory: rows longer than
// a quarter of it then fetched mostly what the pass's next row was about to
// load itself, and the matrices with long rows (a 0.5B model's down
// projection, 2432 bytes a row, 4 KiB on) streamed a sixth slower than those
// with short ones; no one distance suited both. Offsets from a row's start.
template <int Rows>
class RowLead {
public:
    explicit RowLead(std::size_t rowBytes) : rowBytes_(rowBytes), end_(rowBytes) {}

    // The offset to prefetch while the pass is at offset `at`; `at` only grows.
    std::size_t offset(std::size_t at) {
        const std::size_t target = at + prefetchLead;
        while (target >= end_) {
            end_ += rowBytes_;
            skip_ += (Rows - 1) * rowBytes_;
        }
        return target + skip_;
    }

private:
    std::size_t rowBytes_;
    std::size_t end_;
    std::size_t skip_ = 0;
};

// `Rows` rows from row r into y. Sixteen groups at a time: their weight scales
// times the input's, widened once; each block of 64 weight bytes then takes
// its lanes' scales from them by a permutation (a lane's group is its index
// over the lanes per group). The input's digit planes are loaded once for all
// rows of the pass.
template <int Bits, DType Affine, int Rows, bool Interleaved = false>
inline void digitRows(const QuantView& m, const DigitInput& in, float* y, int r) {
    constexpr std::size_t esize = Affine == DType::F32 ? 4 : 2;
    constexpr int planeCount = Bits == 4 ? 6 : 3;
    const std::size_t rowBytes = m.rowWords() * 4;
    const std::size_t groups = in.groups;
    const std::size_t groupBytes = static_cast<std::size_t>(m.groupSize) * Bits / 8;
    // Lanes per group: 8, 16 or 32; as a shift.
    const int laneShift = std::countr_zero(groupBytes / 4);
    const std::byte* w[Rows];
    const std::byte* s[Rows];
    const std::byte* b[Rows];
    __m512 acc[Rows];
    __m512 bacc[Rows];
#pragma GCC unroll 8
    for (int i = 0; i < Rows; ++i) {
        w[i] = m.packed + (Interleaved ? packedOffset(m, r + i, 0)
                                       : static_cast<std::size_t>(r + i) * rowBytes);
        s[i] = m.scales + static_cast<std::size_t>(r + i) * groups * esize;
        b[i] = m.biases + static_cast<std::size_t>(r + i) * groups * esize;
        acc[i] = _mm512_setzero_ps();
        bacc[i] = _mm512_setzero_ps();
    }
    const __m512i iota = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const std::int8_t* digits = in.digits;
    std::size_t at = 0; // weight byte of the block
    RowLead<Rows> lead(rowBytes);
    for (std::size_t g0 = 0; g0 < groups; g0 += 16) {
        const std::size_t n = std::min<std::size_t>(16, groups - g0);
        const auto lanes = static_cast<__mmask16>((1u << n) - 1);
        const __m512 inputScales = _mm512_maskz_loadu_ps(lanes, in.scales + g0);
        const __m512 sums = _mm512_maskz_loadu_ps(lanes, in.sums + g0);
        __m512 scale[Rows];
#pragma GCC unroll 8
        for (int i = 0; i < Rows; ++i) {
            scale[i] = _mm512_mul_ps(loadAffine16<Affine>(s[i], g0, lanes), inputScales);
            bacc[i] = _mm512_fmadd_ps(loadAffine16<Affine>(b[i], g0, lanes), sums, bacc[i]);
        }
        const std::size_t bytes = n * groupBytes;
        __m512i lane = iota;
        std::size_t done = 0;
        for (; done + 64 <= bytes; done += 64, at += 64) {
            __m512i planes[planeCount];
#pragma GCC unroll 8
            for (int p = 0; p < planeCount; ++p)
                planes[p] = _mm512_loadu_si512(digits + 64 * p);
            digits += 64 * planeCount;
            const __m512i group = _mm512_srli_epi32(lane, laneShift);
            lane = _mm512_add_epi32(lane, _mm512_set1_epi32(16));
            // Interleaved rows are one run of addresses: each row fetches the
            // line as far ahead in it as the four rows of a plain pass do in
            // theirs together.
            const std::size_t ahead = Interleaved ? 0 : lead.offset(at);
#pragma GCC unroll 8
            for (int i = 0; i < Rows; ++i) {
                const std::byte* block = Interleaved ? w[i] + 4 * at : w[i] + at;
                _mm_prefetch(reinterpret_cast<const char*>(Interleaved ? block + 4 * prefetchLead
                                                                       : w[i] + ahead),
                             _MM_HINT_T0);
                const __m512 product = blockProduct<Bits>(_mm512_loadu_si512(block), planes);
                acc[i] = _mm512_fmadd_ps(product, _mm512_permutexvar_ps(group, scale[i]), acc[i]);
            }
        }
        if (done < bytes) {
            // The last 32 weight bytes of the row (one group of 32 bytes):
            // the upper lanes load nothing and add zero.
            constexpr __mmask64 half = 0xffffffffull;
            __m512i planes[planeCount];
#pragma GCC unroll 8
            for (int p = 0; p < planeCount; ++p)
                planes[p] = _mm512_maskz_loadu_epi8(half, digits + 32 * p);
            digits += 32 * planeCount;
            const __m512i group = _mm512_srli_epi32(lane, laneShift);
#pragma GCC unroll 8
            for (int i = 0; i < Rows; ++i) {
                const std::byte* block =
                    Interleaved ? m.packed + packedOffset(m, r + i, at) : w[i] + at;
                const __m512 product =
                    blockProduct<Bits>(_mm512_maskz_loadu_epi8(half, block), planes);
                acc[i] = _mm512_fmadd_ps(product, _mm512_permutexvar_ps(group, scale[i]), acc[i]);
            }
            at += 32;
        }
    }
#pragma GCC unroll 8
    for (int i = 0; i < Rows; ++i)
        y[i] = _mm512_reduce_add_ps(_mm512_add_ps(acc[i], bacc[i]));
}

template <int Bits, DType Affine>
void digitMatvec(const QuantView& m, const float* prepared, float* y, int r0, int r1) {
    const PreparedLayout layout = preparedLayout(m);
    DigitInput in;
    in.digits = reinterpret_cast<const std::int8_t*>(prepared + layout.integers);
    in.sums = prepared + layout.sums;
    in.scales = prepared + layout.scales;
    in.groups = m.groupsPerRow();
    std::int32_t setApart;
    std::memcpy(&setApart, prepared + layout.apart, sizeof setApart);
    const std::size_t rowBytes = m.rowWords() * 4;
    const std::size_t affineBytes = in.groups * (Affine == DType::F32 ? 4 : 2);
    // The scales and biases as far ahead as a pass of four rows fetches its
    // weights in memory.
    const std::size_t affineDistance = 4 * prefetchLead * affineBytes / rowBytes;
    // Four rows per pass share each load of the digits (a sixth faster than
    // two from cache); two or one for the rest.
    int r = r0;
    if (m.interleaved) {
        // Whole groups of four as passes; rows of a group the range cuts
        // one at a time.
        const int grouped = m.rows & ~3;
        const int single = std::min({r1, grouped, (r0 + 3) & ~3});
        for (; r < single; ++r)
            digitRows<Bits, Affine, 1, true>(m, in, y + (r - r0), r);
        for (; r + 4 <= std::min(r1, grouped); r += 4) {
            const auto row = static_cast<std::size_t>(r);
            prefetchAhead(m.scales + row * affineBytes, 4 * affineBytes, affineDistance);
            prefetchAhead(m.biases + row * affineBytes, 4 * affineBytes, affineDistance);
            digitRows<Bits, Affine, 4, true>(m, in, y + (r - r0), r);
        }
        for (; r < std::min(r1, grouped); ++r)
            digitRows<Bits, Affine, 1, true>(m, in, y + (r - r0), r);
    }
    for (; r + 4 <= r1; r += 4) {
        const auto row = static_cast<std::size_t>(r);
        prefetchAhead(m.scales + row * affineBytes, 4 * affineBytes, affineDistance);
        prefetchAhead(m.biases + row * affineBytes, 4 * affineBytes, affineDistance);
        digitRows<Bits, Affine, 4>(m, in, y + (r - r0), r);
    }
    for (; r + 2 <= r1; r += 2) {
        const auto row = static_cast<std::size_t>(r);
        prefetchAhead(m.scales + row * affineBytes, 2 * affineBytes, affineDistance);
        prefetchAhead(m.biases + row * affineBytes, 2 * affineBytes, affineDistance);
        digitRows<Bits, Affine, 2>(m, in, y + (r - r0), r);
    }
    if (r < r1)
        digitRows<Bits, Affine, 1>(m, in, y + (r - r0), r);
    if (setApart != 0)
        addSetApart<Bits, Affine>(m, reinterpret_cast<const SetApart*>(prepared + layout.apart + 2),
                                  setApart, y, r0, r1);
}

template <int Bits>
void digitMatvecFor(const QuantView& m, const float* prepared, float* y, int r0, int r1) {
    switch (m.affineType) {
    case DType::BF16:
        digitMatvec<Bits, DType::BF16>(m, prepared, y, r0, r1);
        return;
    case DType::F32:
        digitMatvec<Bits, DType::F32>(m, prepared, y, r0, r1);
        return;
    default:
        digitMatvec<Bits, DType::F16>(m, prepared, y, r0, r1);
    }
}

// The three digits of sixteen values already divided by their scale, as
// bytes: d0 the low byte taken as signed, d1 and d2 likewise of what is left.
// NaN, and anything beyond the range (a scale that underflowed), become 0.
__attribute__((always_inline)) inline void splitDigits(__m512 v, __m128i& d2, __m128i& d1,
                                                       __m128i& d0) {
    const __m512 magnitude = _mm512_abs_ps(v);
    const __mmask16 inRange = _mm512_cmp_ps_mask(magnitude, _mm512_set1_ps(digitLimit), _CMP_LE_OQ);
    const __m512i q =
        _mm512_maskz_cvt_roundps_epi32(inRange, v, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
    const __m512i low = _mm512_srai_epi32(_mm512_slli_epi32(q, 24), 24);
    const __m512i rest = _mm512_srai_epi32(_mm512_sub_epi32(q, low), 8);
    const __m512i middle = _mm512_srai_epi32(_mm512_slli_epi32(rest, 24), 24);
    const __m512i top = _mm512_srai_epi32(_mm512_sub_epi32(rest, middle), 8);
    d2 = _mm512_cvtepi32_epi8(top);
    d1 = _mm512_cvtepi32_epi8(middle);
    d0 = _mm512_cvtepi32_epi8(low);
}

} // namespace

void quantMatvecAvx512(const QuantView& m, const float* prepared, float* y, int r0, int r1) {
    if (m.bits == 4)
        digitMatvecFor<4>(m, prepared, y, r0, r1);
    else
        digitMatvecFor<8>(m, prepared, y, r0, r1);
}

// The input as the kernel above reads it: per group a scale (its largest
// magnitude, after setting apart outliers as the 256-bit preparation does,
// over digitRange) and the three digit planes of round(x / scale), laid out
// as DigitBlocks says. Runs on the calling thread before every product while
// the workers wait.
std::int32_t quantizeDigitsAvx512(const QuantView& m, const float* x, float* scales,
                                  std::int8_t* digits, SetApart* apart, std::size_t firstGroup,
                                  std::size_t endGroup) {
    const DigitBlocks blocks = digitBlocks(m.bits);
    const auto cols = static_cast<std::size_t>(m.cols);
    const std::size_t fullBlocks = cols / blocks.values;
    // Even then odd elements of two vectors of sixteen.
    const __m512i evens =
        _mm512_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30);
    const __m512i odds =
        _mm512_setr_epi32(1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31);
    // Byte `offset` of digit plane p of the block holding column c.
    const auto planeAt = [&](std::size_t c, int p, std::size_t offset) {
        const std::size_t blk = c / blocks.values;
        const std::size_t width = blk < fullBlocks ? 64 : 32;
        return digits + blk * blocks.fullBytes() + static_cast<std::size_t>(p) * width + offset;
    };
    const auto store = [](std::int8_t* at, __m128i v) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at), v);
    };
    std::int32_t count = 0;
    float rest[128];
    const auto groupSize = static_cast<std::size_t>(m.groupSize);
    for (std::size_t g = firstGroup; g < endGroup; ++g) {
        const float* xg = x + g * groupSize;
        __m512 top = _mm512_setzero_ps();
        for (std::size_t j = 0; j < groupSize; j += 16)
            // NaN as the first operand is passed over, as the portable maximum does.
            top = _mm512_max_ps(_mm512_abs_ps(_mm512_loadu_ps(xg + j)), top);
        float maxAbs = _mm512_reduce_max_ps(top);
        const __m512 threshold = _mm512_set1_ps(maxAbs / 8.0f);
        int above = 0;
        for (std::size_t j = 0; j < groupSize; j += 16)
            above += std::popcount(static_cast<unsigned>(
                _mm512_cmp_ps_mask(_mm512_abs_ps(_mm512_loadu_ps(xg + j)), threshold, _CMP_GT_OQ)));
        if (above <= setApartPerGroup)
            maxAbs = setApartLargest(xg, m.groupSize, g * groupSize, maxAbs, apart, count, rest);
        const float scale = maxAbs > 0.0f ? maxAbs / digitRange : 1.0f;
        scales[g] = scale;
        const __m512 divisor = _mm512_set1_ps(scale);
        __m128i d[3];
        if (m.bits == 8) {
            for (std::size_t j = 0; j < groupSize; j += 16) {
                const std::size_t c = g * groupSize + j;
                splitDigits(_mm512_div_ps(_mm512_loadu_ps(xg + j), divisor), d[0], d[1], d[2]);
                for (int p = 0; p < 3; ++p)
                    store(planeAt(c, p, c % blocks.values), d[p]);
            }
            continue;
        }
        // 4 bits: thirty-two columns give sixteen bytes of each nibble's plane.
        for (std::size_t j = 0; j < groupSize; j += 32) {
            const std::size_t c = g * groupSize + j;
            const __m512 a = _mm512_div_ps(_mm512_loadu_ps(xg + j), divisor);
            const __m512 b = _mm512_div_ps(_mm512_loadu_ps(xg + j + 16), divisor);
            const std::size_t offset = (c % blocks.values) / 2;
            splitDigits(_mm512_permutex2var_ps(a, evens, b), d[0], d[1], d[2]);
            for (int p = 0; p < 3; ++p)
                store(planeAt(c, 2 * p, offset), d[p]);
            splitDigits(_mm512_permutex2var_ps(a, odds, b), d[0], d[1], d[2]);
            for (int p = 0; p < 3; ++p)
                store(planeAt(c, 2 * p + 1, offset), d[p]);
        }
    }
    return count;
}

} // namespace kr::neural::kernels
