#pragma once

#include "kernels/Kernels.h"

#include <gtest/gtest.h>
#include <string>

namespace kr::neural::testing {

// A suite whose cases run once on the vector kernels and once on the portable
// ones (instantiate with ::testing::Values(true, false), kernelPathName), so
// that both paths of every kernel are held to the same expectations.
class KernelPathTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override { kernels::setVectorKernelsEnabled(GetParam()); }
    void TearDown() override { kernels::setVectorKernelsEnabled(true); }
};

inline std::string kernelPathName(const ::testing::TestParamInfo<bool>& info) {
    return info.param ? "Vector" : "Portable";
}

} // namespace kr::neural::testing
