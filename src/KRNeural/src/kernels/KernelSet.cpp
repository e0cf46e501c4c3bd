/*
 * Builds the tables of function pointers through which the neural kernels are called, one per
 * instruction set and way of multiplying many rows, and picks one for the process. The CPU check
 * and two environment switches decide the starting table on first use; the result is cached, and a
 * later choice only swaps an atomic pointer. Small adapters give kernels with narrower shapes,
 * layouts or tile sizes the signatures the tables need. The tables are built once and stay in
 * place, so references to them remain valid.
 */
#include "KernelSet.h"

#include "Attention.h"
#include "ByteTiles.h"
#include "Gemm.h"
#include "PathKernels.h"
#include "QuantCommon.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace kr::neural::kernels {

namespace {

bool cpuHasAvx2() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    // Clang 14 knows no "f16c" for __builtin_cpu_supports; the CPUID bit is
    // what both compilers read.
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    // __get_cpuid returns 0 when leaf 1 is not supported, so ecx is tested only after it has been
    // filled.
    const bool f16c = __get_cpuid(1, &eax, &ebx, &ecx, &edx) && (ecx & bit_F16C) != 0;
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") && f16c;
#else
    return false;
#endif
}

// Tests only the AVX-512 features; pathAvailable adds the AVX2 condition.
bool cpuHasAvx512() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512dq") &&
           __builtin_cpu_supports("avx512vnni");
#else
    return false;
#endif
}

// Unset, empty or starting with '0' counts as off. Any other text is on, so "1" and also "false"
// switch it on, while "0" and "01" do not.
bool switchedOn(const char* variable) {
    const char* value = std::getenv(variable);
    return value && *value && *value != '0';
}

// The vector paths' forms of the steps whose vector kernels cover only some
// shapes, or that take a matrix in either layout.
void halfMatvecVector(const HalfMatrix& m, const float* x, float* y, int r0, int r1) {
    if (m.interleaved)
        halfMatvecInterleavedAvx2(m, x, y, r0, r1);
    else
        halfMatvecAvx2(m.type, m.data, m.cols, x, y, r0, r1);
}

void scoreKeysVector(const float* q, const float* keys, int count, int headDim, float* scores) {
    // The block kernel returns false for a shape it does not cover; the keys are then scored one
    // dot product at a time.
    if (scoreKeysAvx2(q, keys, count, headDim, scores))
        return;
    for (int j = 0; j < count; ++j)
        scores[j] = dotAvx2(q, keys + static_cast<std::size_t>(j) * headDim,
                            static_cast<std::size_t>(headDim));
}

void weightedSumVector(const float* weights, const float* values, int count, int headDim,
                       float* out) {
    if (weightedSumAvx2(weights, values, count, headDim, out))
        return;
    for (int j = 0; j < count; ++j)
        axpyAvx2(weights[j], values + static_cast<std::size_t>(j) * headDim, out,
                 static_cast<std::size_t>(headDim));
}

void scoreHalfKeysVector(const float* q, const std::uint16_t* keys, int count, int headDim,
                         float* scores) {
    // The fallback is the portable kernel for the whole call, since the keys are 16-bit values and
    // dotAvx2, used for float keys above, takes floats.
    if (!scoreKeysAvx2(q, keys, count, headDim, scores))
        scoreHalfKeysPortable(q, keys, count, headDim, scores);
}

void weightedHalfSumVector(const float* weights, const std::uint16_t* values, int count,
                           int headDim, float* out) {
    if (!weightedSumAvx2(weights, values, count, headDim, out))
        weightedHalfSumPortable(weights, values, count, headDim, out);
}

// The 256-bit tile takes at most panelTokens input rows and one panel at a
// time.
void multiplyPanelsVector256(const float* x, std::size_t ldx, int tokens, const float* panels,
                             std::size_t stride, int count, int depth, float* y, std::size_t ldy,
                             int width, bool accumulate) {
    // With 14 input rows, 3 panels and a width of 40, the passes take 6, 6 and 2 rows, and in each
    // the panels write 16, 16 and 8 columns. multiplyPanel reads panels with aligned loads, so
    // `panels` must be 32-byte aligned and `stride` a multiple of 8 floats.
    for (int t = 0; t < tokens; t += panelTokens)
        for (int p = 0; p < count; ++p) {
            const int column = p * panelRows;
            multiplyPanel(x + static_cast<std::size_t>(t) * ldx, ldx,
                          std::min(panelTokens, tokens - t),
                          panels + static_cast<std::size_t>(p) * stride, depth,
                          y + static_cast<std::size_t>(t) * ldy + column, ldy,
                          std::min(panelRows, width - column), accumulate);
        }
}

void packHalfPanelVector(const HalfMatrix& m, int r0, int k0, int depth, float* panel) {
    packPanel(m, r0, k0, depth, panel);
}

void packFloatPanelVector(const float* w, int rows, int cols, int r0, int k0, int depth,
                          float* panel) {
    packPanel(w, rows, cols, r0, k0, depth, panel);
}

void packQuantPanelVector256(const QuantView& m, int r0, int k0, int depth, float* panel) {
    packPanel(m, r0, k0, depth, panel);
}

// The panel, byte tile and grouped input members are not assigned here; Sgemm in manyRows goes
// with a set that has no panel kernels.
KernelSet portableSet() {
    KernelSet k;
    k.path = KernelPath::Portable;
    k.manyRows = ManyRowKernels::Sgemm;
    k.prepareInput = prepareInputPortable;
    k.quantMatvec = quantMatvecPortable;
    k.dequantizeRows = dequantizeRowsPortable;
    k.halfMatvec = halfMatvecPortable;
    k.halfRowsMatvec = halfRowsMatvecPortable;
    k.halfMatvecTransposed = halfMatvecTransposedPortable;
    k.widenHalf = widenHalfPortable;
    k.narrowToHalf = narrowToHalfPortable;
    k.softmaxUnnormalised = softmaxUnnormalisedPortable;
    k.gelu = geluPortable;
    k.siluMultiply = siluMultiplyPortable;
    k.dot = dotPortable;
    k.axpy = axpyPortable;
    k.scoreKeys = scoreKeysPortable;
    k.scoreHalfKeys = scoreHalfKeysPortable;
    k.weightedSum = weightedSumPortable;
    k.weightedHalfSum = weightedHalfSumPortable;
    return k;
}

// `wide` changes only some members: the rest are AVX2 kernels in both vector paths, which is why
// the 512-bit path also needs AVX2.
KernelSet vectorSet(KernelPath path, ManyRowKernels manyRows) {
    const bool wide = path == KernelPath::Vector512;
    KernelSet k;
    k.path = path;
    k.manyRows = manyRows;
    k.prepareInput = wide ? prepareInputVector512 : prepareInputVector256;
    k.prepareInputGroups = wide ? prepareInputGroupsVector512 : prepareInputGroupsVector256;
    k.finishPreparedInput = wide ? finishPreparedInputVector512 : finishPreparedInputVector256;
    k.quantMatvec = quantMatvecVector;
    k.dequantizeRows = dequantizeRowsAvx2;
    k.halfMatvec = halfMatvecVector;
    k.halfRowsMatvec = halfMatvecAvx2;
    k.halfMatvecTransposed = halfMatvecTransposedAvx2;
    k.widenHalf = widenHalfAvx2;
    k.narrowToHalf = narrowToHalfAvx2;
    k.softmaxUnnormalised = softmaxUnnormalisedAvx2;
    k.gelu = geluAvx2;
    k.siluMultiply = siluMultiplyAvx2;
    k.dot = dotAvx2;
    k.axpy = axpyAvx2;
    k.scoreKeys = scoreKeysVector;
    k.scoreHalfKeys = scoreHalfKeysVector;
    k.weightedSum = weightedSumVector;
    k.weightedHalfSum = weightedHalfSumVector;
    // An Sgemm set ends here, with its panel, attendGroup and byte members unassigned.
    if (manyRows == ManyRowKernels::Sgemm)
        return k;
    // The 512-bit tile multiplies panels packed by either packer; only the
    // quantized layouts have a 512-bit packer of their own.
    k.packQuantPanel = wide ? packPanelAvx512 : packQuantPanelVector256;
    k.packHalfPanel = packHalfPanelVector;
    k.packFloatPanel = packFloatPanelVector;
    // Packers and multiplier must agree on the panel layout, sixteen floats per column, whichever
    // width each of them uses.
    k.multiplyPanels = wide ? multiplyPanelsAvx512 : multiplyPanelsVector256;
    k.attendGroup = wide ? attendGroupAvx512 : attendGroup;
    // With AVX2's byte multiply-add (two bytes of input need 36 instructions
    // per 256 products where the float tile needs 32) the integer tiles ran
    // prompts at 0.7 times the float panels' rate: VNNI only.
    if (wide && manyRows == ManyRowKernels::ByteTiles) {
        // A 256-bit set built for ByteTiles still carries that value in manyRows, but has only the
        // float panel kernels assigned.
        k.prepareByteRows = prepareByteRowsAvx512;
        k.packBytePanel = packBytePanelAvx512;
        k.multiplyBytePanel = multiplyBytePanelAvx512;
    }
    return k;
}

// The enum's values index the arrays below, so they must run from 0 to 2; a new way needs a larger
// count.
constexpr int manyRowCount = 3;

// Every set, by path and way with many rows.
struct Sets {
    KernelSet vector512[manyRowCount];
    KernelSet vector256[manyRowCount];
    KernelSet portable;

    // Filling the vector sets only stores function addresses, so it can run on a CPU without those
    // instructions.
    Sets() : portable(portableSet()) {
        for (int i = 0; i < manyRowCount; ++i) {
            vector512[i] = vectorSet(KernelPath::Vector512, static_cast<ManyRowKernels>(i));
            vector256[i] = vectorSet(KernelPath::Vector256, static_cast<ManyRowKernels>(i));
        }
    }
};

// Built on first use, with the thread-safe initialization of a local static, and not modified
// afterwards.
const Sets& sets() {
    static const Sets all;
    return all;
}

// The order sets the precedence: KR_NEURAL_SCALAR wins over everything, even on an AVX-512
// machine, and KR_NEURAL_NO_AVX512 lowers the choice by one step only.
const KernelSet& detect() {
    if (switchedOn("KR_NEURAL_SCALAR") || !pathAvailable(KernelPath::Vector256))
        return kernelSet(KernelPath::Portable);
    if (switchedOn("KR_NEURAL_NO_AVX512") || !pathAvailable(KernelPath::Vector512))
        return kernelSet(KernelPath::Vector256);
    return kernelSet(KernelPath::Vector512);
}

std::atomic<const KernelSet*>& chosen() {
    static std::atomic<const KernelSet*> set{&detectedKernels()};
    return set;
}

} // namespace

bool pathAvailable(KernelPath path) {
    static const bool avx2 = cpuHasAvx2();
    // The 512-bit set calls AVX2 kernels too, so it counts as available only when both checks
    // pass.
    static const bool avx512 = avx2 && cpuHasAvx512();
    switch (path) {
    case KernelPath::Vector512:
        return avx512;
    case KernelPath::Vector256:
        return avx2;
    case KernelPath::Portable:
        break;
    }
    return true;
}

// Does not check the CPU: ask pathAvailable before running a vector set obtained here. The
// portable path has one set and ignores manyRows.
const KernelSet& kernelSet(KernelPath path, ManyRowKernels manyRows) {
    const auto way = static_cast<int>(manyRows);
    switch (path) {
    case KernelPath::Vector512:
        return sets().vector512[way];
    case KernelPath::Vector256:
        return sets().vector256[way];
    case KernelPath::Portable:
        break;
    }
    return sets().portable;
}

const KernelSet& detectedKernels() {
    // The environment is read on the first call only; changing the variables later has no effect.
    static const KernelSet& best = detect();
    return best;
}

// The acquire load pairs with the release store in chooseKernels, so a thread that sees a new
// pointer also sees the set's contents. Two calls may return different sets if a choice falls
// between them.
const KernelSet& chosenKernels() {
    return *chosen().load(std::memory_order_acquire);
}

// Keeps the address, not a copy, so the set must outlive every later use; a temporary would
// dangle.
void chooseKernels(const KernelSet& set) {
    chosen().store(&set, std::memory_order_release);
}

void widenHalfRow(const KernelSet& k, const HalfMatrix& m, int r, float* out) {
    // Every 32 bytes of a row lie together in either layout.
    const std::size_t step = m.interleaved ? 32 : m.rowBytes();
    // An interleaved row of 80 bytes is widened in pieces of 16, 16 and 8 values, written at out,
    // out + 16 and out + 32. A plain row takes one call, and an empty one none.
    for (std::size_t at = 0; at < m.rowBytes(); at += step)
        k.widenHalf(m.type, m.data + rowOffset(rowLayout(m), r, at), out + at / 2,
                    std::min(step, m.rowBytes() - at) / 2);
}

} // namespace kr::neural::kernels
