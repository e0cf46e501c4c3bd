#pragma once

// Shared by the portable and the AVX2 translation units. Everything here has
// internal linkage so that the copy compiled with AVX2 enabled can never be
// picked by the linker for the portable code.

#include "../Half.h"
#include "Kernels.h"

#include <cstring>

namespace kr::neural::kernels {
namespace {

// Value `index` of a scale or bias row (or a 16-bit weight row) as a float.
inline float affineAt(DType type, const std::byte* base, std::size_t index) {
    switch (type) {
    case DType::F16:
        return halfToFloat(loadU16(base + 2 * index));
    case DType::BF16:
        return bf16ToFloat(loadU16(base + 2 * index));
    default: {
        float v;
        std::memcpy(&v, base + 4 * index, sizeof v);
        return v;
    }
    }
}

inline void dequantizeRowsPortable(const QuantView& m, int r0, int r1, float* out) {
    const std::size_t words = m.rowWords();
    const std::size_t groups = m.groupsPerRow();
    const std::size_t esize = dtypeSize(m.affineType);
    const int perWord = 32 / m.bits;
    const std::uint32_t mask = (1u << m.bits) - 1;
    const int wordsPerGroup = m.groupSize / perWord;
    for (int r = r0; r < r1; ++r) {
        const std::byte* w = m.packed + static_cast<std::size_t>(r) * words * 4;
        const std::byte* s = m.scales + static_cast<std::size_t>(r) * groups * esize;
        const std::byte* b = m.biases + static_cast<std::size_t>(r) * groups * esize;
        float* o = out + static_cast<std::size_t>(r - r0) * m.cols;
        for (std::size_t g = 0; g < groups; ++g) {
            const float scale = affineAt(m.affineType, s, g);
            const float bias = affineAt(m.affineType, b, g);
            for (int i = 0; i < wordsPerGroup; ++i) {
                const std::uint32_t word = loadU32(w + 4 * (g * wordsPerGroup + i));
                for (int k = 0; k < perWord; ++k)
                    o[k] = scale * static_cast<float>((word >> (k * m.bits)) & mask) + bias;
                o += perWord;
            }
        }
    }
}

} // namespace
} // namespace kr::neural::kernels
