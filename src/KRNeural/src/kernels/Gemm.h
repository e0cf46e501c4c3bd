#pragma once

#include "Kernels.h"

#include <cstddef>

namespace kr::neural::kernels {

// Products over many input rows (Y = X W^T, a prompt's tokens through a
// linear layer) with the vector kernels: the weights are converted to floats
// once per product, a block of columns of 16 rows at a time, into a panel
// that every input row then reads from cache; six input rows at a time run
// against it in registers. Vector kernels only: reached through the kernel
// sets of the vector paths.
constexpr int panelRows = 16;
// Input rows per pass of multiplyPanel.
constexpr int panelTokens = 6;

inline std::size_t panelFloats(int depth) {
    return static_cast<std::size_t>(depth) * panelRows;
}

// Rows [r0, r0 + 16) of the matrix, zero past its last row, columns
// [k0, k0 + depth), as floats laid out [column][row]: a quantized matrix
// (k0 and depth whole groups), a 16-bit float one and a float one (`cols`
// per row).
void packPanel(const QuantView& m, int r0, int k0, int depth, float* panel);
void packPanel(const HalfMatrix& m, int r0, int k0, int depth, float* panel);
void packPanel(const float* w, int rows, int cols, int r0, int k0, int depth, float* panel);

// y[t][j] (+)= the sum over k < depth of x[t][k] * panel[k][j], for t <
// tokens (at most panelTokens) and j < width (at most panelRows); rows of x
// are `ldx` floats apart, of y `ldy`. With `accumulate` false y is written,
// not added to.
void multiplyPanel(const float* x, std::size_t ldx, int tokens, const float* panel, int depth,
                   float* y, std::size_t ldy, int width, bool accumulate);

// The 512-bit kernels' own (the 512-bit kernel set's): the same panels,
// packed sixteen rows to a vector, and the products of `count` panels
// (`stride` floats apart, their columns side by side in y) with every one of
// `tokens` input rows, in register tiles over several panels and more input
// rows than the 16 registers of AVX2 hold; `width` columns of y are written.
void packPanelAvx512(const QuantView& m, int r0, int k0, int depth, float* panel);
void multiplyPanelsAvx512(const float* x, std::size_t ldx, int tokens, const float* panels,
                          std::size_t stride, int count, int depth, float* y, std::size_t ldy,
                          int width, bool accumulate);

} // namespace kr::neural::kernels
