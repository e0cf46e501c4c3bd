#pragma once

// exp, softmax and GELU written once for any vector width: the portable
// kernels use four lanes (which baseline x86-64 has), the AVX2 units eight,
// where the compiler also fuses the multiply-adds. Internal linkage, so that
// the copies built for AVX2 can never be picked by the linker for portable
// code.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace kr::neural::kernels {
namespace {

using F4 = float __attribute__((vector_size(16)));
using I4 = std::int32_t __attribute__((vector_size(16)));
using F8 = float __attribute__((vector_size(32)));
using I8 = std::int32_t __attribute__((vector_size(32)));

template <typename V>
struct Lanes;
template <>
struct Lanes<F4> {
    using Int = I4;
    static constexpr int count = 4;
};
template <>
struct Lanes<F8> {
    using Int = I8;
    static constexpr int count = 8;
};

template <typename V>
inline V loadLanes(const float* p) {
    V v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <typename V>
inline void storeLanes(float* p, const V& v) {
    std::memcpy(p, &v, sizeof v);
}

// exp(x) for x <= 0 (below -87 it gives exp(-87), about 1.6e-38), with a
// relative error of about 2e-7: the speech encoder's softmax takes 2.25
// million per head and layer, and the library call was a quarter of the
// encoder's time.
template <typename V>
inline V expNonPositive(V x) {
    using I = typename Lanes<V>::Int;
    x = x < -87.0f ? V{} - 87.0f : x;
    const V t = x * 1.44269504f - 0.5f;
    const I n = __builtin_convertvector(t, I); // truncation rounds: x <= 0
    const V k = __builtin_convertvector(n, V);
    const V r = x - k * 0.693359375f + k * 2.12194440e-4f;
    V p = r * 1.9875691500e-4f + 1.3981999507e-3f;
    p = p * r + 8.3334519073e-3f;
    p = p * r + 4.1665795894e-2f;
    p = p * r + 1.6666665459e-1f;
    p = p * r + 5.0000001201e-1f;
    p = p * r * r + r + 1.0f;
    const I bits = (n + 127) << 23;
    V scale;
    std::memcpy(&scale, &bits, sizeof scale);
    return p * scale;
}

// In place: row[j] = exp(row[j] - max(row)); returns 1 / the sum.
template <typename V>
inline float softmaxRow(float* row, int length) {
    constexpr int lanes = Lanes<V>::count;
    V top = V{} + row[0];
    int i = 0;
    for (; i + lanes <= length; i += lanes) {
        const V x = loadLanes<V>(row + i);
        top = x > top ? x : top;
    }
    float m = top[0];
    for (int l = 1; l < lanes; ++l)
        m = std::max(m, top[l]);
    for (; i < length; ++i)
        m = std::max(m, row[i]);
    V sums = {};
    int j = 0;
    for (; j + lanes <= length; j += lanes) {
        const V e = expNonPositive(loadLanes<V>(row + j) - m);
        storeLanes(row + j, e);
        sums += e;
    }
    float sum = 0.0f;
    for (int l = 0; l < lanes; ++l)
        sum += sums[l];
    if (j < length) {
        // The last part-vector, its unused lanes at the maximum (exp 0 = 1,
        // neither stored nor summed).
        float part[lanes];
        std::fill(part, part + lanes, m);
        std::copy(row + j, row + length, part);
        const V e = expNonPositive(loadLanes<V>(part) - m);
        for (int l = 0; l < length - j; ++l) {
            row[j + l] = e[l];
            sum += e[l];
        }
    }
    return 1.0f / sum;
}

// 0.5 x (1 + erf(x / sqrt 2)) through erfc(|x| / sqrt 2) = poly(t) exp(-x^2 / 2)
// (absolute error below 1.5e-7): the library erf was called once per element
// of every MLP activation, several percent of the speech encoder.
template <typename V>
inline V geluLanes(V x) {
    const V a = (x < 0.0f ? -x : x) * 0.70710678118654752f;
    const V t = 1.0f / (a * 0.3275911f + 1.0f);
    V p = t * 1.061405429f - 1.453152027f;
    p = p * t + 1.421413741f;
    p = p * t - 0.284496736f;
    p = p * t + 0.254829592f;
    const V erfc = p * t * expNonPositive(-(a * a));
    return 0.5f * x * (x < 0.0f ? erfc : 2.0f - erfc);
}

template <typename V>
inline void geluRange(float* x, std::size_t n) {
    constexpr std::size_t lanes = Lanes<V>::count;
    std::size_t i = 0;
    for (; i + lanes <= n; i += lanes)
        storeLanes(x + i, geluLanes(loadLanes<V>(x + i)));
    if (i < n) {
        float part[lanes] = {};
        std::copy(x + i, x + n, part);
        const V g = geluLanes(loadLanes<V>(part));
        for (std::size_t l = 0; l < n - i; ++l)
            x[i + l] = g[l];
    }
}

// x * sigmoid(x) through exp(-|x|), which never overflows:
// sigmoid(x) = 1 / (1 + e) for x >= 0 and e / (1 + e) below.
template <typename V>
inline V siluLanes(V x) {
    const V e = expNonPositive(x < 0.0f ? x : -x);
    const V one = V{} + 1.0f;
    return x * ((x < 0.0f ? e : one) / (one + e));
}

// x[i] = silu(x[i]) * up[i].
template <typename V>
inline void siluMultiplyRange(float* x, const float* up, std::size_t n) {
    constexpr std::size_t lanes = Lanes<V>::count;
    std::size_t i = 0;
    for (; i + lanes <= n; i += lanes)
        storeLanes(x + i, siluLanes(loadLanes<V>(x + i)) * loadLanes<V>(up + i));
    if (i < n) {
        float part[lanes] = {};
        std::copy(x + i, x + n, part);
        const V g = siluLanes(loadLanes<V>(part));
        for (std::size_t l = 0; l < n - i; ++l)
            x[i + l] = g[l] * up[i + l];
    }
}

} // namespace
} // namespace kr::neural::kernels
