// The speech encoder's attention against a plain double-precision
// softmax(Q K^T / sqrt(d)) V, on shapes that leave partial query groups, key
// tiles and column panels, through the vector kernel and the sgemm fallback;
// and the language model's causal prompt attention through the same kernel.
#include "KRNeural/ThreadPool.h"
#include "KernelPaths.h"
#include "kernels/KernelSet.h"
#include "model/Ops.h"
#include "whisper/WhisperOps.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace kr::neural {
namespace {

struct AttentionCase {
    int rows;
    int length;
    int heads;
    int headDim;
    float spread; // of the inputs: large ones give scores far beyond exp's range
    // Added to the queries and taken from the keys: every score far below zero.
    float shift = 0.0f;
};

std::vector<double> referenceAttention(const std::vector<float>& q, const std::vector<float>& k,
                                       const std::vector<float>& v, const AttentionCase& c) {
    const std::size_t stride = static_cast<std::size_t>(c.heads) * c.headDim;
    std::vector<double> out(static_cast<std::size_t>(c.rows) * stride);
    std::vector<double> p(static_cast<std::size_t>(c.length));
    const double scale = 1.0 / std::sqrt(static_cast<double>(c.headDim));
    for (int h = 0; h < c.heads; ++h) {
        const std::size_t off = static_cast<std::size_t>(h) * c.headDim;
        for (int r = 0; r < c.rows; ++r) {
            double top = -INFINITY;
            for (int j = 0; j < c.length; ++j) {
                double s = 0;
                for (int d = 0; d < c.headDim; ++d)
                    s += static_cast<double>(q[r * stride + off + d]) * k[j * stride + off + d];
                p[j] = s * scale;
                top = std::max(top, p[j]);
            }
            double sum = 0;
            for (auto& x : p) {
                x = std::exp(x - top);
                sum += x;
            }
            for (int d = 0; d < c.headDim; ++d) {
                double o = 0;
                for (int j = 0; j < c.length; ++j)
                    o += p[j] * v[j * stride + off + d];
                out[r * stride + off + d] = o / sum;
            }
        }
    }
    return out;
}

class FullAttention : public testing::KernelPathTest {};

TEST_P(FullAttention, MatchesADoublePrecisionSoftmaxOfScaledScores) {
    const AttentionCase cases[] = {
        {1, 1, 1, 64, 1.0f},         {7, 7, 3, 24, 1.0f},     {65, 65, 1, 64, 1.0f},
        {200, 200, 3, 64, 1.0f},     {200, 200, 1, 40, 1.0f}, {25, 130, 2, 13, 1.0f},
        {70, 3, 3, 8, 1.0f},         {48, 97, 1, 5, 1.0f},    {31, 150, 3, 64, 12.0f},
        {29, 61, 2, 64, 1.0f, 4.0f},
    };
    ThreadPool pool(3);
    std::mt19937 rng(5);
    for (const auto& c : cases) {
        std::uniform_real_distribution<float> unit(-c.spread, c.spread);
        const std::size_t stride = static_cast<std::size_t>(c.heads) * c.headDim;
        std::vector<float> q(c.rows * stride), k(c.length * stride), v(c.length * stride);
        for (auto* m : {&q, &k, &v})
            for (auto& x : *m)
                x = unit(rng);
        for (auto& x : q)
            x += c.shift;
        for (auto& x : k)
            x -= c.shift;
        // Every output float is written: the marker must not survive.
        std::vector<float> out(q.size(), NAN);
        whisper_ops::fullAttention(kernels::chosenKernels(), q.data(), k.data(), v.data(), c.rows,
                                   c.length, c.heads, c.headDim, out.data(), pool);
        const auto expected = referenceAttention(q, k, v, c);
        // An output is a weighted mean of values within +-spread.
        const double tolerance = 2e-5 * c.spread;
        for (std::size_t i = 0; i < out.size(); ++i)
            ASSERT_NEAR(out[i], expected[i], tolerance)
                << c.rows << "x" << c.length << " heads " << c.heads << " dim " << c.headDim
                << " at row " << i / stride << " column " << i % stride;
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, FullAttention, testing::allKernelPaths(), testing::kernelPathName);

// The language model's prompt attention through the same kernel: query rows
// at the end of a longer cache, each seeing the positions up to its own, and
// several query heads per key/value head. Shapes leave partial groups, rows
// whose mask falls inside a key tile, and a cache longer than the rows. On
// the 512-bit and the 256-bit kernels (there is no portable one).
class GroupAttention : public testing::KernelPathTest {};

TEST_P(GroupAttention, CausalRowsSeeOnlyThePositionsUpToTheirOwn) {
    if (!kernels::chosenKernels().attendGroup)
        GTEST_SKIP() << "no vector kernels on this machine";
    struct Case {
        int rows, first, heads, kvHeads, headDim;
        // Keys of the new positions this many times larger: scores a row must
        // not see would dwarf those it sees, and underflow them if they counted.
        float newKeyScale = 1.0f;
    };
    const Case cases[] = {
        {9, 0, 2, 1, 32}, {30, 0, 4, 2, 64}, {25, 7, 3, 3, 16},         {50, 113, 14, 2, 64},
        {1, 5, 2, 2, 8},  {49, 1, 6, 2, 24}, {40, 20, 2, 1, 32, 40.0f},
    };
    ThreadPool pool(3);
    std::mt19937 rng(9);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    for (const auto& c : cases) {
        const int length = c.first + c.rows;
        const std::size_t stride = static_cast<std::size_t>(c.heads) * c.headDim;
        // Keys and values as a cache holds them: per head [position][headDim],
        // heads `capacity` positions apart.
        const int capacity = length + 3;
        std::vector<float> q(c.rows * stride),
            k(static_cast<std::size_t>(c.kvHeads) * capacity * c.headDim), v(k.size());
        for (auto* m : {&q, &k, &v})
            for (auto& x : *m)
                x = 3.0f * unit(rng);
        const std::size_t headStride = static_cast<std::size_t>(capacity) * c.headDim;
        for (int h = 0; h < c.kvHeads; ++h)
            for (int j = c.first; j < length; ++j)
                for (int d = 0; d < c.headDim; ++d)
                    k[h * headStride + j * c.headDim + d] *= c.newKeyScale;
        std::vector<float> out(q.size(), NAN);
        const AttentionSource keys{k.data(), headStride, static_cast<std::size_t>(c.headDim)};
        const AttentionSource values{v.data(), headStride, static_cast<std::size_t>(c.headDim)};
        groupAttention(kernels::chosenKernels(), q.data(), c.rows, c.heads, keys, values, length,
                       c.kvHeads, c.headDim, c.first, out.data(), pool);
        const double scale = 1.0 / std::sqrt(static_cast<double>(c.headDim));
        for (int h = 0; h < c.heads; ++h) {
            const int kvh = h / (c.heads / c.kvHeads);
            for (int r = 0; r < c.rows; ++r) {
                const int visible = c.first + r + 1;
                std::vector<double> p(static_cast<std::size_t>(visible));
                double top = -INFINITY;
                for (int j = 0; j < visible; ++j) {
                    double sum = 0;
                    for (int d = 0; d < c.headDim; ++d)
                        sum += static_cast<double>(q[r * stride + h * c.headDim + d]) *
                               k[kvh * headStride + j * c.headDim + d];
                    p[j] = sum * scale;
                    top = std::max(top, p[j]);
                }
                double total = 0;
                for (auto& x : p)
                    total += x = std::exp(x - top);
                for (int d = 0; d < c.headDim; ++d) {
                    double expected = 0;
                    for (int j = 0; j < visible; ++j)
                        expected += p[j] * v[kvh * headStride + j * c.headDim + d];
                    ASSERT_NEAR(out[r * stride + h * c.headDim + d], expected / total, 1e-4)
                        << c.rows << " rows from " << c.first << ", head " << h << ", row " << r
                        << ", column " << d;
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, GroupAttention,
                         ::testing::Values(testing::KernelPath::Vector512,
                                           testing::KernelPath::Vector256),
                         testing::kernelPathName);

} // namespace
} // namespace kr::neural
