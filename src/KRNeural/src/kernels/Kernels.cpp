#include "Kernels.h"

#include "ByteTiles.h"
#include "QuantCommon.h"
#include "VectorMath.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>
#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace kr::neural::kernels {

// Implemented in KernelsAvx2.cpp, which is compiled for AVX2, FMA and F16C.
void quantMatvecAvx2(const QuantView& m, const float* x, const float* prepared, float* y, int r0,
                     int r1);
void dequantizeRowsAvx2(const QuantView& m, int r0, int r1, float* out);
float dotAvx2(const float* a, const float* b, std::size_t n);
void halfMatvecAvx2(DType type, const std::byte* w, int cols, const float* x, float* y, int r0,
                    int r1);
void widenHalfAvx2(DType type, const std::byte* src, float* dst, std::size_t count);
void halfMatvecInterleavedAvx2(const HalfMatrix& m, const float* x, float* y, int r0, int r1);
void narrowToHalfAvx2(const float* src, std::uint16_t* dst, std::size_t count);
void halfMatvecTransposedAvx2(const std::uint16_t* w, int rows, int cols, const float* x, float* y);
std::int32_t quantizeInputAvx2(const QuantView& m, const float* x, float* scales,
                               std::int16_t* xHigh, std::int8_t* xLow, SetApart* apart);
void axpyAvx2(float a, const float* x, float* y, std::size_t n);
float softmaxUnnormalisedAvx2(float* row, int length);
void geluAvx2(float* x, std::size_t n);
void siluMultiplyAvx2(float* x, const float* up, std::size_t n);
bool scoreKeysAvx2(const float* q, const float* keys, int count, int headDim, float* scores);
bool weightedSumAvx2(const float* weights, const float* values, int count, int headDim, float* out);
// Implemented in MatvecAvx512.cpp, which is compiled for AVX-512 with VNNI.
void quantMatvecAvx512(const QuantView& m, const float* prepared, float* y, int r0, int r1);
// Groups [firstGroup, endGroup) of x; returns how many values it set apart.
std::int32_t quantizeDigitsAvx512(const QuantView& m, const float* x, float* scales,
                                  std::int8_t* digits, SetApart* apart, std::size_t firstGroup,
                                  std::size_t endGroup);

namespace {

bool detectAvx2() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    // F16C through the CPU's own answer (leaf 1, ECX bit 29): clang before 16
    // does not know the name for __builtin_cpu_supports.
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    const bool f16c = __get_cpuid(1, &eax, &ebx, &ecx, &edx) && (ecx & bit_F16C) != 0;
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") && f16c;
#else
    return false;
#endif
}

// KR_NEURAL_SCALAR=1 forces the portable kernels, so that both paths can be
// tested on one machine.
bool chooseAvx2() {
    const char* force = std::getenv("KR_NEURAL_SCALAR");
    if (force && *force && *force != '0')
        return false;
    return detectAvx2();
}

bool detectAvx512() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512dq") &&
           __builtin_cpu_supports("avx512vnni");
#else
    return false;
#endif
}

// KR_NEURAL_NO_AVX512=1 keeps the 256-bit kernels on a machine that has the
// 512-bit ones, for the same reason.
bool chooseAvx512() {
    const char* force = std::getenv("KR_NEURAL_NO_AVX512");
    if (force && *force && *force != '0')
        return false;
    return detectAvx512();
}

std::atomic<bool> haveAvx2{chooseAvx2()};
// What setAvx512KernelsEnabled last asked for (at start, the environment's
// choice): turning the vector kernels off and on again restores it.
std::atomic<bool> wantAvx512{chooseAvx512()};
std::atomic<bool> haveAvx512{haveAvx2 && wantAvx512};

// Which form the integer parts of a prepared input take, in the float after
// its set-apart count: the kernel follows what the preparation wrote, so that
// switching kernels between the two can never mix the forms.
enum class IntegerForm : std::int32_t {
    HighAndLow = 0, // 16-bit high and 8-bit low parts (portable and 256-bit)
    Digits = 1,     // three signed bytes (512-bit)
};

IntegerForm integerForm(const float* prepared, const PreparedLayout& layout) {
    std::int32_t form;
    std::memcpy(&form, prepared + layout.apart + 1, sizeof form);
    return static_cast<IntegerForm>(form);
}
std::atomic<ManyRowKernels> manyRows{ManyRowKernels::Panels};

void quantMatvecPortable(const QuantView& m, const float* x, const float* prepared, float* y,
                         int r0, int r1) {
    const std::size_t words = m.rowWords();
    const std::size_t groups = m.groupsPerRow();
    const std::size_t esize = dtypeSize(m.affineType);
    const int perWord = 32 / m.bits;
    const std::uint32_t mask = (1u << m.bits) - 1;
    const int wordsPerGroup = m.groupSize / perWord;
    const float* sums = prepared + preparedLayout(m).sums;
    for (int r = r0; r < r1; ++r) {
        const std::byte* w = m.packed + static_cast<std::size_t>(r) * words * 4;
        const std::byte* s = m.scales + static_cast<std::size_t>(r) * groups * esize;
        const std::byte* b = m.biases + static_cast<std::size_t>(r) * groups * esize;
        float total = 0.0f;
        const float* xp = x;
        for (std::size_t g = 0; g < groups; ++g) {
            float acc = 0.0f;
            for (int i = 0; i < wordsPerGroup; ++i) {
                const std::uint32_t word = loadU32(w + 4 * (g * wordsPerGroup + i));
                for (int k = 0; k < perWord; ++k)
                    acc += static_cast<float>((word >> (k * m.bits)) & mask) * xp[k];
                xp += perWord;
            }
            total += affineAt(m.affineType, s, g) * acc + affineAt(m.affineType, b, g) * sums[g];
        }
        y[r - r0] = total;
    }
}

} // namespace

bool usingAvx2() {
    return haveAvx2;
}

void setVectorKernelsEnabled(bool enabled) {
    haveAvx2 = enabled && detectAvx2();
    haveAvx512 = haveAvx2 && wantAvx512 && detectAvx512();
}

bool usingAvx512() {
    return haveAvx512;
}

bool avx512Available() {
    return detectAvx2() && detectAvx512();
}

void setAvx512KernelsEnabled(bool enabled) {
    wantAvx512 = enabled;
    haveAvx512 = enabled && haveAvx2 && detectAvx512();
}

void setManyRowKernels(ManyRowKernels kernels) {
    manyRows = kernels;
}

ManyRowKernels manyRowKernels() {
    return manyRows;
}

bool integerPath(const QuantView& m) {
    return m.bits == 8 || m.groupSize >= 64;
}

bool takesByteTiles(const QuantView& m) {
    return m.bits == 4 && m.groupSize % 32 == 0 && m.cols % m.groupSize == 0;
}

int byteBlockValues(const QuantView& m) {
    return std::min(m.groupSize, 64);
}

ByteRowsLayout byteRowsLayout(const QuantView& m) {
    const auto cols = static_cast<std::size_t>(m.cols);
    const std::size_t blocks = cols / static_cast<std::size_t>(byteBlockValues(m));
    ByteRowsLayout l;
    l.scales = 2 * cols;
    l.sums = l.scales + 4 * blocks;
    l.errors = l.sums + 4 * m.groupsPerRow();
    l.count = l.errors + 4 * m.groupsPerRow();
    l.apart = l.count + 4;
    l.stride = (l.apart + sizeof(SetApart) * setApartPerBlock * blocks + 63) / 64 * 64;
    return l;
}

std::size_t bytePanelBytes(const QuantView& m) {
    return static_cast<std::size_t>(m.cols / 8) * 128 + 3 * m.groupsPerRow() * panelRows * 4;
}

bool canInterleave(const QuantView& m) {
    return integerPath(m) && m.rows >= 4 && m.rowBytes() % 32 == 0;
}

void interleaveRows(const RowLayout& l, const std::byte* plain, std::byte* out) {
    RowLayout target = l;
    target.interleaved = true;
    for (int r = 0; r < l.rows; ++r) {
        const std::byte* row = plain + static_cast<std::size_t>(r) * l.rowBytes;
        for (std::size_t at = 0; at < l.rowBytes; at += 32)
            std::memcpy(out + rowOffset(target, r, at), row + at, 32);
    }
}

void copyRowsPlain(const RowLayout& l, const std::byte* base, int r0, int r1, std::byte* out) {
    const std::size_t rowBytes = l.rowBytes;
    const std::size_t full = rowBytes & ~std::size_t{63};
    for (int r = r0; r < r1; ++r, out += rowBytes) {
        const std::byte* first = base + rowOffset(l, r, 0);
        if (!l.interleaved || r >= (l.rows & ~3)) {
            std::memcpy(out, first, rowBytes);
            continue;
        }
        for (std::size_t at = 0; at < full; at += 64)
            std::memcpy(out + at, first + 4 * at, 64);
        if (full < rowBytes)
            std::memcpy(out + full, base + rowOffset(l, r, full), 32);
    }
}

void interleaveRows(const QuantView& m, std::byte* out) {
    interleaveRows(rowLayout(m), m.packed, out);
}

void copyRowsPlain(const QuantView& m, int r0, int r1, std::byte* out) {
    copyRowsPlain(rowLayout(m), m.packed, r0, r1, out);
}

bool canInterleave(const HalfMatrix& m) {
    return m.rows >= 4 && m.rowBytes() % 32 == 0;
}

namespace {

// Runs `run(view, first)` over rows [r0, r1) of an interleaved m, for the
// portable kernel, which reads rows one by one: a few rows at a time laid out
// plain in a buffer of the thread's, `view` holding rows first, first + 1, ... of m
// as its rows 0, 1, ...
template <typename Run>
void overPlainRows(const QuantView& m, int r0, int r1, Run&& run) {
    thread_local std::vector<std::byte> buffer;
    const std::size_t rowBytes = m.rowBytes();
    const std::size_t affine = m.groupsPerRow() * dtypeSize(m.affineType);
    const int step = static_cast<int>(std::max<std::size_t>(4, 16384 / rowBytes));
    for (int first = r0; first < r1; first += step) {
        const int count = std::min(step, r1 - first);
        buffer.resize(static_cast<std::size_t>(count) * rowBytes);
        copyRowsPlain(m, first, first + count, buffer.data());
        QuantView view = m;
        view.packed = buffer.data();
        view.scales = m.scales + static_cast<std::size_t>(first) * affine;
        view.biases = m.biases + static_cast<std::size_t>(first) * affine;
        view.rows = count;
        view.interleaved = false;
        run(view, first);
    }
}

} // namespace

PreparedLayout preparedLayout(const QuantView& m) {
    const std::size_t groups = m.groupsPerRow();
    const auto cols = static_cast<std::size_t>(m.cols);
    PreparedLayout l;
    if (integerPath(m)) {
        // Scales and sums padded to whole vectors of eight, which the kernel
        // loads; the 16-bit copy starts on a 32-byte boundary of the buffer.
        const std::size_t padded = (groups + 7) / 8 * 8;
        l.sums = 0;
        l.scales = padded;
        l.integers = 2 * padded;
        l.apart = l.integers + 3 * cols / 4;
        l.floats = l.apart + 2 + 2 * setApartPerGroup * groups;
    } else {
        l.permuted = 0;
        l.sums = cols;
        l.floats = cols + groups;
    }
    return l;
}

std::size_t preparedInputFloats(const QuantView& m) {
    return preparedLayout(m).floats;
}

namespace {

// The input's sum over each group in [firstGroup, endGroup): eight partial
// sums (group sizes are multiples of eight) rather than one chain of
// dependent additions, since this runs while the workers wait.
void groupSums(const QuantView& m, const float* x, float* sums, std::size_t firstGroup,
               std::size_t endGroup) {
    for (std::size_t g = firstGroup; g < endGroup; ++g) {
        const float* xg = x + g * m.groupSize;
        float part[8] = {};
        for (int j = 0; j < m.groupSize; j += 8)
            for (int i = 0; i < 8; ++i)
                part[i] += xg[j + i];
        sums[g] = ((part[0] + part[4]) + (part[1] + part[5])) +
                  ((part[2] + part[6]) + (part[3] + part[7]));
    }
}

void writeIntegerHeader(const PreparedLayout& layout, float* prepared, std::int32_t count,
                        IntegerForm form) {
    std::memcpy(prepared + layout.apart, &count, sizeof count);
    std::memcpy(prepared + layout.apart + 1, &form, sizeof form);
}

} // namespace

void prepareInput(const QuantView& m, const float* x, float* prepared) {
    const PreparedLayout layout = preparedLayout(m);
    const int blockElems = 256 / m.bits;
    const int perWord = 32 / m.bits;
    const std::size_t groups = m.groupsPerRow();
    groupSums(m, x, prepared + layout.sums, 0, groups);
    if (!integerPath(m)) {
        // The float kernel's lane order: value k of each word of a block
        // together.
        float* permuted = prepared + layout.permuted;
        const int fullBlocks = m.cols / blockElems;
        for (int blk = 0; blk < fullBlocks; ++blk) {
            const float* src = x + blk * blockElems;
            float* dst = permuted + blk * blockElems;
            for (int i = 0; i < 8; ++i)
                for (int k = 0; k < perWord; ++k)
                    dst[k * 8 + i] = src[i * perWord + k];
        }
        for (int j = fullBlocks * blockElems; j < m.cols; ++j)
            permuted[j] = x[j];
        return;
    }
    float* scales = prepared + layout.scales;
    std::fill(scales + groups, prepared + layout.integers, 0.0f);
    auto* xHigh = reinterpret_cast<std::int16_t*>(prepared + layout.integers);
    auto* xLow = reinterpret_cast<std::int8_t*>(xHigh + m.cols);
    auto* apart = reinterpret_cast<SetApart*>(prepared + layout.apart + 2);
    std::int32_t count = 0;
    if (haveAvx512) {
        count = quantizeDigitsAvx512(m, x, scales, reinterpret_cast<std::int8_t*>(xHigh), apart, 0,
                                     groups);
        writeIntegerHeader(layout, prepared, count, IntegerForm::Digits);
        return;
    }
    if (haveAvx2) {
        count = quantizeInputAvx2(m, x, scales, xHigh, xLow, apart);
        writeIntegerHeader(layout, prepared, count, IntegerForm::HighAndLow);
        return;
    }
    // The integer kernel's lane order (low nibbles, then high nibbles; in-lane
    // unpacking of the two 128-bit halves). Blocks never straddle groups.
    const int vectors = m.bits == 4 ? 4 : 2;
    std::uint8_t order[64];
    for (int v = 0; v < vectors; ++v)
        for (int p = 0; p < 16; ++p) {
            const int byte = (p / 8) * 16 + (v % 2) * 8 + p % 8;
            order[v * 16 + p] = static_cast<std::uint8_t>(m.bits == 4 ? 2 * byte + v / 2 : byte);
        }
    // The low parts stay bytes: 4 bits, the even values (low nibbles) then the
    // odd ones; 8 bits, in order.
    std::uint8_t byteOrder[64];
    for (int i = 0; i < blockElems; ++i)
        byteOrder[i] = static_cast<std::uint8_t>(m.bits == 4 ? (i % 32) * 2 + i / 32 : i);
    // Adding and removing 1.5 * 2^23 rounds to the nearest integer, ties to
    // even, as lrint does in the default rounding mode, but without a library
    // call per value: this runs on the calling thread before every product
    // while the pool's workers wait. NaN becomes 0, as lrint's result did once
    // narrowed to 16 bits.
    constexpr float roundingMagic = 12582912.0f;
    const auto nearest = [](float v) { return (v + roundingMagic) - roundingMagic; };
    std::int16_t high[64];
    std::int8_t low[64];
    float rest[128];
    for (std::size_t g = 0; g < groups; ++g) {
        const float* xg = x + g * m.groupSize;
        float maxAbs = 0.0f;
        for (int j = 0; j < m.groupSize; ++j)
            maxAbs = std::max(maxAbs, std::abs(xg[j]));
        maxAbs = setApartLargest(xg, m.groupSize, g * m.groupSize, maxAbs, apart, count, rest);
        const float scale = maxAbs > 0.0f ? maxAbs / 32767.0f : 1.0f;
        scales[g] = scale;
        for (int b = 0; b < m.groupSize; b += blockElems) {
            const float* src = xg + b;
            for (int j = 0; j < blockElems; ++j) {
                const float v = src[j] / scale;
                const float r = nearest(v);
                const bool inRange = r >= -32768.0f && r <= 32767.0f;
                high[j] = inRange ? static_cast<std::int16_t>(r) : 0;
                low[j] = inRange ? static_cast<std::int8_t>(nearest((v - r) * 128.0f)) : 0;
            }
            const std::size_t at = g * m.groupSize + b;
            for (int i = 0; i < blockElems; ++i) {
                xHigh[at + i] = high[order[i]];
                xLow[at + i] = low[byteOrder[i]];
            }
        }
    }
    writeIntegerHeader(layout, prepared, count, IntegerForm::HighAndLow);
}

bool preparesInPieces(const QuantView& m) {
    return haveAvx512 && integerPath(m);
}

void prepareInputGroups(const QuantView& m, const float* x, float* prepared, std::size_t firstGroup,
                        std::size_t endGroup) {
    const PreparedLayout layout = preparedLayout(m);
    groupSums(m, x, prepared + layout.sums, firstGroup, endGroup);
    auto* digits = reinterpret_cast<std::int8_t*>(prepared + layout.integers);
    // Each group's values set apart go to its own slots (it sets apart at
    // most setApartPerGroup), unused ones marked, for the join.
    auto* slots = reinterpret_cast<SetApart*>(prepared + layout.apart + 2);
    for (std::size_t g = firstGroup; g < endGroup; ++g) {
        SetApart* slot = slots + g * setApartPerGroup;
        const std::int32_t taken =
            quantizeDigitsAvx512(m, x, prepared + layout.scales, digits, slot, g, g + 1);
        for (int i = taken; i < setApartPerGroup; ++i)
            slot[i].column = -1;
    }
}

void finishPreparedInput(const QuantView& m, float* prepared) {
    const PreparedLayout layout = preparedLayout(m);
    const std::size_t groups = m.groupsPerRow();
    std::fill(prepared + layout.scales + groups, prepared + layout.integers, 0.0f);
    // The slots joined in group order, as one preparation lists them.
    auto* apart = reinterpret_cast<SetApart*>(prepared + layout.apart + 2);
    std::int32_t count = 0;
    for (std::size_t i = 0; i < groups * setApartPerGroup; ++i)
        if (apart[i].column >= 0)
            apart[count++] = apart[i];
    writeIntegerHeader(layout, prepared, count, IntegerForm::Digits);
}

void quantMatvec(const QuantView& m, const float* x, const float* prepared, float* y, int r0,
                 int r1) {
    if (haveAvx2 && integerPath(m) &&
        integerForm(prepared, preparedLayout(m)) == IntegerForm::Digits)
        quantMatvecAvx512(m, prepared, y, r0, r1);
    else if (haveAvx2)
        quantMatvecAvx2(m, x, prepared, y, r0, r1);
    else if (m.interleaved)
        overPlainRows(m, r0, r1, [&](const QuantView& view, int first) {
            quantMatvecPortable(view, x, prepared, y + (first - r0), 0, view.rows);
        });
    else
        quantMatvecPortable(m, x, prepared, y, r0, r1);
}

void dequantizeRows(const QuantView& m, int r0, int r1, float* out) {
    if (haveAvx2)
        dequantizeRowsAvx2(m, r0, r1, out);
    else
        dequantizeRowsPortable(m, r0, r1, out);
}

void halfMatvec(DType type, const std::byte* w, int cols, const float* x, float* y, int r0,
                int r1) {
    if (haveAvx2) {
        halfMatvecAvx2(type, w, cols, x, y, r0, r1);
        return;
    }
    const auto convert = type == DType::BF16 ? bf16ToFloat : halfToFloat;
    for (int r = r0; r < r1; ++r) {
        const std::byte* row = w + static_cast<std::size_t>(r) * cols * 2;
        float s = 0.0f;
        for (int i = 0; i < cols; ++i)
            s += convert(loadU16(row + 2 * i)) * x[i];
        y[r - r0] = s;
    }
}

void halfMatvec(const HalfMatrix& m, const float* x, float* y, int r0, int r1) {
    if (!m.interleaved) {
        halfMatvec(m.type, m.data, m.cols, x, y, r0, r1);
        return;
    }
    if (haveAvx2) {
        halfMatvecInterleavedAvx2(m, x, y, r0, r1);
        return;
    }
    // A row at a time, copied back into the plain layout.
    thread_local std::vector<std::byte> row;
    row.resize(m.rowBytes());
    for (int r = r0; r < r1; ++r) {
        copyRowsPlain(rowLayout(m), m.data, r, r + 1, row.data());
        halfMatvec(m.type, row.data(), m.cols, x, y + (r - r0), 0, 1);
    }
}

void widenHalfRow(const HalfMatrix& m, int r, float* out) {
    // Every 32 bytes of a row lie together in either layout.
    const std::size_t step = m.interleaved ? 32 : m.rowBytes();
    for (std::size_t at = 0; at < m.rowBytes(); at += step)
        widenHalf(m.type, m.data + rowOffset(rowLayout(m), r, at), out + at / 2,
                  std::min(step, m.rowBytes() - at) / 2);
}

void widenHalf(DType type, const std::byte* src, float* dst, std::size_t count) {
    if (haveAvx2)
        widenHalfAvx2(type, src, dst, count);
    else
        toFloat(type, src, dst, count);
}

void narrowToHalf(const float* src, std::uint16_t* dst, std::size_t count) {
    if (haveAvx2) {
        narrowToHalfAvx2(src, dst, count);
        return;
    }
    for (std::size_t i = 0; i < count; ++i)
        dst[i] = floatToHalf(src[i]);
}

void halfMatvecTransposed(const std::uint16_t* w, int rows, int cols, const float* x, float* y) {
    if (haveAvx2) {
        halfMatvecTransposedAvx2(w, rows, cols, x, y);
        return;
    }
    std::fill(y, y + cols, 0.0f);
    for (int r = 0; r < rows; ++r) {
        const std::uint16_t* row = w + static_cast<std::size_t>(r) * cols;
        for (int c = 0; c < cols; ++c)
            y[c] += x[r] * halfToFloat(row[c]);
    }
}

float softmaxUnnormalised(float* row, int length) {
    return haveAvx2 ? softmaxUnnormalisedAvx2(row, length) : softmaxRow<F4>(row, length);
}

void gelu(float* x, std::size_t n) {
    if (haveAvx2)
        geluAvx2(x, n);
    else
        geluRange<F4>(x, n);
}

void siluMultiply(float* x, const float* up, std::size_t n) {
    if (haveAvx2)
        siluMultiplyAvx2(x, up, n);
    else
        siluMultiplyRange<F4>(x, up, n);
}

void scoreKeys(const float* q, const float* keys, int count, int headDim, float* scores) {
    if (haveAvx2 && scoreKeysAvx2(q, keys, count, headDim, scores))
        return;
    for (int j = 0; j < count; ++j)
        scores[j] =
            dot(q, keys + static_cast<std::size_t>(j) * headDim, static_cast<std::size_t>(headDim));
}

void weightedSum(const float* weights, const float* values, int count, int headDim, float* out) {
    if (haveAvx2 && weightedSumAvx2(weights, values, count, headDim, out))
        return;
    for (int j = 0; j < count; ++j)
        axpy(weights[j], values + static_cast<std::size_t>(j) * headDim, out,
             static_cast<std::size_t>(headDim));
}

float dot(const float* a, const float* b, std::size_t n) {
    if (haveAvx2)
        return dotAvx2(a, b, n);
    float s = 0.0f;
    for (std::size_t i = 0; i < n; ++i)
        s += a[i] * b[i];
    return s;
}

void axpy(float a, const float* x, float* y, std::size_t n) {
    if (haveAvx2) {
        axpyAvx2(a, x, y, n);
        return;
    }
    for (std::size_t i = 0; i < n; ++i)
        y[i] += a * x[i];
}

} // namespace kr::neural::kernels
