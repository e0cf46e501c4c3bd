#pragma once

#include "Gemm.h"
#include "Kernels.h"

#include <cstddef>

namespace kr::neural::kernels {

// Products over many input rows (a prompt's tokens) with 4-bit weights, in
// integers, with the byte dot product of AVX-512 VNNI: four unsigned weight
// bytes times four signed input bytes summed into each 32-bit lane in one
// instruction: the 512-bit kernel set's.
//
// Each input row is held in two signed bytes per value. Every block of
// values (64, or the group where groups are of 32) is scaled by its largest
// magnitude, after its few outliers are set apart as decoding's preparation
// does (held as floats and added per weight row): v = x * 127 / max, held as
// high = round(v) in [-127, 127] and low = round((v - high) * 256) in [-128,
// 127], x = scale * (256 high + low). A block's products with each digit are
// summed in 32-bit lanes (the packed weights taken as unsigned levels 0 to
// 15), joined as 256 high + low in integers and scaled as floats by the
// block's scale and the weight group's; the group biases take the exact sums
// of the input.
//
// The input's rounding errors e would meet the levels q as they are, whose
// mean alone carries them into every product; so each weight row's group
// also takes its mean level as a centre c: with E the sum of the group's
// rounding errors (prepared with the input), adding scale * c * E leaves the
// errors multiplied by q - c only.
//
// Why two bytes: one byte per value (about 7 bits below each block's
// largest) costs a product 0.05 to 0.09 of what the 4-bit weights cost it,
// but models with outlier channels are so ill-conditioned that any error of
// that size moves their logits by 0.05 to 2.5, above the precision bound's
// 3e-2 (see docs/neural-runtime.md). Two bytes keep them below 1.5e-2, and
// the tile still does 16 byte dot products (1024 products) where the float
// tile does 32 multiply-adds for a block of 32 values and 16 rows. But two
// bytes are about 15 bits of each block, and on deep models with outlier
// channels they still moved greedy tokens that were no near tie, so prompts
// take the float panels unless a kernel set of ManyRowKernels::ByteTiles is
// chosen (the benchmark's and the tests').
//
// Whether the integer tiles take this layout: 4 bits, with whole groups of
// 32 values or more.
bool takesByteTiles(const QuantView& m);
// Values per input block (64, or the group size where it is 32).
int byteBlockValues(const QuantView& m);

// Where the parts of one prepared input row lie, in bytes from its start:
// each block's high digits and then its low digits first (2 * cols bytes;
// each 8 bytes of a digit plane the four even and then the four odd values
// of one packed weight word's eight, in the order of its nibbles), then a
// float scale per block (what one unit of the low digit stands for), the
// input's float sum per weight group, the sum of its rounding errors there
// (the values set apart excepted), an int32 count of values set apart and
// those values (up to setApartPerBlock per block). Rows lie `stride` bytes
// apart.
struct ByteRowsLayout {
    std::size_t scales = 0, sums = 0, errors = 0, count = 0, apart = 0, stride = 0;
};
constexpr int setApartPerBlock = 4;
ByteRowsLayout byteRowsLayout(const QuantView& m);
// Input rows [r0, r1) of x (`ldx` floats apart), row r into out + r * stride.
void prepareByteRowsAvx512(const QuantView& m, const float* x, std::size_t ldx, int r0, int r1,
                           std::byte* out);

// A byte panel: weight rows [r0, r0 + 16) of m over all columns, rows past
// the matrix repeating its last row. For each packed word j (values 8j to
// 8j + 7) the sixteen rows' low nibbles (the even values) as bytes, one
// 32-bit lane per row, then their high nibbles (the odd values); after the
// words the rows' scales, their biases and their centres (scale times mean
// level) as floats, sixteen per group, group after group.
std::size_t bytePanelBytes(const QuantView& m);
void packBytePanelAvx512(const QuantView& m, int r0, std::byte* panel);
// y[t][j] = input row t (prepared, `tokens` of them from `rows`) times panel
// row j, for j < width (at most 16); rows of y `ldy` floats apart.
void multiplyBytePanelAvx512(const QuantView& m, const std::byte* rows, int tokens,
                             const std::byte* panel, float* y, std::size_t ldy, int width);

} // namespace kr::neural::kernels
