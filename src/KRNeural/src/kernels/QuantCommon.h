#pragma once

// Shared by the portable and the AVX2 translation units. Everything here has
// internal linkage so that the copy compiled with AVX2 enabled can never be
// picked by the linker for the portable code.

#include "../Half.h"
#include "Kernels.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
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

// A group's values above an eighth of its largest magnitude are set apart
// (kept as floats beside the integer parts, their place there zero) when there
// are at most this many: then they are a few outlier channels, and scaling
// the rest by its own maximum keeps it at least three more bits. Repeated
// while it sets more apart, up to this many per group.
constexpr int setApartPerGroup = 4;

// Sets apart the largest values of one group as described above, appending
// them to `list`. Returns the largest magnitude of what stays; when anything
// was set apart, `rest` holds the group with those values zero and `group`
// points to it.
inline float setApartLargest(const float*& group, int size, std::size_t firstColumn, float maxAbs,
                             SetApart* list, std::int32_t& count, float* rest) {
    int taken = 0;
    while (maxAbs > 0.0f) {
        const float threshold = maxAbs / 8.0f;
        int above = 0;
        for (int i = 0; i < size; ++i)
            above += std::abs(group[i]) > threshold;
        if (above > setApartPerGroup - taken)
            break;
        if (group != rest) {
            std::copy(group, group + size, rest);
            group = rest;
        }
        maxAbs = 0.0f;
        for (int i = 0; i < size; ++i) {
            if (std::abs(rest[i]) > threshold) {
                list[count++] = {static_cast<std::int32_t>(firstColumn + i), rest[i]};
                rest[i] = 0.0f;
            }
            maxAbs = std::max(maxAbs, std::abs(rest[i]));
        }
        taken += above;
    }
    return maxAbs;
}

// Where the panel packings gather row `row`'s words, as offsets from `base`:
// its 64-byte block b at first + b * step (64 bytes a block in the plain
// layout, 256 interleaved), its last 32-byte half at `half`.
struct RowBlocks {
    int first, step, half;
};
inline RowBlocks rowBlocks(const QuantView& m, int row, const std::byte* base) {
    const std::size_t rowBytes = m.rowBytes();
    const std::size_t full = rowBytes & ~std::size_t{63};
    const auto at = [&](std::size_t byte) {
        return static_cast<int>(m.packed + packedOffset(m, row, byte) - base);
    };
    const int first = at(0);
    return {first, full > 64 ? at(64) - first : 64, at(full < rowBytes ? full : 0)};
}

inline void dequantizeRowsPortable(const QuantView& m, int r0, int r1, float* out) {
    const std::size_t groups = m.groupsPerRow();
    const std::size_t esize = dtypeSize(m.affineType);
    const int perWord = 32 / m.bits;
    const std::uint32_t mask = (1u << m.bits) - 1;
    const int wordsPerGroup = m.groupSize / perWord;
    for (int r = r0; r < r1; ++r) {
        const std::byte* s = m.scales + static_cast<std::size_t>(r) * groups * esize;
        const std::byte* b = m.biases + static_cast<std::size_t>(r) * groups * esize;
        float* o = out + static_cast<std::size_t>(r - r0) * m.cols;
        // The row's 64-byte blocks are contiguous in either layout.
        const std::byte* block = nullptr;
        for (std::size_t g = 0; g < groups; ++g) {
            const float scale = affineAt(m.affineType, s, g);
            const float bias = affineAt(m.affineType, b, g);
            for (int i = 0; i < wordsPerGroup; ++i) {
                const std::size_t at = 4 * (g * wordsPerGroup + static_cast<std::size_t>(i));
                if (at % 64 == 0)
                    block = m.packed + packedOffset(m, r, at);
                const std::uint32_t word = loadU32(block + at % 64);
                for (int k = 0; k < perWord; ++k)
                    o[k] = scale * static_cast<float>((word >> (k * m.bits)) & mask) + bias;
                o += perWord;
            }
        }
    }
}

// The values the vector kernels set apart from their integer products, as
// floats: each times its column's weight without the bias (the bias term
// holds them already through the group sums).
template <int Bits, DType Affine>
void addSetApart(const QuantView& m, const SetApart* list, std::int32_t count, float* y, int r0,
                 int r1) {
    const std::size_t groups = m.groupsPerRow();
    const auto* w = reinterpret_cast<const std::uint8_t*>(m.packed);
    for (int r = r0; r < r1; ++r) {
        const std::byte* s = m.scales + static_cast<std::size_t>(r) * groups * dtypeSize(Affine);
        float sum = 0.0f;
        for (std::int32_t i = 0; i < count; ++i) {
            const std::int32_t c = list[i].column;
            // Packed little-end first: value c is in byte c / 2 (4 bits) or c.
            const std::size_t at =
                packedOffset(m, r, static_cast<std::size_t>(Bits == 4 ? c / 2 : c));
            const unsigned q = Bits == 4 ? (w[at] >> (4 * (c & 1))) & 15u : w[at];
            sum += list[i].value * (affineAt(Affine, s, c / m.groupSize) * static_cast<float>(q));
        }
        y[r - r0] += sum;
    }
}

} // namespace
} // namespace kr::neural::kernels
