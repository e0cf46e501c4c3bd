#include "Kernels.h"

#include "../Half.h"
#include "ByteTiles.h"
#include "PathKernels.h"
#include "QuantCommon.h"
#include "VectorMath.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace kr::neural::kernels {

namespace {

// Which form the integer parts of a prepared input take, in the float after
// its set-apart count: the kernel follows what the preparation wrote, so that
// switching kernels between the paths can never mix the forms.
enum class IntegerForm : std::int32_t {
    HighAndLow = 0, // 16-bit high and 8-bit low parts (portable and 256-bit)
    Digits = 1,     // three signed bytes (512-bit)
};

IntegerForm integerForm(const float* prepared, const PreparedLayout& layout) {
    std::int32_t form;
    std::memcpy(&form, prepared + layout.apart + 1, sizeof form);
    return static_cast<IntegerForm>(form);
}
void quantMatvecPlain(const QuantView& m, const float* x, const float* prepared, float* y, int r0,
                      int r1) {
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

// What every path's preparation does first: the input's group sums, and for
// the float path its whole preparation (true when that was all).
bool prepareSumsAndFloats(const QuantView& m, const PreparedLayout& layout, const float* x,
                          float* prepared) {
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
        return true;
    }
    // The integer parts' scales are padded to whole vectors with zeros.
    std::fill(prepared + layout.scales + groups, prepared + layout.integers, 0.0f);
    return false;
}

// Where a prepared input's integer parts lie.
struct IntegerParts {
    float* scales;
    std::int16_t* high;
    std::int8_t* low;
    SetApart* apart;
};

IntegerParts integerParts(const QuantView& m, const PreparedLayout& layout, float* prepared) {
    auto* high = reinterpret_cast<std::int16_t*>(prepared + layout.integers);
    return {prepared + layout.scales, high, reinterpret_cast<std::int8_t*>(high + m.cols),
            reinterpret_cast<SetApart*>(prepared + layout.apart + 2)};
}

} // namespace

void prepareInputVector512(const QuantView& m, const float* x, float* prepared) {
    const PreparedLayout layout = preparedLayout(m);
    if (prepareSumsAndFloats(m, layout, x, prepared))
        return;
    const IntegerParts p = integerParts(m, layout, prepared);
    const std::int32_t count = quantizeDigitsAvx512(
        m, x, p.scales, reinterpret_cast<std::int8_t*>(p.high), p.apart, 0, m.groupsPerRow());
    writeIntegerHeader(layout, prepared, count, IntegerForm::Digits);
}

void prepareInputVector256(const QuantView& m, const float* x, float* prepared) {
    const PreparedLayout layout = preparedLayout(m);
    if (prepareSumsAndFloats(m, layout, x, prepared))
        return;
    const IntegerParts p = integerParts(m, layout, prepared);
    const std::int32_t count =
        quantizeInputAvx2(m, x, p.scales, p.high, p.low, p.apart, 0, m.groupsPerRow());
    writeIntegerHeader(layout, prepared, count, IntegerForm::HighAndLow);
}

void prepareInputPortable(const QuantView& m, const float* x, float* prepared) {
    const PreparedLayout layout = preparedLayout(m);
    if (prepareSumsAndFloats(m, layout, x, prepared))
        return;
    const int blockElems = 256 / m.bits;
    const std::size_t groups = m.groupsPerRow();
    const IntegerParts p = integerParts(m, layout, prepared);
    float* scales = p.scales;
    std::int16_t* xHigh = p.high;
    std::int8_t* xLow = p.low;
    SetApart* apart = p.apart;
    std::int32_t count = 0;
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

namespace {

// Groups [firstGroup, endGroup) of x prepared by `quantize` (the 256-bit or
// the 512-bit form), each group's values set apart in slots of its own (it
// sets apart at most setApartPerGroup), unused ones marked, for the join.
template <typename Quantize>
void prepareGroups(const QuantView& m, const float* x, float* prepared, std::size_t firstGroup,
                   std::size_t endGroup, Quantize&& quantize) {
    const PreparedLayout layout = preparedLayout(m);
    groupSums(m, x, prepared + layout.sums, firstGroup, endGroup);
    const IntegerParts p = integerParts(m, layout, prepared);
    for (std::size_t g = firstGroup; g < endGroup; ++g) {
        SetApart* slot = p.apart + g * setApartPerGroup;
        const std::int32_t taken = quantize(p, slot, g);
        for (int i = taken; i < setApartPerGroup; ++i)
            slot[i].column = -1;
    }
}

void finishPrepared(const QuantView& m, float* prepared, IntegerForm form) {
    const PreparedLayout layout = preparedLayout(m);
    const std::size_t groups = m.groupsPerRow();
    std::fill(prepared + layout.scales + groups, prepared + layout.integers, 0.0f);
    // The slots joined in group order, as one preparation lists them.
    auto* apart = reinterpret_cast<SetApart*>(prepared + layout.apart + 2);
    std::int32_t count = 0;
    for (std::size_t i = 0; i < groups * setApartPerGroup; ++i)
        if (apart[i].column >= 0)
            apart[count++] = apart[i];
    writeIntegerHeader(layout, prepared, count, form);
}

} // namespace

// Both vector forms are prepared in pieces: on the calling thread after the
// loop that produced the input, the 256-bit form of the MLP's width kept
// every worker waiting for as long as a tenth of the loop.
void prepareInputGroupsVector256(const QuantView& m, const float* x, float* prepared,
                                 std::size_t firstGroup, std::size_t endGroup) {
    prepareGroups(m, x, prepared, firstGroup, endGroup,
                  [&](const IntegerParts& p, SetApart* slot, std::size_t g) {
                      return quantizeInputAvx2(m, x, p.scales, p.high, p.low, slot, g, g + 1);
                  });
}

void prepareInputGroupsVector512(const QuantView& m, const float* x, float* prepared,
                                 std::size_t firstGroup, std::size_t endGroup) {
    prepareGroups(m, x, prepared, firstGroup, endGroup,
                  [&](const IntegerParts& p, SetApart* slot, std::size_t g) {
                      return quantizeDigitsAvx512(
                          m, x, p.scales, reinterpret_cast<std::int8_t*>(p.high), slot, g, g + 1);
                  });
}

void finishPreparedInputVector256(const QuantView& m, float* prepared) {
    finishPrepared(m, prepared, IntegerForm::HighAndLow);
}

void finishPreparedInputVector512(const QuantView& m, float* prepared) {
    finishPrepared(m, prepared, IntegerForm::Digits);
}

void quantMatvecVector(const QuantView& m, const float* x, const float* prepared, float* y, int r0,
                       int r1) {
    if (integerPath(m) && integerForm(prepared, preparedLayout(m)) == IntegerForm::Digits)
        quantMatvecAvx512(m, prepared, y, r0, r1);
    else
        quantMatvecAvx2(m, x, prepared, y, r0, r1);
}

void quantMatvecPortable(const QuantView& m, const float* x, const float* prepared, float* y,
                         int r0, int r1) {
    if (m.interleaved)
        overPlainRows(m, r0, r1, [&](const QuantView& view, int first) {
            quantMatvecPlain(view, x, prepared, y + (first - r0), 0, view.rows);
        });
    else
        quantMatvecPlain(m, x, prepared, y, r0, r1);
}

void halfRowsMatvecPortable(DType type, const std::byte* w, int cols, const float* x, float* y,
                            int r0, int r1) {
    const auto convert = type == DType::BF16 ? bf16ToFloat : halfToFloat;
    for (int r = r0; r < r1; ++r) {
        const std::byte* row = w + static_cast<std::size_t>(r) * cols * 2;
        float s = 0.0f;
        for (int i = 0; i < cols; ++i)
            s += convert(loadU16(row + 2 * i)) * x[i];
        y[r - r0] = s;
    }
}

void halfMatvecPortable(const HalfMatrix& m, const float* x, float* y, int r0, int r1) {
    if (!m.interleaved) {
        halfRowsMatvecPortable(m.type, m.data, m.cols, x, y, r0, r1);
        return;
    }
    // A row at a time, copied back into the plain layout.
    thread_local std::vector<std::byte> row;
    row.resize(m.rowBytes());
    for (int r = r0; r < r1; ++r) {
        copyRowsPlain(rowLayout(m), m.data, r, r + 1, row.data());
        halfRowsMatvecPortable(m.type, row.data(), m.cols, x, y + (r - r0), 0, 1);
    }
}

void widenHalfPortable(DType type, const std::byte* src, float* dst, std::size_t count) {
    toFloat(type, src, dst, count);
}

void narrowToHalfPortable(const float* src, std::uint16_t* dst, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i)
        dst[i] = floatToHalf(src[i]);
}

void halfMatvecTransposedPortable(const std::uint16_t* w, int rows, int cols, const float* x,
                                  float* y) {
    std::fill(y, y + cols, 0.0f);
    for (int r = 0; r < rows; ++r) {
        const std::uint16_t* row = w + static_cast<std::size_t>(r) * cols;
        for (int c = 0; c < cols; ++c)
            y[c] += x[r] * halfToFloat(row[c]);
    }
}

float softmaxUnnormalisedPortable(float* row, int length) {
    return softmaxRow<F4>(row, length);
}

void geluPortable(float* x, std::size_t n) {
    geluRange<F4>(x, n);
}

void siluMultiplyPortable(float* x, const float* up, std::size_t n) {
    siluMultiplyRange<F4>(x, up, n);
}

void scoreKeysPortable(const float* q, const float* keys, int count, int headDim, float* scores) {
    for (int j = 0; j < count; ++j)
        scores[j] = dotPortable(q, keys + static_cast<std::size_t>(j) * headDim,
                                static_cast<std::size_t>(headDim));
}

void weightedSumPortable(const float* weights, const float* values, int count, int headDim,
                         float* out) {
    for (int j = 0; j < count; ++j)
        axpyPortable(weights[j], values + static_cast<std::size_t>(j) * headDim, out,
                     static_cast<std::size_t>(headDim));
}

void scoreHalfKeysPortable(const float* q, const std::uint16_t* keys, int count, int headDim,
                           float* scores) {
    for (int j = 0; j < count; ++j) {
        const std::uint16_t* key = keys + static_cast<std::size_t>(j) * headDim;
        float s = 0.0f;
        for (int d = 0; d < headDim; ++d)
            s += q[d] * halfToFloat(key[d]);
        scores[j] = s;
    }
}

void weightedHalfSumPortable(const float* weights, const std::uint16_t* values, int count,
                             int headDim, float* out) {
    for (int j = 0; j < count; ++j) {
        const std::uint16_t* value = values + static_cast<std::size_t>(j) * headDim;
        for (int d = 0; d < headDim; ++d)
            out[d] += weights[j] * halfToFloat(value[d]);
    }
}

float dotPortable(const float* a, const float* b, std::size_t n) {
    float s = 0.0f;
    for (std::size_t i = 0; i < n; ++i)
        s += a[i] * b[i];
    return s;
}

void axpyPortable(float a, const float* x, float* y, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        y[i] += a * x[i];
}

} // namespace kr::neural::kernels
