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
    // Whether the rows are laid out four by four (see interleaveRows).
    bool interleaved = false;

    std::size_t rowWords() const { return static_cast<std::size_t>(cols) * bits / 32; }
    std::size_t rowBytes() const { return rowWords() * 4; }
    std::size_t groupsPerRow() const { return static_cast<std::size_t>(cols / groupSize); }
};

// The interleaved layout of rows of weights. The mat-vec kernels read four
// rows side by side, 64 bytes of each at a time, and streamed them from
// memory faster as one run of addresses than as four. So each whole group of
// four rows (rows 4g to 4g + 3) holds its rows' 64-byte blocks in turn: block
// b of row 4g + i at 256 b + 64 i from the group's first byte, and, in rows of
// an odd number of 32-byte halves, the last half of row 4g + i at 256 nb +
// 32 i after the nb whole blocks. A group takes the bytes its four rows take in
// the plain layout, and rows after the last whole group keep their place.
// Rows of a multiple of 32 bytes only.
struct RowLayout {
    std::size_t rowBytes = 0;
    int rows = 0;
    bool interleaved = false;
};
// Where byte `at` of row r lies, as an offset from the first row's.
inline std::size_t rowOffset(const RowLayout& l, int r, std::size_t at) {
    const std::size_t rowBytes = l.rowBytes;
    const auto row = static_cast<std::size_t>(r);
    if (!l.interleaved || row >= (static_cast<std::size_t>(l.rows) & ~std::size_t{3}))
        return row * rowBytes + at;
    const std::size_t start = (row & ~std::size_t{3}) * rowBytes;
    const std::size_t full = rowBytes & ~std::size_t{63};
    if (at < full)
        return start + 4 * (at & ~std::size_t{63}) + 64 * (row & 3) + (at & 63);
    return start + 4 * full + 32 * (row & 3) + (at - full);
}
// Rows laid out plain at `plain`, laid out interleaved into `out` (rowBytes
// * rows bytes; l.interleaved is not read).
void interleaveRows(const RowLayout& l, const std::byte* plain, std::byte* out);
// Rows [r0, r1) of the rows at `base`, in the plain layout, one after
// another, into `out`.
void copyRowsPlain(const RowLayout& l, const std::byte* base, int r0, int r1, std::byte* out);

// Packed rows (see RowLayout): whether they may be interleaved (what
// integerPath takes, in rows of a multiple of 32 bytes), where byte `at` of
// row r lies, as an offset from packed, and the two copies above.
bool canInterleave(const QuantView& m);
inline RowLayout rowLayout(const QuantView& m) {
    return {m.rowBytes(), m.rows, m.interleaved};
}
inline std::size_t packedOffset(const QuantView& m, int r, std::size_t at) {
    return rowOffset(rowLayout(m), r, at);
}
void interleaveRows(const QuantView& m, std::byte* out);
void copyRowsPlain(const QuantView& m, int r0, int r1, std::byte* out);

// A matrix of 16-bit floats (F16 or BF16), `cols` per row, its rows laid out
// plain or interleaved (see RowLayout): the speech model's and unquantized
// language models' weights.
struct HalfMatrix {
    const std::byte* data = nullptr;
    DType type = DType::F16;
    int rows = 0;
    int cols = 0;
    bool interleaved = false;

    std::size_t rowBytes() const { return static_cast<std::size_t>(cols) * 2; }
};
inline RowLayout rowLayout(const HalfMatrix& m) {
    return {m.rowBytes(), m.rows, m.interleaved};
}
// Whether its rows may be interleaved: four or more of a multiple of 16
// values.
bool canInterleave(const HalfMatrix& m);

// Whether the vector kernel multiplies integers for this layout (8 bits, or
// 4 bits in groups of 64 or more) rather than floats.
bool integerPath(const QuantView& m);

// An input value that the integer parts hold as zero and the product adds as
// a float: real models have a few channels tens to hundreds of times larger
// than the rest, and a group scaled by one of them would leave the others only
// a few bits.
struct SetApart {
    std::int32_t column;
    float value;
};

// The input as quantMatvec reads it, in one buffer of `floats` floats; the
// other members are offsets into it, in floats. Every layout has the input's
// sum per group (the bias term of a group is bias * sum of its inputs). The
// float path adds the input in the order in which the vector kernel unpacks
// packed words. The integer path adds the input in two integer parts,
// x = scale * (high + low / 128) with a 16-bit high part, an 8-bit low part
// and a scale per group (max |x| / 32767 over what the group keeps): as
// precise as the float path (16 bits alone left decoding steps of real-shaped
// models errors of 1e-2); the high parts in the order in which the vector
// kernel unpacks packed bytes into 16-bit lanes, the low ones in that in
// which it multiplies packed bytes; and the values set apart from it. The
// 512-bit kernel reads the same three bytes per value as one 24-bit integer
// in three signed bytes, with its own scale (MatvecAvx512.cpp). The float
// after the set-apart count says which form a prepared input holds.
struct PreparedLayout {
    std::size_t sums = 0;
    std::size_t permuted = 0; // float path
    std::size_t scales = 0;   // integer path, a multiple of eight groups (zero past the last)
    std::size_t integers = 0; // integer path: high and low parts (`cols` int16, `cols` int8),
                              // or the 512-bit kernels' digits
    std::size_t apart = 0;    // integer path: an int32 count, the form, then `count` SetApart
    std::size_t floats = 0;
};
PreparedLayout preparedLayout(const QuantView& m);
std::size_t preparedInputFloats(const QuantView& m);

// What each path's kernels compute (KernelSet.h holds the functions of the
// path a model runs):
// - prepareInput(m, x, prepared): x as quantMatvec reads it.
// - prepareInputGroups(m, x, prepared, firstGroup, endGroup), then
//   finishPreparedInput(m, prepared): the same in pieces, over groups that
//   together cover every group (in any order, on any threads).
// - quantMatvec(m, x, prepared, y, r0, r1): y[r - r0] = row r of m times x,
//   for r in [r0, r1).
// - dequantizeRows(m, r0, r1, out): rows [r0, r1) of m as floats, row-major
//   with `cols` per row.
// - halfMatvec(m, x, y, r0, r1): the same product for a matrix of 16-bit
//   floats in either layout, each row's sum the one of halfRowsMatvec over
//   plain rows (type F16 or BF16, `cols` per row, rows contiguous).
// - widenHalf(type, src, dst, count): 16-bit floats as floats; narrowToHalf:
//   floats rounded to F16 (nearest, ties to even), as raw 16-bit values.
// - halfMatvecTransposed(w, rows, cols, x, y): y[c] = sum over r < rows of
//   x[r] * w[r][c], w being F16 with `cols` per row: a weighted sum of rows.
// - softmaxUnnormalised(row, length): in place, row[j] = exp(row[j] -
//   max(row)); returns 1 / the sum of the results, for the caller to scale
//   by where it is cheapest.
// - gelu(x, n): in place, the exact (erf) GELU, to within 1.5e-7;
//   siluMultiply(x, up, n): in place, x[i] = silu(x[i]) * up[i].
// - scoreKeys(q, keys, count, headDim, scores): decoding's attention, one
//   query head at a time, scores[j] = q . keys[j] for `count` keys of
//   `headDim` values laid out one after another; weightedSum(weights,
//   values, count, headDim, out): out += sum over j of weights[j] *
//   values[j]; the half forms read a cache of F16 keys and values.
// - dot(a, b, n); axpy(a, x, y, n): y += a * x.

} // namespace kr::neural::kernels
