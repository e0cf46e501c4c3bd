#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace kr::neural {

inline std::uint16_t loadU16(const std::byte* p) {
    std::uint16_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline std::uint32_t loadU32(const std::byte* p) {
    std::uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline float bf16ToFloat(std::uint16_t v) {
    return std::bit_cast<float>(static_cast<std::uint32_t>(v) << 16);
}

inline float halfToFloat(std::uint16_t h) {
    const std::uint32_t sign = static_cast<std::uint32_t>(h & 0x8000u) << 16;
    std::uint32_t exponent = (h >> 10) & 0x1fu;
    std::uint32_t mantissa = h & 0x3ffu;
    std::uint32_t bits;
    if (exponent == 0x1f) {
        bits = sign | 0x7f800000u | (mantissa << 13);
    } else if (exponent != 0) {
        bits = sign | ((exponent + 112) << 23) | (mantissa << 13);
    } else if (mantissa == 0) {
        bits = sign;
    } else {
        // Subnormal: normalise the mantissa.
        exponent = 113;
        while ((mantissa & 0x400u) == 0) {
            mantissa <<= 1;
            --exponent;
        }
        mantissa &= 0x3ffu;
        bits = sign | (exponent << 23) | (mantissa << 13);
    }
    return std::bit_cast<float>(bits);
}

// Rounds to the nearest F16 value, ties to even; beyond the largest finite
// value is infinity, NaN stays NaN.
inline std::uint16_t floatToHalf(float f) {
    const std::uint32_t x = std::bit_cast<std::uint32_t>(f);
    const auto sign = static_cast<std::uint16_t>((x >> 16) & 0x8000u);
    const std::uint32_t magnitude = x & 0x7fffffffu;
    if (magnitude >= 0x7f800000u)
        return sign | (magnitude > 0x7f800000u ? 0x7e00u : 0x7c00u);
    if (magnitude >= 0x477ff000u) // 65520 and above round to infinity
        return sign | 0x7c00u;
    if (magnitude < 0x38800000u) { // below 2^-14: a multiple of 2^-24, or zero
        const float scaled = std::bit_cast<float>(magnitude) * 16777216.0f; // exact
        const auto whole = static_cast<std::uint32_t>(scaled);
        const float fraction = scaled - static_cast<float>(whole);
        const std::uint32_t up = fraction > 0.5f || (fraction == 0.5f && (whole & 1u)) ? 1u : 0u;
        return sign | static_cast<std::uint16_t>(whole + up);
    }
    // Rebias the exponent (127 to 15) and round the mantissa to ten bits; a
    // carry out of the mantissa correctly steps the exponent.
    const std::uint32_t rebiased = magnitude - 0x38000000u;
    return sign | static_cast<std::uint16_t>((rebiased + 0x0fffu + ((rebiased >> 13) & 1u)) >> 13);
}

} // namespace kr::neural
