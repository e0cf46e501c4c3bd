#include "Kernels.h"

#include "QuantCommon.h"
#include "VectorMath.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>

namespace kr::neural::kernels {

// Implemented in KernelsAvx2.cpp, which is compiled for AVX2, FMA and F16C.
void quantMatvecAvx2(const QuantView& m, const float* x, const float* prepared, float* y, int r0,
                     int r1);
void dequantizeRowsAvx2(const QuantView& m, int r0, int r1, float* out);
float dotAvx2(const float* a, const float* b, std::size_t n);
void halfMatvecAvx2(DType type, const std::byte* w, int cols, const float* x, float* y, int r0,
                    int r1);
void widenHalfAvx2(DType type, const std::byte* src, float* dst, std::size_t count);
void narrowToHalfAvx2(const float* src, std::uint16_t* dst, std::size_t count);
void halfMatvecTransposedAvx2(const std::uint16_t* w, int rows, int cols, const float* x, float* y);
float quantizeInputAvx2(const float* x, int cols, int bits, std::int16_t* xq);
void axpyAvx2(float a, const float* x, float* y, std::size_t n);
float softmaxUnnormalisedAvx2(float* row, int length);
void geluAvx2(float* x, std::size_t n);

namespace {

bool detectAvx2() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") &&
           __builtin_cpu_supports("f16c");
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

std::atomic<bool> haveAvx2{chooseAvx2()};

void quantMatvecPortable(const QuantView& m, const float* x, const float* prepared, float* y,
                         int r0, int r1) {
    const std::size_t words = m.rowWords();
    const std::size_t groups = m.groupsPerRow();
    const std::size_t esize = dtypeSize(m.affineType);
    const int perWord = 32 / m.bits;
    const std::uint32_t mask = (1u << m.bits) - 1;
    const int wordsPerGroup = m.groupSize / perWord;
    const float* sums = prepared + m.cols;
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
}

std::size_t preparedInputFloats(const QuantView& m) {
    return static_cast<std::size_t>(m.cols) + m.groupsPerRow() + 8 + m.cols / 2 + 8;
}

std::size_t preparedIntegerOffset(const QuantView& m) {
    return (static_cast<std::size_t>(m.cols) + m.groupsPerRow() + 7) / 8 * 8;
}

bool integerPath(const QuantView& m) {
    return m.bits == 8 || m.groupSize >= 64;
}

void prepareInput(const QuantView& m, const float* x, float* prepared) {
    const int blockElems = 256 / m.bits;
    const int perWord = 32 / m.bits;
    // The integer kernel reads only the sums and the 16-bit copy: the
    // permuted float copy would be work on the calling thread while the
    // workers wait.
    const bool integer = integerPath(m);
    if (!integer) {
        const int fullBlocks = m.cols / blockElems;
        for (int blk = 0; blk < fullBlocks; ++blk) {
            const float* src = x + blk * blockElems;
            float* dst = prepared + blk * blockElems;
            for (int i = 0; i < 8; ++i)
                for (int k = 0; k < perWord; ++k)
                    dst[k * 8 + i] = src[i * perWord + k];
        }
        for (int j = fullBlocks * blockElems; j < m.cols; ++j)
            prepared[j] = x[j];
    }
    float* sums = prepared + m.cols;
    // Eight partial sums (group sizes are multiples of eight) rather than one
    // chain of dependent additions: this runs while the workers wait.
    for (std::size_t g = 0; g < m.groupsPerRow(); ++g) {
        const float* xg = x + g * m.groupSize;
        float part[8] = {};
        for (int j = 0; j < m.groupSize; j += 8)
            for (int i = 0; i < 8; ++i)
                part[i] += xg[j + i];
        sums[g] = ((part[0] + part[4]) + (part[1] + part[5])) +
                  ((part[2] + part[6]) + (part[3] + part[7]));
    }
    if (!integer)
        return;
    // The input as 16-bit integers with one scale, ordered the way the vector
    // kernel unpacks a block of packed bytes into 16-bit lanes (low nibbles,
    // then high nibbles; in-lane unpacking of the two 128-bit halves).
    float* header = prepared + preparedIntegerOffset(m);
    auto* xq = reinterpret_cast<std::int16_t*>(header + 8);
    if (haveAvx2) {
        header[0] = quantizeInputAvx2(x, m.cols, m.bits, xq);
        return;
    }
    const int vectors = m.bits == 4 ? 4 : 2;
    std::uint8_t order[64];
    for (int v = 0; v < vectors; ++v)
        for (int p = 0; p < 16; ++p) {
            const int byte = (p / 8) * 16 + (v % 2) * 8 + p % 8;
            order[v * 16 + p] = static_cast<std::uint8_t>(m.bits == 4 ? 2 * byte + v / 2 : byte);
        }
    float lanes[8] = {};
    int col = 0;
    for (; col + 8 <= m.cols; col += 8)
        for (int i = 0; i < 8; ++i)
            lanes[i] = std::max(lanes[i], std::abs(x[col + i]));
    float maxAbs = 0.0f;
    for (float lane : lanes)
        maxAbs = std::max(maxAbs, lane);
    for (; col < m.cols; ++col)
        maxAbs = std::max(maxAbs, std::abs(x[col]));
    const float scale = maxAbs > 0.0f ? maxAbs / 32767.0f : 1.0f;
    header[0] = scale;
    // Adding and removing 1.5 * 2^23 rounds to the nearest integer, ties to
    // even, as lrint does in the default rounding mode, but without a library
    // call per value: this runs on the calling thread before every product
    // while the pool's workers wait. NaN becomes 0, as lrint's result did once
    // narrowed to 16 bits.
    constexpr float roundingMagic = 12582912.0f;
    std::int16_t natural[64];
    for (int blk = 0; blk < m.cols / blockElems; ++blk) {
        const float* src = x + blk * blockElems;
        for (int j = 0; j < blockElems; ++j) {
            const float r = (src[j] / scale + roundingMagic) - roundingMagic;
            natural[j] = r >= -32768.0f && r <= 32767.0f ? static_cast<std::int16_t>(r) : 0;
        }
        for (int i = 0; i < blockElems; ++i)
            xq[blk * blockElems + i] = natural[order[i]];
    }
}

void quantMatvec(const QuantView& m, const float* x, const float* prepared, float* y, int r0,
                 int r1) {
    if (haveAvx2)
        quantMatvecAvx2(m, x, prepared, y, r0, r1);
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
