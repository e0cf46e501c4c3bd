#pragma once

#include "kernels/Kernels.h"

#include <gtest/gtest.h>
#include <string>

namespace kr::neural::testing {

// Which kernels a case runs on: the 512-bit ones (where the CPU has them),
// the 256-bit vector ones, or the portable ones.
enum class KernelPath { Avx512, Vector, Portable };

// A suite whose cases run once on each kernel path (instantiate with
// allKernelPaths(), kernelPathName), so that every path of every kernel is
// held to the same expectations. The 512-bit cases are skipped, with the
// reason, on a CPU without AVX-512.
// What the process chose at start: the best kernels the CPU has, unless the
// environment asked for fewer. Read on first use, so every suite that changes
// the kernels calls it before it does (as KernelPathTest does).
struct DefaultKernels {
    bool vector = false, avx512 = false;
};
inline const DefaultKernels& defaultKernels() {
    static const DefaultKernels chosen{kernels::usingAvx2(), kernels::usingAvx512()};
    return chosen;
}
// Turning the vector kernels off turns the 512-bit ones off too, and turning
// them back on leaves those off: this restores both.
inline void restoreDefaultKernels() {
    kernels::setVectorKernelsEnabled(defaultKernels().vector);
    kernels::setAvx512KernelsEnabled(defaultKernels().avx512);
}

// A suite whose cases run once on each kernel path (instantiate with
// allKernelPaths(), kernelPathName), so that every path of every kernel is
// held to the same expectations. The 512-bit cases are skipped, with the
// reason, on a CPU without AVX-512.
class KernelPathTest : public ::testing::TestWithParam<KernelPath> {
protected:
    void SetUp() override {
        defaultKernels();
        if (GetParam() == KernelPath::Avx512 && !kernels::avx512Available())
            GTEST_SKIP() << "no AVX-512 (F/BW/VL/DQ with VNNI) on this machine";
        kernels::setVectorKernelsEnabled(GetParam() != KernelPath::Portable);
        kernels::setAvx512KernelsEnabled(GetParam() == KernelPath::Avx512);
    }
    void TearDown() override { restoreDefaultKernels(); }
};

inline auto allKernelPaths() {
    return ::testing::Values(KernelPath::Avx512, KernelPath::Vector, KernelPath::Portable);
}

inline std::string kernelPathName(const ::testing::TestParamInfo<KernelPath>& info) {
    switch (info.param) {
    case KernelPath::Avx512:
        return "Avx512";
    case KernelPath::Vector:
        return "Vector";
    default:
        return "Portable";
    }
}

} // namespace kr::neural::testing
