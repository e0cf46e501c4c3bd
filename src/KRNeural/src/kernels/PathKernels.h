#pragma once

// The functions each kernel set (KernelSet.cpp) points to, by path. Callers
// outside the kernels go through a KernelSet rather than naming these.
#include "Kernels.h"

#include <cstddef>
#include <cstdint>

namespace kr::neural::kernels {

// The portable kernels (Kernels.cpp).
void prepareInputPortable(const QuantView& m, const float* x, float* prepared);
void quantMatvecPortable(const QuantView& m, const float* x, const float* prepared, float* y,
                         int r0, int r1);
void halfMatvecPortable(const HalfMatrix& m, const float* x, float* y, int r0, int r1);
void halfRowsMatvecPortable(DType type, const std::byte* w, int cols, const float* x, float* y,
                            int r0, int r1);
void halfMatvecTransposedPortable(const std::uint16_t* w, int rows, int cols, const float* x,
                                  float* y);
void widenHalfPortable(DType type, const std::byte* src, float* dst, std::size_t count);
void narrowToHalfPortable(const float* src, std::uint16_t* dst, std::size_t count);
float softmaxUnnormalisedPortable(float* row, int length);
void geluPortable(float* x, std::size_t n);
void siluMultiplyPortable(float* x, const float* up, std::size_t n);
float dotPortable(const float* a, const float* b, std::size_t n);
void axpyPortable(float a, const float* x, float* y, std::size_t n);
void scoreKeysPortable(const float* q, const float* keys, int count, int headDim, float* scores);
void scoreHalfKeysPortable(const float* q, const std::uint16_t* keys, int count, int headDim,
                           float* scores);
void weightedSumPortable(const float* weights, const float* values, int count, int headDim,
                         float* out);
void weightedHalfSumPortable(const float* weights, const std::uint16_t* values, int count,
                             int headDim, float* out);

// The vector paths' preparation of the input (Kernels.cpp): the 256-bit
// kernels' high and low parts, the 512-bit kernels' digits, whole or in
// pieces; and their product, which follows the form the input was prepared
// in, so that a product on one vector path of an input prepared on the
// other never misreads it.
void prepareInputVector256(const QuantView& m, const float* x, float* prepared);
void prepareInputVector512(const QuantView& m, const float* x, float* prepared);
void prepareInputGroupsVector256(const QuantView& m, const float* x, float* prepared,
                                 std::size_t firstGroup, std::size_t endGroup);
void prepareInputGroupsVector512(const QuantView& m, const float* x, float* prepared,
                                 std::size_t firstGroup, std::size_t endGroup);
void finishPreparedInputVector256(const QuantView& m, float* prepared);
void finishPreparedInputVector512(const QuantView& m, float* prepared);
void quantMatvecVector(const QuantView& m, const float* x, const float* prepared, float* y, int r0,
                       int r1);

// KernelsAvx2.cpp, compiled for AVX2, FMA and F16C.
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
// Groups [firstGroup, endGroup) of x; returns how many values it set apart.
std::int32_t quantizeInputAvx2(const QuantView& m, const float* x, float* scales,
                               std::int16_t* xHigh, std::int8_t* xLow, SetApart* apart,
                               std::size_t firstGroup, std::size_t endGroup);
void axpyAvx2(float a, const float* x, float* y, std::size_t n);
float softmaxUnnormalisedAvx2(float* row, int length);
void geluAvx2(float* x, std::size_t n);
void siluMultiplyAvx2(float* x, const float* up, std::size_t n);
// False where the kernel has no form for headDim: the caller then scores (or
// sums) key by key with dotAvx2 (axpyAvx2).
bool scoreKeysAvx2(const float* q, const float* keys, int count, int headDim, float* scores);
bool weightedSumAvx2(const float* weights, const float* values, int count, int headDim, float* out);
bool scoreKeysAvx2(const float* q, const std::uint16_t* keys, int count, int headDim,
                   float* scores);
bool weightedSumAvx2(const float* weights, const std::uint16_t* values, int count, int headDim,
                     float* out);

// MatvecAvx512.cpp, compiled for AVX-512 with VNNI.
void quantMatvecAvx512(const QuantView& m, const float* prepared, float* y, int r0, int r1);
// Groups [firstGroup, endGroup) of x; returns how many values it set apart.
std::int32_t quantizeDigitsAvx512(const QuantView& m, const float* x, float* scales,
                                  std::int8_t* digits, SetApart* apart, std::size_t firstGroup,
                                  std::size_t endGroup);

} // namespace kr::neural::kernels
