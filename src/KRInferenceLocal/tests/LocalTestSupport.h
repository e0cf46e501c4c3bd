#pragma once

// Scratch folders and the tiny-model writer come from KRNeuralTestSupport.
#include "TinyModels.h"

#include <cstdint>

namespace kr::test {

// The throw-away watermark key of the tests.
inline constexpr std::uint32_t testWatermarkKey = 0x5EED1234u;

} // namespace kr::test
