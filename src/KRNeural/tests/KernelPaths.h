#pragma once

#include "kernels/Kernels.h"

#include <gtest/gtest.h>
#include <string>

namespace kr::neural::testing {

// Which kernels a case runs on: the 512-bit ones (skipped where the CPU lacks
// AVX-512 with VNNI), the 256-bit ones, or the portable ones.
enum class KernelPath { Vector512, Vector256, Portable };

// Whether the 512-bit kernels were in use before any test switched them:
// what a case restores when it ends.
inline bool avx512AtStart() {
    static const bool atStart = kernels::usingAvx512();
    return atStart;
}

// Switches to `path`; false (with the reason in `why`) where this CPU lacks it.
inline bool useKernelPath(KernelPath path, std::string& why) {
    avx512AtStart();
    if (path == KernelPath::Vector512 && !kernels::avx512Available()) {
        why = "no AVX-512 with VNNI on this machine";
        return false;
    }
    kernels::setVectorKernelsEnabled(path != KernelPath::Portable);
    kernels::setAvx512KernelsEnabled(path == KernelPath::Vector512);
    return true;
}

inline void restoreKernelPaths() {
    kernels::setVectorKernelsEnabled(true);
    kernels::setAvx512KernelsEnabled(avx512AtStart());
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
