#pragma once

#include "Attention.h"
#include "Kernels.h"

#include <cstddef>
#include <cstdint>

namespace kr::neural::kernels {

// Which instruction sets a kernel set is built on: the 512-bit kernels
// (AVX-512 F/BW/VL/DQ with VNNI, on top of the 256-bit ones), the 256-bit
// ones (AVX2, FMA, F16C) or the portable ones.
enum class KernelPath { Vector512, Vector256, Portable };

// What products over many input rows (a prompt, the speech encoder) and
// attention over many queries take with the vector kernels: the panel
// products and the group attention kernel, in floats for every layout (the
// default); the same with the 512-bit kernels' integer tiles for the 4-bit
// layouts (see ByteTiles.h), faster, but their input of two bytes per value
// moved greedy tokens of deep models with outlier channels away from the
// reference's, so they are there for the benchmark to measure and for tests
// to hold to their results; or what runs without the vector kernels, each
// worker's slice of weights converted to floats and multiplied by the
// library's single-threaded sgemm, with attention by sgemm per head, there
// for the same reasons.
enum class ManyRowKernels { Panels, ByteTiles, Sgemm };

// The kernels a model runs, chosen once (see chosenKernels) rather than by
// a test of the CPU's features in every call: a model takes its set at load
// and hands it to every product, norm and attention of its passes, and the
// set calls the path's own functions directly. A pointer left null is a
// step the path has no kernel for; the callers take the portable or the
// library's way there.
struct KernelSet {
    KernelPath path = KernelPath::Portable;
    ManyRowKernels manyRows = ManyRowKernels::Sgemm;

    // Decoding's products (see Kernels.h for what each computes).
    void (*prepareInput)(const QuantView& m, const float* x, float* prepared) = nullptr;
    // Null where the input is prepared in one piece only (preparesInPieces).
    void (*prepareInputGroups)(const QuantView& m, const float* x, float* prepared,
                               std::size_t firstGroup, std::size_t endGroup) = nullptr;
    void (*finishPreparedInput)(const QuantView& m, float* prepared) = nullptr;
    void (*quantMatvec)(const QuantView& m, const float* x, const float* prepared, float* y, int r0,
                        int r1) = nullptr;
    void (*dequantizeRows)(const QuantView& m, int r0, int r1, float* out) = nullptr;
    void (*halfMatvec)(const HalfMatrix& m, const float* x, float* y, int r0, int r1) = nullptr;
    // The same over plain rows of 16-bit floats at w, `cols` per row.
    void (*halfRowsMatvec)(DType type, const std::byte* w, int cols, const float* x, float* y,
                           int r0, int r1) = nullptr;
    void (*halfMatvecTransposed)(const std::uint16_t* w, int rows, int cols, const float* x,
                                 float* y) = nullptr;
    void (*widenHalf)(DType type, const std::byte* src, float* dst, std::size_t count) = nullptr;
    void (*narrowToHalf)(const float* src, std::uint16_t* dst, std::size_t count) = nullptr;

    // Element-wise and attention steps.
    float (*softmaxUnnormalised)(float* row, int length) = nullptr;
    void (*gelu)(float* x, std::size_t n) = nullptr;
    void (*siluMultiply)(float* x, const float* up, std::size_t n) = nullptr;
    float (*dot)(const float* a, const float* b, std::size_t n) = nullptr;
    void (*axpy)(float a, const float* x, float* y, std::size_t n) = nullptr;
    void (*scoreKeys)(const float* q, const float* keys, int count, int headDim,
                      float* scores) = nullptr;
    void (*scoreHalfKeys)(const float* q, const std::uint16_t* keys, int count, int headDim,
                          float* scores) = nullptr;
    void (*weightedSum)(const float* weights, const float* values, int count, int headDim,
                        float* out) = nullptr;
    void (*weightedHalfSum)(const float* weights, const std::uint16_t* values, int count,
                            int headDim, float* out) = nullptr;

    // Products over many rows through panels (Gemm.h) and attention over many
    // queries through the group kernel (Attention.h): null where they go
    // through the library's sgemm instead.
    void (*packQuantPanel)(const QuantView& m, int r0, int k0, int depth, float* panel) = nullptr;
    void (*packHalfPanel)(const HalfMatrix& m, int r0, int k0, int depth, float* panel) = nullptr;
    void (*packFloatPanel)(const float* w, int rows, int cols, int r0, int k0, int depth,
                           float* panel) = nullptr;
    // `count` panels (`stride` floats apart, their columns side by side in y,
    // `width` columns of y written) times every one of `tokens` input rows.
    void (*multiplyPanels)(const float* x, std::size_t ldx, int tokens, const float* panels,
                           std::size_t stride, int count, int depth, float* y, std::size_t ldy,
                           int width, bool accumulate) = nullptr;
    void (*attendGroup)(const AttentionLayout& layout, const AttentionGroup& group) = nullptr;

    // The integer tiles of products over many rows with 4-bit weights
    // (ByteTiles.h): null where the float panels take them.
    void (*prepareByteRows)(const QuantView& m, const float* x, std::size_t ldx, int r0, int r1,
                            std::byte* out) = nullptr;
    void (*packBytePanel)(const QuantView& m, int r0, std::byte* panel) = nullptr;
    void (*multiplyBytePanel)(const QuantView& m, const std::byte* rows, int tokens,
                              const std::byte* panel, float* y, std::size_t ldy,
                              int width) = nullptr;

    bool vector() const { return path != KernelPath::Portable; }
    bool panels() const { return multiplyPanels != nullptr; }
    // Whether the layer's input can be prepared in pieces: prepareInputGroups
    // over groups [first, end) that together cover every group (in any order,
    // on any threads), then finishPreparedInput, prepare what prepareInput
    // does.
    bool preparesInPieces(const QuantView& m) const {
        return prepareInputGroups != nullptr && integerPath(m);
    }
};

// Whether this CPU can run the path's kernels.
bool pathAvailable(KernelPath path);
// The set of a path (which must be available to be run) and of its way
// with many rows; the portable path has only the library's sgemm.
const KernelSet& kernelSet(KernelPath path, ManyRowKernels manyRows = ManyRowKernels::Panels);
// The best set this CPU has, chosen once per process: the 512-bit kernels
// where it has them, else the 256-bit ones, else the portable ones.
// KR_NEURAL_NO_AVX512=1 keeps the 256-bit kernels and KR_NEURAL_SCALAR=1 the
// portable ones, so that every path can be run on one machine.
const KernelSet& detectedKernels();
// What a model takes at load (and what a cache made without one narrows
// with): detectedKernels() unless chooseKernels said otherwise.
const KernelSet& chosenKernels();
// Lets tests and the benchmark load models on another path; models loaded
// before keep the set they took.
void chooseKernels(const KernelSet& set);

// Row r of m as floats, in either layout.
void widenHalfRow(const KernelSet& k, const HalfMatrix& m, int r, float* out);

} // namespace kr::neural::kernels
