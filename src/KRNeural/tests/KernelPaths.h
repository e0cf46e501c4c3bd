#pragma once

#include "kernels/KernelSet.h"

#include <gtest/gtest.h>
#include <string>

namespace kr::neural::testing {

// Which kernels a case runs on: the 512-bit ones (skipped where the CPU lacks
// AVX-512 with VNNI), the 256-bit ones, or the portable ones.
using kernels::KernelPath;

// Chooses `path`'s kernels for what the case calls and the models it loads;
// false (with the reason in `why`) where this CPU lacks it.
inline bool useKernelPath(KernelPath path, std::string& why) {
    if (!kernels::pathAvailable(path)) {
        why = path == KernelPath::Vector512 ? "no AVX-512 with VNNI on this machine"
                                            : "no AVX2 on this machine";
        return false;
    }
    kernels::chooseKernels(kernels::kernelSet(path));
    return true;
}

// Back to the choice made at start.
inline void restoreKernelPaths() {
    kernels::chooseKernels(kernels::detectedKernels());
}

// A suite whose cases run on every kernel path (instantiate with
// allKernelPaths(), kernelPathName), so that each path of every kernel is
// held to the same expectations.
class KernelPathTest : public ::testing::TestWithParam<KernelPath> {
protected:
    void SetUp() override {
        std::string why;
        if (!useKernelPath(GetParam(), why))
            GTEST_SKIP() << why;
    }
    void TearDown() override { restoreKernelPaths(); }
};

inline auto allKernelPaths() {
    return ::testing::Values(KernelPath::Vector512, KernelPath::Vector256, KernelPath::Portable);
}

inline std::string kernelPathName(const ::testing::TestParamInfo<KernelPath>& info) {
    switch (info.param) {
    case KernelPath::Vector512:
        return "Vector512";
    case KernelPath::Vector256:
        return "Vector256";
    case KernelPath::Portable:
        break;
    }
    return "Portable";
}

} // namespace kr::neural::testing
