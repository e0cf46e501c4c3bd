#pragma once

#include "KRNeural/Safetensors.h"

#include <cstddef>
#include <cstdint>

namespace kr::neural::kernels {

// A matrix of the affine group layout: row r holds `cols` values packed
// little-end first into 32-bit words (`bits` per value), and one scale and
// one bias per `groupSize` values; value = scale * q + bias.
struct QuantView {
    const std::byte* packed = nullptr;
    const std::byte* scales = nullptr;
    const std::byte* biases = nullptr;
    DType affineType = DType::F16;
    int rows = 0;
    int cols = 0;
    int bits = 4;
    int groupSize = 64;

    std::size_t rowWords() const { return static_cast<std::size_t>(cols) * bits / 32; }
    std::size_t groupsPerRow() const { return static_cast<std::size_t>(cols / groupSize); }
};

// Floats the prepared input of quantMatvec needs (permuted copy and sums).
std::size_t preparedInputFloats(const QuantView& m);
// Where the 16-bit copy of the input starts in the prepared input, and
// whether the vector kernel uses it for this layout.
std::size_t preparedIntegerOffset(const QuantView& m);
bool integerPath(const QuantView& m);
// Lays the input out the way the vector kernel consumes packed words, and sums
// it per group (the bias term of a group is bias * sum of its inputs).
void prepareInput(const QuantView& m, const float* x, float* prepared);
// y[r - r0] = row r of m times x, for r in [r0, r1).
void quantMatvec(const QuantView& m, const float* x, const float* prepared, float* y, int r0,
                 int r1);
// Rows [r0, r1) of m as floats, row-major with `cols` per row.
void dequantizeRows(const QuantView& m, int r0, int r1, float* out);

// y[r - r0] = row r of a matrix of 16-bit floats (F16 or BF16, `cols` per
// row, rows contiguous) times x, for r in [r0, r1).
void halfMatvec(DType type, const std::byte* w, int cols, const float* x, float* y, int r0, int r1);
// `count` 16-bit floats (F16 or BF16) as floats.
void widenHalf(DType type, const std::byte* src, float* dst, std::size_t count);
// `count` floats rounded to F16 (nearest, ties to even), as raw 16-bit values.
void narrowToHalf(const float* src, std::uint16_t* dst, std::size_t count);
// y[c] = sum over r < rows of x[r] * w[r][c], for c < cols, w being F16 with
// `cols` per row: a weighted sum of rows.
void halfMatvecTransposed(const std::uint16_t* w, int rows, int cols, const float* x, float* y);

// In place: row[j] = exp(row[j] - max(row)); returns 1 / the sum of the
// results, for the caller to scale by where it is cheapest.
float softmaxUnnormalised(float* row, int length);
// In place: the exact (erf) GELU, to within 1.5e-7.
void gelu(float* x, std::size_t n);

float dot(const float* a, const float* b, std::size_t n);
// y += a * x
void axpy(float a, const float* x, float* y, std::size_t n);

bool usingAvx2();
// Lets tests run the portable kernels on a machine that has AVX2.
void setVectorKernelsEnabled(bool enabled);

} // namespace kr::neural::kernels
