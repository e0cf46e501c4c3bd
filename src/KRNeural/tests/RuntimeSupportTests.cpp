// Kernels, thread pool, scratch pool and KV cache: the pieces whose faults the
// reference-logit tests would only show as a wrong number somewhere.
#include "Half.h"
#include "KRNeural/Error.h"
#include "KRNeural/KVCache.h"
#include "KRNeural/ScratchPool.h"
#include "KRNeural/ThreadPool.h"
#include "KernelPaths.h"
#include "kernels/ByteTiles.h"
#include "kernels/KernelSet.h"
#include "kernels/Kernels.h"
#include "model/Linear.h"
#include "model/Ops.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <stdexcept>
#include <thread>

namespace kr::neural {
namespace {

struct QuantCase {
    int bits;
    int groupSize;
    int cols;
    DType affine;
};

// Stores floats in the affine dtype and returns the values as stored.
std::vector<std::byte> encodeAffine(DType type, std::vector<float>& values) {
    std::vector<std::byte> out(values.size() * dtypeSize(type));
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (type == DType::F32) {
            std::memcpy(out.data() + 4 * i, &values[i], 4);
            continue;
        }
        std::uint32_t bits;
        std::memcpy(&bits, &values[i], 4);
        // F16 rounded, subnormals included: a matrix of a few thousand random
        // biases has some too small for a normal half.
        const std::uint16_t h =
            type == DType::BF16 ? static_cast<std::uint16_t>(bits >> 16) : floatToHalf(values[i]);
        std::memcpy(out.data() + 2 * i, &h, 2);
        toFloat(type, out.data() + 2 * i, &values[i], 1);
    }
    return out;
}

// A random matrix of one layout: its packed values with their affine values
// as stored, and the weights they stand for.
struct QuantMatrix {
    QuantCase layout;
    int rows;
    std::vector<std::uint32_t> q, packed;
    std::vector<float> scales, biases; // as stored
    std::vector<std::byte> scaleBytes, biasBytes;
    kernels::QuantView view;

    QuantMatrix(const QuantCase& c, int rowCount, std::mt19937& rng) : layout(c), rows(rowCount) {
        std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
        const int perWord = 32 / c.bits;
        q.resize(static_cast<std::size_t>(rows) * c.cols);
        for (auto& v : q)
            v = rng() & ((1u << c.bits) - 1);
        packed.assign(q.size() / perWord, 0);
        for (std::size_t i = 0; i < q.size(); ++i)
            packed[i / perWord] |= q[i] << (c.bits * (i % perWord));
        scales.resize(static_cast<std::size_t>(rows) * (c.cols / c.groupSize));
        biases.resize(scales.size());
        for (auto& s : scales)
            s = 0.01f + 0.05f * std::abs(unit(rng));
        for (auto& b : biases)
            b = unit(rng);
        scaleBytes = encodeAffine(c.affine, scales);
        biasBytes = encodeAffine(c.affine, biases);
        view.packed = reinterpret_cast<const std::byte*>(packed.data());
        view.scales = scaleBytes.data();
        view.biases = biasBytes.data();
        view.affineType = c.affine;
        view.rows = rows;
        view.cols = c.cols;
        view.bits = c.bits;
        view.groupSize = c.groupSize;
    }

    // Lays the packed rows out four by four, as a model's loader does for
    // the 512-bit kernels.
    void interleave() {
        interleaved.resize(packed.size());
        kernels::interleaveRows(view, reinterpret_cast<std::byte*>(interleaved.data()));
        view.packed = reinterpret_cast<const std::byte*>(interleaved.data());
        view.interleaved = true;
    }
    std::vector<std::uint32_t> interleaved;

    double weight(int r, int j) const {
        const std::size_t i = static_cast<std::size_t>(r) * layout.cols + j;
        const std::size_t g =
            static_cast<std::size_t>(r) * (layout.cols / layout.groupSize) + j / layout.groupSize;
        return static_cast<double>(scales[g]) * q[i] + biases[g];
    }

    // Rows [first, rows) times x through the mat-vec kernel.
    std::vector<float> times(const std::vector<float>& x, int first) const {
        std::vector<float> prepared(kernels::preparedInputFloats(view));
        kernels::chosenKernels().prepareInput(view, x.data(), prepared.data());
        std::vector<float> y(static_cast<std::size_t>(rows));
        kernels::chosenKernels().quantMatvec(view, x.data(), prepared.data(), y.data() + first,
                                             first, rows);
        return y;
    }
};

// The most by which the integer tiles' rounding of input row x can move its
// product with row r of m: each block of x (64 values, or a group of 32)
// keeps its values below an eighth of its largest apart as floats when there
// are at most four of them (repeated while that sets more apart), every
// other value rounds to within half a step of the block's largest remaining
// magnitude over 127 * 256, and meets at most 15 levels of its group's scale.
double byteTileRounding(const QuantMatrix& m, int r, const float* x) {
    const int cols = m.layout.cols, groupSize = m.layout.groupSize;
    const int block = std::min(groupSize, 64);
    double bound = 0.0;
    for (int b = 0; b < cols; b += block) {
        std::vector<float> kept(x + b, x + b + block);
        int taken = 0;
        for (;;) {
            float top = 0.0f;
            for (float v : kept)
                top = std::max(top, std::abs(v));
            int above = 0;
            for (float v : kept)
                above += std::abs(v) > top / 8.0f;
            if (top == 0.0f || above > 4 - taken)
                break;
            for (float& v : kept)
                if (std::abs(v) > top / 8.0f)
                    v = 0.0f;
            taken += above;
        }
        float top = 0.0f;
        for (float v : kept)
            top = std::max(top, std::abs(v));
        for (int j = b; j < b + block; ++j)
            bound += 15.0 *
                     m.scales[static_cast<std::size_t>(r) * (cols / groupSize) + j / groupSize] *
                     top / (127.0 * 256.0) / 2.0;
    }
    return bound;
}

// Whether a product over many rows of this layer takes the integer tiles.
bool takesByteTiles(const Linear& layer) {
    return kernels::chosenKernels().multiplyBytePanel && layer.kind == Linear::Kind::Quantized &&
           kernels::takesByteTiles(layer.q);
}

class QuantKernels : public testing::KernelPathTest {};

TEST_P(QuantKernels, MatvecAndDequantizationMatchTheAffineFormula) {
    const QuantCase cases[] = {
        {4, 32, 96, DType::F16},
        {4, 32, 256, DType::BF16},
        {4, 64, 448, DType::F16},
        {4, 128, 384, DType::F32},
        {8, 32, 160, DType::F16},
        {8, 64, 192, DType::BF16},
        {8, 128, 256, DType::F32},
        {4, 64, 64, DType::F16},
        // Eight groups and more: scales widened eight at a time, odd tails.
        {4, 64, 1088, DType::F16},
        {8, 32, 544, DType::BF16},
        {4, 128, 1024, DType::F32},
        {8, 64, 1152, DType::F16},
    };
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    for (const auto& c : cases) {
        const int rows = 37;
        const QuantMatrix m(c, rows, rng);
        std::vector<float> x(static_cast<std::size_t>(c.cols));
        for (auto& v : x)
            v = unit(rng);
        const std::vector<float> y = m.times(x, 3);
        std::vector<float> dense(static_cast<std::size_t>(rows) * c.cols);
        kernels::chosenKernels().dequantizeRows(m.view, 0, rows, dense.data());

        for (int r = 0; r < rows; ++r) {
            double expected = 0.0;
            for (int j = 0; j < c.cols; ++j) {
                const double w = m.weight(r, j);
                ASSERT_NEAR(dense[static_cast<std::size_t>(r) * c.cols + j], w,
                            1e-5 * (1 + std::abs(w)))
                    << c.bits << "/" << c.groupSize << " at " << r << "," << j;
                expected += w * x[static_cast<std::size_t>(j)];
            }
            if (r >= 3) {
                EXPECT_NEAR(y[static_cast<std::size_t>(r)], expected, 1e-4 * c.cols)
                    << c.bits << "/" << c.groupSize << "/" << c.cols << " row " << r;
            }
        }
    }
}

// Rows laid out four by four give every kernel exactly what the plain layout
// gives, whichever rows a range starts and ends at: whole groups, groups a
// range cuts, the rows after the last whole group, rows with a last half
// block.
TEST_P(QuantKernels, InterleavedRowsGiveExactlyThePlainLayoutsResults) {
    const QuantCase cases[] = {
        {4, 64, 448, DType::F16},   // 224-byte rows: three blocks and a half
        {4, 64, 64, DType::F16},    // a half block only
        {4, 128, 1024, DType::F32}, // whole blocks only
        {8, 64, 192, DType::BF16},  {8, 32, 544, DType::F16},
    };
    std::mt19937 rng(43);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    for (const auto& c : cases) {
        const int rows = 23; // five whole groups and three rows after them
        const QuantMatrix plain(c, rows, rng);
        QuantMatrix grouped = plain;
        grouped.view.packed = reinterpret_cast<const std::byte*>(grouped.packed.data());
        grouped.view.scales = grouped.scaleBytes.data();
        grouped.view.biases = grouped.biasBytes.data();
        ASSERT_TRUE(kernels::canInterleave(grouped.view));
        grouped.interleave();
        // (Rows of one half block are laid out as they were.)
        if (plain.view.rowBytes() > 32) {
            ASSERT_NE(std::memcmp(grouped.interleaved.data(), plain.packed.data(),
                                  4 * plain.packed.size()),
                      0);
        }

        std::vector<std::byte> back(4 * plain.packed.size());
        kernels::copyRowsPlain(grouped.view, 0, rows, back.data());
        EXPECT_EQ(std::memcmp(back.data(), plain.packed.data(), back.size()), 0) << c.cols;

        std::vector<float> x(static_cast<std::size_t>(c.cols));
        for (auto& v : x)
            v = unit(rng);
        x[5] = 150.0f; // set apart from its group's integers
        std::vector<float> prepared(kernels::preparedInputFloats(plain.view));
        kernels::chosenKernels().prepareInput(plain.view, x.data(), prepared.data());
        for (const auto& [r0, r1] :
             {std::pair{0, 23}, std::pair{3, 9}, std::pair{4, 8}, std::pair{5, 6},
              std::pair{18, 23}, std::pair{21, 23}, std::pair{1, 20}}) {
            std::vector<float> want(static_cast<std::size_t>(r1 - r0)), got(want.size());
            kernels::chosenKernels().quantMatvec(plain.view, x.data(), prepared.data(), want.data(),
                                                 r0, r1);
            kernels::chosenKernels().quantMatvec(grouped.view, x.data(), prepared.data(),
                                                 got.data(), r0, r1);
            EXPECT_EQ(got, want) << c.bits << "/" << c.groupSize << "/" << c.cols << " rows " << r0
                                 << ".." << r1;
            std::vector<float> wantRows(want.size() * c.cols), gotRows(wantRows.size());
            kernels::chosenKernels().dequantizeRows(plain.view, r0, r1, wantRows.data());
            kernels::chosenKernels().dequantizeRows(grouped.view, r0, r1, gotRows.data());
            EXPECT_EQ(gotRows, wantRows) << c.cols << " rows " << r0 << ".." << r1;
        }
    }
}

// Beside a few channels hundreds of times larger than the rest (as real
// models have), the other inputs keep the precision of a vector without them:
// each input's error stays within what 16 bits give the largest input that is
// not set apart. One scale for the whole vector, or for a whole group, left
// them a few bits.
TEST_P(QuantKernels, SmallInputsKeepTheirPrecisionBesideOutlierChannels) {
    const QuantCase cases[] = {
        {4, 64, 448, DType::F16},
        {4, 128, 1024, DType::BF16},
        {8, 32, 544, DType::F16},
        {8, 128, 256, DType::F32},
    };
    std::mt19937 rng(17);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    for (const auto& c : cases) {
        const int rows = 21;
        const QuantMatrix m(c, rows, rng);
        std::vector<float> x(static_cast<std::size_t>(c.cols));
        for (auto& v : x)
            v = unit(rng);
        // Two outliers in the first group, a tier of them in the second (one
        // 1000, one 40: both set apart in turn), and in the last group five
        // values eight times the rest, too many to set apart.
        x[5] = 1000.0f;
        x[9] = -700.0f;
        x[c.groupSize + 1] = 1000.0f;
        x[c.groupSize + 3] = -40.0f;
        for (int i = 0; i < 5; ++i)
            x[c.cols - 1 - 3 * i] = 8.0f;
        const std::vector<float> y = m.times(x, 0);
        for (int r = 0; r < rows; ++r) {
            double expected = 0.0, magnitude = 0.0, weights = 0.0;
            for (int j = 0; j < c.cols; ++j) {
                const double w = m.weight(r, j);
                expected += w * x[static_cast<std::size_t>(j)];
                magnitude += std::abs(w * x[static_cast<std::size_t>(j)]);
                // The last group's inputs are scaled by 8, the others by 1.
                weights += std::abs(w) * (j >= c.cols - c.groupSize ? 8.0 : 1.0);
            }
            EXPECT_NEAR(y[static_cast<std::size_t>(r)], expected,
                        weights / 65534.0 + 2e-6 * magnitude)
                << c.bits << "/" << c.groupSize << "/" << c.cols << " row " << r;
        }
    }
}

// Sixteen bits per input value were not enough: rounding to them gave
// decoding steps of real-shaped models errors of 1e-2. Every value here lies
// halfway between two 16-bit steps of its group's scale (each group's largest
// value is 1), all rounding the same way, which sixteen bits alone would
// turn into an error of half a step per value.
TEST_P(QuantKernels, InputsKeepMoreThanSixteenBits) {
    const QuantCase cases[] = {
        {4, 64, 448, DType::F16},
        {4, 128, 256, DType::BF16},
        {8, 32, 160, DType::F32},
        {8, 128, 384, DType::F16},
    };
    std::mt19937 rng(23);
    std::uniform_int_distribution<int> step(-15000, 15000);
    for (const auto& c : cases) {
        const int rows = 13;
        const QuantMatrix m(c, rows, rng);
        std::vector<float> x(static_cast<std::size_t>(c.cols));
        for (int j = 0; j < c.cols; ++j)
            x[j] = j % c.groupSize == 0 ? 1.0f
                                        : (2.0f * static_cast<float>(step(rng)) + 0.5f) / 32767.0f;
        const std::vector<float> y = m.times(x, 0);
        for (int r = 0; r < rows; ++r) {
            double expected = 0.0, magnitude = 0.0;
            for (int j = 0; j < c.cols; ++j) {
                const double w = m.weight(r, j);
                expected += w * x[static_cast<std::size_t>(j)];
                magnitude += std::abs(w * x[static_cast<std::size_t>(j)]);
            }
            EXPECT_NEAR(y[static_cast<std::size_t>(r)], expected, 1e-6 * magnitude)
                << c.bits << "/" << c.groupSize << "/" << c.cols << " row " << r;
        }
    }
}

// Products over many input rows, for every kind of weights: row and input
// counts around the kernels' blocks of 16 weight rows and their tiles of 6
// (256-bit) or 12 input rows by two panels (512-bit float) or 8 input rows
// and one panel (512-bit integer, in passes of 32 input rows), enough rows
// for tasks of several panels that end in a partial one, and inputs longer
// than one block of columns (the partial sums of each block added up) or of
// a length no vector divides. The integer tiles are held to the rounding of
// their input (byteTileRounding) on top of what the float paths keep.
TEST_P(QuantKernels, ManyRowProductsMatchTheDefinition) {
    std::mt19937 rng(29);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    ThreadPool pool(3);
    struct Shape {
        int tokens, out, in;
    };
    const auto check = [&](const Linear& layer, const Shape& s, const auto& weight,
                           const char* kind, const QuantMatrix* quantized = nullptr) {
        std::vector<float> x(static_cast<std::size_t>(s.tokens) * s.in);
        for (auto& v : x)
            v = unit(rng);
        // The default kernels, and the integer tiles and the library's sgemm
        // that the vector kernels can also be told to take (the benchmark's
        // measures of the other ways).
        for (const auto path : {kernels::ManyRowKernels::Panels, kernels::ManyRowKernels::ByteTiles,
                                kernels::ManyRowKernels::Sgemm}) {
            const kernels::KernelSet& before = kernels::chosenKernels();
            kernels::chooseKernels(kernels::kernelSet(before.path, path));
            const bool byteTiles = takesByteTiles(layer);
            std::vector<float> y(static_cast<std::size_t>(s.tokens) * s.out, NAN);
            applyLinear(kernels::chosenKernels(), layer, x.data(), s.tokens, y.data(), pool);
            kernels::chooseKernels(before);
            for (int t = 0; t < s.tokens; ++t) {
                const float* xt = x.data() + static_cast<std::size_t>(t) * s.in;
                for (int r = 0; r < s.out; ++r) {
                    double expected = layer.bias.empty() ? 0.0 : layer.bias[r];
                    for (int j = 0; j < s.in; ++j)
                        expected += weight(r, j) * xt[j];
                    const double rounding =
                        byteTiles && quantized ? byteTileRounding(*quantized, r, xt) : 0.0;
                    ASSERT_NEAR(y[static_cast<std::size_t>(t) * s.out + r], expected,
                                1e-5 * s.in + rounding)
                        << kind << " " << s.tokens << "x" << s.out << "x" << s.in << " at " << t
                        << "," << r << (path == kernels::ManyRowKernels::Sgemm ? " (sgemm)" : "")
                        << (byteTiles ? " (integer tiles)" : "");
                }
            }
        }
    };
    for (const QuantCase c :
         {QuantCase{4, 64, 1152, DType::F16}, QuantCase{8, 128, 640, DType::BF16},
          QuantCase{4, 32, 96, DType::F32}, QuantCase{4, 128, 384, DType::BF16}})
        for (const Shape s : {Shape{13, 37, c.cols}, Shape{6, 16, c.cols}, Shape{3, 5, c.cols},
                              Shape{27, 373, c.cols}, Shape{45, 21, c.cols}}) {
            QuantMatrix m(c, s.out, rng);
            Linear layer;
            layer.kind = Linear::Kind::Quantized;
            layer.out = s.out;
            layer.in = c.cols;
            layer.q = m.view;
            check(
                layer, s, [&](int r, int j) { return m.weight(r, j); }, "quantized", &m);
            if (kernels::canInterleave(m.view)) {
                m.interleave();
                layer.q = m.view;
                check(
                    layer, s, [&](int r, int j) { return m.weight(r, j); }, "interleaved", &m);
            }
        }
    for (const Shape s : {Shape{13, 37, 1100}, Shape{7, 16, 201}, Shape{4, 3, 5},
                          Shape{27, 373, 520}, Shape{9, 22, 528}}) {
        // Magnitudes that F16 holds as normal numbers, as encodeAffine needs.
        std::vector<float> w(static_cast<std::size_t>(s.out) * s.in);
        for (auto& v : w)
            v = std::copysign(0.1f + 0.9f * std::abs(unit(rng)), unit(rng));
        for (DType type : {DType::F16, DType::BF16}) {
            std::vector<float> stored = w;
            const auto bytes = encodeAffine(type, stored);
            Linear layer;
            layer.kind = Linear::Kind::Half;
            layer.out = s.out;
            layer.in = s.in;
            layer.half = {bytes.data(), type, s.out, s.in, false};
            const auto weight = [&](int r, int j) {
                return stored[static_cast<std::size_t>(r) * s.in + j];
            };
            check(layer, s, weight, dtypeName(type));
            // Laid out four rows by four, as a model's loader does.
            if (kernels::canInterleave(layer.half)) {
                std::vector<std::byte> interleaved(bytes.size());
                kernels::interleaveRows(kernels::rowLayout(layer.half), bytes.data(),
                                        interleaved.data());
                layer.half.data = interleaved.data();
                layer.half.interleaved = true;
                check(layer, s, weight, "interleaved");
            }
        }
        Linear layer;
        layer.out = s.out;
        layer.in = s.in;
        layer.dense = w;
        layer.bias.assign(static_cast<std::size_t>(s.out), 0.25f);
        check(
            layer, s, [&](int r, int j) { return w[static_cast<std::size_t>(r) * s.in + j]; },
            "float");
    }
}

// The products over many rows keep each block's precision beside a few
// outlier channels, the integer tiles as decoding does: a block with two
// values a thousand times the
// rest, one with a single one (both set apart), and one with five values
// eight times the rest (too many to set apart), in every input row, held to
// the rounding that the rest of each block allows.
TEST_P(QuantKernels, ManyRowProductsKeepTheirPrecisionBesideOutlierChannels) {
    std::mt19937 rng(37);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    ThreadPool pool(3);
    for (const QuantCase c : {QuantCase{4, 64, 448, DType::F16}, QuantCase{4, 32, 256, DType::F32},
                              QuantCase{4, 128, 512, DType::BF16}}) {
        const int out = 40, tokens = 19;
        const QuantMatrix m(c, out, rng);
        Linear layer;
        layer.kind = Linear::Kind::Quantized;
        layer.out = out;
        layer.in = c.cols;
        layer.q = m.view;
        std::vector<float> x(static_cast<std::size_t>(tokens) * c.cols);
        for (int t = 0; t < tokens; ++t) {
            float* xt = x.data() + static_cast<std::size_t>(t) * c.cols;
            for (int j = 0; j < c.cols; ++j)
                xt[j] = 0.01f * unit(rng);
            xt[5] = 1000.0f;
            xt[9] = -700.0f;
            xt[c.groupSize + 1] = 40.0f * (1.0f + unit(rng));
            for (int i = 0; i < 5; ++i)
                xt[c.cols - 1 - 3 * i] = 0.08f;
        }
        for (const auto way :
             {kernels::ManyRowKernels::Panels, kernels::ManyRowKernels::ByteTiles}) {
            const kernels::KernelSet& before = kernels::chosenKernels();
            kernels::chooseKernels(kernels::kernelSet(before.path, way));
            std::vector<float> y(static_cast<std::size_t>(tokens) * out, NAN);
            applyLinear(kernels::chosenKernels(), layer, x.data(), tokens, y.data(), pool);
            const bool byteTiles = takesByteTiles(layer);
            kernels::chooseKernels(before);
            for (int t = 0; t < tokens; ++t) {
                const float* xt = x.data() + static_cast<std::size_t>(t) * c.cols;
                for (int r = 0; r < out; ++r) {
                    double expected = 0.0, magnitude = 0.0;
                    for (int j = 0; j < c.cols; ++j) {
                        expected += m.weight(r, j) * xt[j];
                        magnitude += std::abs(m.weight(r, j) * xt[j]);
                    }
                    EXPECT_NEAR(y[static_cast<std::size_t>(t) * out + r], expected,
                                2e-6 * magnitude + (byteTiles ? byteTileRounding(m, r, xt) : 0.0))
                        << c.groupSize << "/" << c.cols << " at " << t << "," << r
                        << (byteTiles ? " (integer tiles)" : "");
                }
            }
        }
    }
}

// The gated MLP's activation, silu(gate x) * (up x), for one or two rows and
// for many, with biases on both layers.
TEST_P(QuantKernels, GatedActivationMatchesTheDefinition) {
    std::mt19937 rng(31);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    ThreadPool pool(3);
    const QuantCase layout{4, 64, 192, DType::F16};
    const int width = 40;
    const QuantMatrix gateWeights(layout, width, rng), upWeights(layout, width, rng);
    Linear gate, up;
    for (auto [layer, m] : {std::pair{&gate, &gateWeights}, std::pair{&up, &upWeights}}) {
        layer->kind = Linear::Kind::Quantized;
        layer->out = width;
        layer->in = layout.cols;
        layer->q = m->view;
        layer->bias.resize(width);
        for (auto& b : layer->bias)
            b = unit(rng);
    }
    for (int rows : {1, 2, 13}) {
        std::vector<float> x(static_cast<std::size_t>(rows) * layout.cols);
        for (auto& v : x)
            v = unit(rng);
        for (const auto way :
             {kernels::ManyRowKernels::Panels, kernels::ManyRowKernels::ByteTiles}) {
            const kernels::KernelSet& before = kernels::chosenKernels();
            kernels::chooseKernels(kernels::kernelSet(before.path, way));
            std::vector<float> act(static_cast<std::size_t>(rows) * width, NAN);
            applyGated(kernels::chosenKernels(), gate, up, x.data(), rows, act.data(), pool);
            const bool byteTiles = rows > matvecRowLimit && takesByteTiles(gate);
            kernels::chooseKernels(before);
            for (int t = 0; t < rows; ++t) {
                const float* xt = x.data() + static_cast<std::size_t>(t) * layout.cols;
                for (int r = 0; r < width; ++r) {
                    double g = gate.bias[r], u = up.bias[r];
                    for (int j = 0; j < layout.cols; ++j) {
                        g += gateWeights.weight(r, j) * xt[j];
                        u += upWeights.weight(r, j) * xt[j];
                    }
                    // silu(g) u moves by at most 1.1 |u| dg + |silu(g)| du.
                    const double silu = g / (1.0 + std::exp(-g));
                    const double rounding =
                        byteTiles ? 1.1 * std::abs(u) * byteTileRounding(gateWeights, r, xt) +
                                        std::abs(silu) * byteTileRounding(upWeights, r, xt)
                                  : 0.0;
                    EXPECT_NEAR(act[static_cast<std::size_t>(t) * width + r], silu * u,
                                1e-4 * (1.0 + std::abs(g * u)) + rounding)
                        << rows << " rows, at " << t << "," << r
                        << (byteTiles ? " (integer tiles)" : "");
                }
            }
        }
    }
}

TEST_P(QuantKernels, DotAndAxpyHandleEveryLength) {
    for (std::size_t n : {0u, 1u, 7u, 8u, 15u, 16u, 17u, 64u, 100u}) {
        std::vector<float> a(n), b(n), y(n, 1.0f);
        double expected = 0;
        for (std::size_t i = 0; i < n; ++i) {
            a[i] = static_cast<float>(i) * 0.5f;
            b[i] = 1.0f - static_cast<float>(i) * 0.25f;
            expected += static_cast<double>(a[i]) * b[i];
        }
        EXPECT_NEAR(kernels::chosenKernels().dot(a.data(), b.data(), n), expected, 1e-3) << n;
        kernels::chosenKernels().axpy(2.0f, a.data(), y.data(), n);
        for (std::size_t i = 0; i < n; ++i)
            EXPECT_FLOAT_EQ(y[i], 1.0f + 2.0f * a[i]);
    }
}

// Every length around the four- and eight-lane vectors (the last part-vector
// is padded), scores spread far below exp's range, GELU and SiLU on both
// sides of zero, against the library functions in double precision.
// Decoding's attention kernels (the weighted sum adds to what its output
// holds), for head widths with and without whole vectors and key counts
// around their blocks of eight.
TEST_P(QuantKernels, KeyScoresAndWeightedValuesMatchTheDefinition) {
    std::mt19937 rng(37);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    for (int headDim : {8, 12, 40, 48, 64, 128}) {
        for (int count : {0, 1, 7, 8, 9, 33}) {
            std::vector<float> q(static_cast<std::size_t>(headDim));
            std::vector<float> keys(static_cast<std::size_t>(count + 1) * headDim);
            std::vector<float> weights(static_cast<std::size_t>(count) + 1);
            for (auto& v : q)
                v = unit(rng);
            for (auto& v : keys)
                v = unit(rng);
            for (auto& v : weights)
                v = unit(rng);
            std::vector<float> scores(static_cast<std::size_t>(count) + 1, NAN);
            std::vector<float> out(static_cast<std::size_t>(headDim) + 1, NAN);
            for (int d = 0; d < headDim; ++d)
                out[d] = unit(rng);
            const std::vector<float> before = out;
            kernels::chosenKernels().scoreKeys(q.data(), keys.data(), count, headDim,
                                               scores.data());
            kernels::chosenKernels().weightedSum(weights.data(), keys.data(), count, headDim,
                                                 out.data());
            for (int j = 0; j < count; ++j) {
                double expected = 0.0, magnitude = 0.0;
                for (int d = 0; d < headDim; ++d) {
                    const double term = static_cast<double>(q[d]) * keys[j * headDim + d];
                    expected += term;
                    magnitude += std::abs(term);
                }
                EXPECT_NEAR(scores[j], expected, 1e-6 * magnitude + 1e-7)
                    << headDim << " wide, key " << j << " of " << count;
                // To the bit the dot product: decoding's scores do not move
                // with the number of keys scored at a time.
                EXPECT_EQ(scores[j],
                          kernels::chosenKernels().dot(q.data(), keys.data() + j * headDim,
                                                       static_cast<std::size_t>(headDim)))
                    << headDim << " wide, key " << j << " of " << count;
            }
            EXPECT_TRUE(std::isnan(scores[count])) << "wrote past " << count << " scores";
            for (int d = 0; d < headDim; ++d) {
                double expected = before[d], magnitude = std::abs(before[d]);
                for (int j = 0; j < count; ++j) {
                    const double term = static_cast<double>(weights[j]) * keys[j * headDim + d];
                    expected += term;
                    magnitude += std::abs(term);
                }
                EXPECT_NEAR(out[d], expected, 1e-6 * magnitude + 1e-7)
                    << headDim << " wide, column " << d << " over " << count << " keys";
            }
            EXPECT_TRUE(std::isnan(out[headDim])) << "wrote past " << headDim << " columns";
        }
    }
}

// Decoding's attention splits the cache into runs of keys and joins their
// softmax parts: a few query rows (each seeing the keys up to its own
// position) against caches too short to split, of two runs (the last
// shorter), of a few blocks and of many,
// with query heads sharing KV heads, against the definition in doubles.
TEST_P(QuantKernels, FewRowAttentionMatchesTheDefinition) {
    std::mt19937 rng(41);
    std::normal_distribution<float> normal(0.0f, 1.0f);
    ThreadPool pool(4);
    constexpr int heads = 6, kvHeads = 2, headDim = 40;
    for (const int length : {3, 40, 70, 300, 1300}) {
        for (const int rows : {1, 3}) {
            LayerCache cache(kvHeads, headDim, 2048);
            cache.reserveMore(length);
            std::vector<float> k(static_cast<std::size_t>(length) * kvHeads * headDim);
            std::vector<float> v(k.size());
            for (auto& x : k)
                x = 2.0f * normal(rng);
            for (auto& x : v)
                x = normal(rng);
            cache.append(k.data(), v.data(), length, static_cast<std::size_t>(kvHeads) * headDim);
            std::vector<float> q(static_cast<std::size_t>(rows) * heads * headDim);
            for (auto& x : q)
                x = normal(rng);
            std::vector<float> out(q.size(), NAN);
            attention(kernels::chosenKernels(), q.data(), rows, heads, cache, out.data(), pool);
            for (int t = 0; t < rows; ++t)
                for (int h = 0; h < heads; ++h) {
                    const int g = h / (heads / kvHeads);
                    const int visible = length - rows + t + 1;
                    const float* qv = q.data() + (t * heads + h) * headDim;
                    std::vector<double> score(static_cast<std::size_t>(visible));
                    double largest = -INFINITY;
                    for (int j = 0; j < visible; ++j) {
                        double d = 0.0;
                        for (int i = 0; i < headDim; ++i)
                            d += static_cast<double>(qv[i]) * k[(j * kvHeads + g) * headDim + i];
                        score[j] = d / std::sqrt(static_cast<double>(headDim));
                        largest = std::max(largest, score[j]);
                    }
                    double sum = 0.0;
                    for (auto& x : score)
                        sum += (x = std::exp(x - largest));
                    for (int i = 0; i < headDim; ++i) {
                        double expected = 0.0;
                        for (int j = 0; j < visible; ++j)
                            expected += score[j] / sum * v[(j * kvHeads + g) * headDim + i];
                        EXPECT_NEAR(out[(t * heads + h) * headDim + i], expected, 2e-5)
                            << length << " keys, row " << t << ", head " << h << ", column " << i;
                    }
                }
        }
    }
}

TEST_P(QuantKernels, SoftmaxGeluAndSiluMatchTheLibraryFunctions) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> spread(-120.0f, 30.0f);
    for (int n : {1, 3, 4, 5, 7, 8, 9, 12, 17, 100}) {
        std::vector<float> row(static_cast<std::size_t>(n));
        for (auto& x : row)
            x = spread(rng);
        const float top = *std::max_element(row.begin(), row.end());
        std::vector<float> scores = row;
        const float inverse = kernels::chosenKernels().softmaxUnnormalised(scores.data(), n);
        double sum = 0;
        for (int j = 0; j < n; ++j) {
            const double expected = std::exp(static_cast<double>(row[j]) - top);
            sum += expected;
            EXPECT_NEAR(scores[j], expected, 1e-6 * expected + 1e-37) << n << " at " << j;
        }
        EXPECT_NEAR(inverse, 1.0 / sum, 1e-6 / sum) << n;

        std::vector<float> x(static_cast<std::size_t>(n));
        for (int j = 0; j < n; ++j)
            x[j] = -6.0f + 12.0f * static_cast<float>(j) / static_cast<float>(n);
        std::vector<float> y = x;
        kernels::chosenKernels().gelu(y.data(), y.size());
        for (int j = 0; j < n; ++j) {
            const double v = x[j];
            EXPECT_NEAR(y[j], 0.5 * v * (1.0 + std::erf(v / std::sqrt(2.0))),
                        2e-7 * (1.0 + std::abs(v)))
                << n << " at " << j;
        }

        // SiLU over a range where exp(-x) overflows a float at one end.
        std::vector<float> gate(static_cast<std::size_t>(n)), up(gate.size());
        for (int j = 0; j < n; ++j) {
            gate[j] = -100.0f + 200.0f * static_cast<float>(j) / static_cast<float>(n);
            up[j] = 0.5f + static_cast<float>(j % 3);
        }
        std::vector<float> act = gate;
        kernels::chosenKernels().siluMultiply(act.data(), up.data(), act.size());
        for (int j = 0; j < n; ++j) {
            const double g = gate[j];
            const double expected = g / (1.0 + std::exp(-g)) * up[j];
            EXPECT_NEAR(act[j], expected, 1e-6 * std::abs(expected) + 1e-30) << n << " at " << j;
        }
    }
}

// 16-bit float weights are read in place: every row count around the
// four-row blocks and every tail length around the eight-lane vectors.
TEST_P(QuantKernels, HalfMatvecAndWideningMatchTheStoredValues) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    for (DType type : {DType::F16, DType::BF16})
        for (int cols : {1, 8, 13, 64, 67}) {
            const int rows = 11;
            std::vector<float> w(static_cast<std::size_t>(rows) * cols);
            for (auto& v : w)
                v = unit(rng);
            const auto stored = encodeAffine(type, w); // w now holds the stored values
            std::vector<float> x(static_cast<std::size_t>(cols));
            for (auto& v : x)
                v = unit(rng);
            std::vector<float> widened(w.size());
            kernels::chosenKernels().widenHalf(type, stored.data(), widened.data(), widened.size());
            EXPECT_EQ(widened, w) << dtypeName(type) << " " << cols;
            for (int r0 : {0, 2})
                for (int r1 : {r0 + 1, r0 + 4, r0 + 5, rows}) {
                    std::vector<float> y(static_cast<std::size_t>(r1 - r0));
                    kernels::chosenKernels().halfRowsMatvec(type, stored.data(), cols, x.data(),
                                                            y.data(), r0, r1);
                    for (int r = r0; r < r1; ++r) {
                        double expected = 0;
                        for (int j = 0; j < cols; ++j)
                            expected +=
                                static_cast<double>(w[static_cast<std::size_t>(r) * cols + j]) *
                                x[j];
                        EXPECT_NEAR(y[static_cast<std::size_t>(r - r0)], expected, 1e-5 * cols)
                            << dtypeName(type) << " " << cols << " rows " << r0 << ".." << r1;
                    }
                }
        }
}

// 16-bit rows laid out four by four, as a model's loader does for the vector
// kernels: every row's product and every row read back are those of the
// plain layout to the bit, whatever rows a range cuts, with rows after the
// last group of four and rows of an odd number of 32-byte halves.
TEST_P(QuantKernels, InterleavedHalfRowsGiveExactlyThePlainLayoutsResults) {
    std::mt19937 rng(41);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    for (DType type : {DType::F16, DType::BF16})
        for (const auto& [rows, cols] : {std::pair{13, 64}, std::pair{8, 48}, std::pair{6, 512}}) {
            std::vector<float> w(static_cast<std::size_t>(rows) * cols);
            for (auto& v : w)
                v = unit(rng);
            const auto stored = encodeAffine(type, w);
            const kernels::HalfMatrix plain{stored.data(), type, rows, cols, false};
            ASSERT_TRUE(kernels::canInterleave(plain));
            std::vector<std::byte> bytes(stored.size());
            kernels::interleaveRows(kernels::rowLayout(plain), stored.data(), bytes.data());
            const kernels::HalfMatrix interleaved{bytes.data(), type, rows, cols, true};
            std::vector<float> x(static_cast<std::size_t>(cols));
            for (auto& v : x)
                v = unit(rng);
            for (int r = 0; r < rows; ++r) {
                std::vector<float> row(static_cast<std::size_t>(cols));
                kernels::widenHalfRow(kernels::chosenKernels(), interleaved, r, row.data());
                EXPECT_TRUE(std::equal(row.begin(), row.end(),
                                       w.begin() + static_cast<std::ptrdiff_t>(r) * cols))
                    << dtypeName(type) << " row " << r;
            }
            for (int r0 : {0, 1, 3, 4})
                for (int r1 : {r0 + 1, r0 + 3, r0 + 4, rows}) {
                    if (r1 > rows)
                        continue;
                    std::vector<float> expected(static_cast<std::size_t>(r1 - r0)),
                        actual(expected.size());
                    kernels::chosenKernels().halfMatvec(plain, x.data(), expected.data(), r0, r1);
                    kernels::chosenKernels().halfMatvec(interleaved, x.data(), actual.data(), r0,
                                                        r1);
                    EXPECT_EQ(actual, expected) << dtypeName(type) << " " << rows << "x" << cols
                                                << " rows " << r0 << ".." << r1;
                }
        }
}

TEST_P(QuantKernels, NarrowingToHalfRoundsToNearestEven) {
    struct Case {
        float value;
        std::uint16_t half;
    };
    const Case cases[] = {
        {0.0f, 0x0000},
        {-0.0f, 0x8000},
        {1.0f, 0x3c00},
        {-2.5f, 0xc100},
        {1.0f + 0x1p-11f, 0x3c00},     // a tie: stays on the even mantissa
        {1.0f + 3 * 0x1p-11f, 0x3c02}, // a tie: goes up to the even one
        {1.0f + 0x1p-11f + 0x1p-20f, 0x3c01},
        {65504.0f, 0x7bff},
        {65519.0f, 0x7bff},
        {65520.0f, 0x7c00},
        {1e10f, 0x7c00},
        {-1e10f, 0xfc00},
        {0x1p-14f, 0x0400}, // smallest normal
        {0x1p-24f, 0x0001},
        {0x1p-25f, 0x0000}, // a tie at the bottom goes to zero
        {3 * 0x1p-25f, 0x0002},
        {0x1.8p-15f, 0x0300},
        {INFINITY, 0x7c00},
        {-INFINITY, 0xfc00},
    };
    std::vector<float> in;
    for (const auto& c : cases)
        in.push_back(c.value);
    in.push_back(std::nanf(""));
    std::vector<std::uint16_t> out(in.size());
    kernels::chosenKernels().narrowToHalf(in.data(), out.data(), out.size());
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(out[i], cases[i].half) << "value " << cases[i].value;
    EXPECT_EQ(out.back() & 0x7c00u, 0x7c00u);
    EXPECT_NE(out.back() & 0x03ffu, 0u) << "NaN must stay NaN";
}

TEST_P(QuantKernels, WeightedSumOfHalfRowsMatchesTheDefinition) {
    std::mt19937 rng(9);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    for (int cols : {64, 40, 5})
        for (int rows : {1, 7, 300}) {
            std::vector<float> w(static_cast<std::size_t>(rows) * cols), x(rows);
            for (auto& v : w)
                v = unit(rng);
            for (auto& v : x)
                v = unit(rng);
            std::vector<std::uint16_t> half(w.size());
            kernels::chosenKernels().narrowToHalf(w.data(), half.data(), w.size());
            std::vector<float> y(static_cast<std::size_t>(cols), NAN);
            kernels::chosenKernels().halfMatvecTransposed(half.data(), rows, cols, x.data(),
                                                          y.data());
            for (int c = 0; c < cols; ++c) {
                double expected = 0;
                for (int r = 0; r < rows; ++r)
                    expected += static_cast<double>(x[r]) *
                                halfToFloat(half[static_cast<std::size_t>(r) * cols + c]);
                EXPECT_NEAR(y[c], expected, 1e-5 * rows) << rows << "x" << cols << " col " << c;
            }
        }
}

// The 256-bit and portable preparations of the 16-bit input must agree to the
// bit, ties, zeros, NaN and the largest value included: the 256-bit integer
// kernel reads whichever one ran.
TEST(QuantKernelInput, VectorAndPortablePreparationAgree) {
    if (!kernels::pathAvailable(kernels::KernelPath::Vector256))
        GTEST_SKIP() << "no vector kernels on this machine";
    const kernels::KernelSet& vectorKernels = kernels::kernelSet(kernels::KernelPath::Vector256);
    const kernels::KernelSet& portableKernels = kernels::kernelSet(kernels::KernelPath::Portable);
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> unit(-2.0f, 2.0f);
    for (int bits : {4, 8}) {
        kernels::QuantView m;
        m.bits = bits;
        m.groupSize = 64;
        m.cols = 320;
        m.rows = 1;
        std::vector<float> x(static_cast<std::size_t>(m.cols));
        for (auto& v : x)
            v = unit(rng);
        x[4] = 32767.0f; // the scale becomes exactly 1: halves below are ties
        x[1] = 2.5f;
        x[2] = -3.5f;
        x[3] = -0.0f;
        x[12] = std::nanf(""); // after the largest value, in its vector lane
        x[70] = 100.5f;
        std::vector<float> vector(kernels::preparedInputFloats(m)), portable(vector.size());
        vectorKernels.prepareInput(m, x.data(), vector.data());
        portableKernels.prepareInput(m, x.data(), portable.data());
        EXPECT_EQ(0, std::memcmp(vector.data(), portable.data(), vector.size() * sizeof(float)))
            << bits << " bits";
    }
}

// The 512-bit and the 256-bit integer products read the input in different
// forms; a product made after the kernels were switched follows the form its
// input was prepared in rather than misreading it.
TEST(QuantKernelInput, TheProductFollowsTheFormItsInputWasPreparedIn) {
    if (!kernels::pathAvailable(kernels::KernelPath::Vector512))
        GTEST_SKIP() << "no AVX-512 with VNNI on this machine";
    std::mt19937 rng(31);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    for (const QuantCase& c :
         {QuantCase{4, 64, 448, DType::F16}, QuantCase{8, 32, 160, DType::BF16}}) {
        const int rows = 9;
        const QuantMatrix m(c, rows, rng);
        std::vector<float> x(static_cast<std::size_t>(c.cols));
        for (auto& v : x)
            v = unit(rng);
        for (const bool preparedWith512 : {true, false}) {
            std::vector<float> prepared(kernels::preparedInputFloats(m.view));
            const kernels::KernelSet& wide = kernels::kernelSet(kernels::KernelPath::Vector512);
            const kernels::KernelSet& narrow = kernels::kernelSet(kernels::KernelPath::Vector256);
            (preparedWith512 ? wide : narrow).prepareInput(m.view, x.data(), prepared.data());
            std::vector<float> y(static_cast<std::size_t>(rows));
            (preparedWith512 ? narrow : wide)
                .quantMatvec(m.view, x.data(), prepared.data(), y.data(), 0, rows);
            for (int r = 0; r < rows; ++r) {
                double expected = 0.0, magnitude = 0.0;
                for (int j = 0; j < c.cols; ++j) {
                    expected += m.weight(r, j) * x[static_cast<std::size_t>(j)];
                    magnitude += std::abs(m.weight(r, j) * x[static_cast<std::size_t>(j)]);
                }
                EXPECT_NEAR(y[static_cast<std::size_t>(r)], expected, 1e-6 * magnitude)
                    << c.bits << " bits, prepared for " << (preparedWith512 ? 512 : 256)
                    << " bits, row " << r;
            }
        }
    }
    testing::restoreKernelPaths();
}

// A decoding step prepares a layer's input group by group on the threads that
// produced them, in whatever order they finish, and then joins the pieces:
// that must give exactly what one preparation gives, values set apart
// included, in the form of each vector path; the portable path prepares in
// one piece.
class QuantInputPieces : public testing::KernelPathTest {};

TEST_P(QuantInputPieces, PreparingInPiecesMatchesOnePreparation) {
    if (GetParam() == testing::KernelPath::Portable) {
        kernels::QuantView m;
        m.cols = 640;
        EXPECT_FALSE(kernels::chosenKernels().preparesInPieces(m));
        return;
    }
    std::mt19937 rng(41);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    for (const QuantCase& c :
         {QuantCase{4, 64, 640, DType::F16}, QuantCase{8, 32, 352, DType::BF16},
          QuantCase{4, 128, 512, DType::F16}}) {
        kernels::QuantView m;
        m.bits = c.bits;
        m.groupSize = c.groupSize;
        m.cols = c.cols;
        m.rows = 1;
        ASSERT_TRUE(kernels::chosenKernels().preparesInPieces(m));
        std::vector<float> x(static_cast<std::size_t>(c.cols));
        for (auto& v : x)
            v = unit(rng);
        x[3] = 60.0f; // the first group sets two values apart
        x[9] = -45.0f;
        for (int j = 0; j < 6; ++j) // the second has more than it can set apart
            x[static_cast<std::size_t>(c.groupSize + 5 * j)] = 50.0f + static_cast<float>(j);
        x.back() = 300.0f;

        // Both start with the same garbage: neither writes the padding of the
        // sums or the unused set-apart room.
        std::vector<float> whole(kernels::preparedInputFloats(m), 7.0f), pieces(whole);
        kernels::chosenKernels().prepareInput(m, x.data(), whole.data());
        const std::size_t groups = m.groupsPerRow();
        std::vector<std::size_t> cuts{0, groups};
        for (int i = 0; i < 3; ++i)
            cuts.push_back(rng() % groups);
        std::sort(cuts.begin(), cuts.end());
        std::vector<std::pair<std::size_t, std::size_t>> ranges;
        for (std::size_t i = 0; i + 1 < cuts.size(); ++i)
            if (cuts[i] < cuts[i + 1])
                ranges.emplace_back(cuts[i], cuts[i + 1]);
        std::shuffle(ranges.begin(), ranges.end(), rng);
        for (const auto& [first, end] : ranges)
            kernels::chosenKernels().prepareInputGroups(m, x.data(), pieces.data(), first, end);
        kernels::chosenKernels().finishPreparedInput(m, pieces.data());

        const kernels::PreparedLayout layout = kernels::preparedLayout(m);
        std::int32_t count = 0;
        std::memcpy(&count, whole.data() + layout.apart, sizeof count);
        EXPECT_EQ(count, 3) << c.bits << " bits, groups of " << c.groupSize;
        const std::size_t used = layout.apart + 2 + 2 * static_cast<std::size_t>(count);
        EXPECT_EQ(0, std::memcmp(whole.data(), pieces.data(), used * sizeof(float)))
            << c.bits << " bits, groups of " << c.groupSize;
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, QuantInputPieces, testing::allKernelPaths(),
                         testing::kernelPathName);

// Tests and the benchmark choose other kernels and then restore the choice:
// that gives back the one made at start (the best the CPU has, unless the
// environment held it back), whichever path was chosen in between.
TEST(KernelChoice, RestoringGivesBackTheChoiceMadeAtStart) {
    const kernels::KernelSet& atStart = kernels::detectedKernels();
    const auto on = [](const char* name) {
        const char* value = std::getenv(name);
        return value && *value && *value != '0';
    };
    kernels::KernelPath expected = kernels::KernelPath::Portable;
    if (!on("KR_NEURAL_SCALAR") && kernels::pathAvailable(kernels::KernelPath::Vector256))
        expected =
            !on("KR_NEURAL_NO_AVX512") && kernels::pathAvailable(kernels::KernelPath::Vector512)
                ? kernels::KernelPath::Vector512
                : kernels::KernelPath::Vector256;
    EXPECT_EQ(atStart.path, expected);
    EXPECT_EQ(atStart.manyRows, expected == kernels::KernelPath::Portable
                                    ? kernels::ManyRowKernels::Sgemm
                                    : kernels::ManyRowKernels::Panels);
    for (const auto path : {testing::KernelPath::Vector512, testing::KernelPath::Vector256,
                            testing::KernelPath::Portable}) {
        std::string why;
        if (!testing::useKernelPath(path, why))
            continue;
        EXPECT_EQ(kernels::chosenKernels().path, path);
        testing::restoreKernelPaths();
        EXPECT_EQ(&kernels::chosenKernels(), &atStart);
    }
}

INSTANTIATE_TEST_SUITE_P(Kernels, QuantKernels, testing::allKernelPaths(), testing::kernelPathName);

TEST(ThreadPool, CoversEveryIndexOnceAcrossManyLoops) {
    ThreadPool pool(4);
    std::vector<std::atomic<int>> hits(1000);
    for (int loop = 0; loop < 2000; ++loop) {
        const std::size_t count = 1 + static_cast<std::size_t>(loop * 7919) % hits.size();
        const std::size_t grain = 1 + static_cast<std::size_t>(loop) % 13;
        for (auto& h : hits)
            h = 0;
        pool.parallelFor(count, grain, [&](std::size_t b, std::size_t e) {
            ASSERT_LE(e - b, grain);
            for (std::size_t i = b; i < e; ++i)
                hits[i].fetch_add(1);
        });
        for (std::size_t i = 0; i < hits.size(); ++i)
            ASSERT_EQ(hits[i].load(), i < count ? 1 : 0) << "loop " << loop << " index " << i;
    }
}

// Many short loops back to back: a worker that wakes late for one loop must
// neither take part in the next one with stale bounds nor count towards it.
TEST(ThreadPool, BackToBackShortLoopsStayExact) {
    ThreadPool pool(8);
    std::atomic<std::size_t> total{0};
    std::size_t expected = 0;
    for (int loop = 0; loop < 30000; ++loop) {
        const std::size_t count = 2 + static_cast<std::size_t>(loop) % 31;
        expected += count * (count - 1) / 2;
        pool.parallelFor(count, 1, [&](std::size_t b, std::size_t e) {
            ASSERT_LT(b, e);
            ASSERT_LE(e, count);
            for (std::size_t i = b; i < e; ++i)
                total += i;
        });
        ASSERT_EQ(total.load(), expected) << "loop " << loop;
    }
}

// Loops that fetch the next loop's rows ahead while they wait: a participant
// still fetching when the next loop starts must take part in it, and every
// loop stays exact whatever the read-ahead describes (more spans than it
// holds, fewer rows than participants, nothing).
TEST(ThreadPool, LoopsThatReadAheadStayExact) {
    ThreadPool pool(8);
    std::vector<std::byte> memory(std::size_t{4} << 20);
    ThreadPool::ReadAhead wide;
    wide.count = 4096;
    wide.grain = 32;
    for (std::size_t i = 0; i < ThreadPool::ReadAhead::maxSpans + 3; ++i)
        wide.add({memory.data() + i * 4096, 1024, i * 64, wide.count});
    EXPECT_EQ(wide.spanCount, ThreadPool::ReadAhead::maxSpans);
    ThreadPool::ReadAhead few;
    few.count = 3;
    few.add({memory.data(), 1 << 20, 0, 3});
    const ThreadPool::ReadAhead none;
    const ThreadPool::ReadAhead* const aheads[] = {&wide, &few, &none};

    std::atomic<std::size_t> total{0};
    std::size_t expected = 0;
    for (int loop = 0; loop < 20000; ++loop) {
        const std::size_t count = 2 + static_cast<std::size_t>(loop * 37) % 700;
        const std::size_t grain = 1 + static_cast<std::size_t>(loop) % 5;
        expected += count * (count - 1) / 2;
        pool.parallelFor(
            count, grain,
            [&](std::size_t b, std::size_t e) {
                ASSERT_LT(b, e);
                ASSERT_LE(e, count);
                for (std::size_t i = b; i < e; ++i)
                    total += i;
            },
            *aheads[loop % 3]);
        ASSERT_EQ(total.load(), expected) << "loop " << loop;
    }
}

// Waits, yielding, until `counter` reaches `target`; false after 20 s, so
// that a chunk waiting on work that never comes fails its test rather than
// hanging it.
bool waitUntilReached(const std::atomic<int>& counter, int target) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (counter.load() < target) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
}

// Each participant starts on its own share of a loop; one held up by a long
// chunk must not hold up the rest of its share, which the others take over.
TEST(ThreadPool, OthersTakeOverTheShareOfAParticipantThatIsHeldUp) {
    ThreadPool pool(2);
    for (int loop = 0; loop < 50; ++loop) {
        std::atomic<bool> started{false};
        std::atomic<int> done{0};
        std::atomic<bool> timedOut{false};
        pool.parallelFor(8, 1, [&](std::size_t, std::size_t) {
            if (!started.exchange(true)) {
                // The first chunk to start waits for all the others, which
                // only the other participant can run.
                if (!waitUntilReached(done, 7))
                    timedOut = true;
                return;
            }
            done.fetch_add(1);
        });
        ASSERT_FALSE(timedOut.load()) << "loop " << loop;
        ASSERT_EQ(done.load(), 7);
    }
}

// Loops dispatched as the workers fall asleep, just before, or long after:
// each must wake a worker, since its two chunks each wait until the other has
// started, which the calling thread alone cannot do.
TEST(ThreadPool, WakesSleepingWorkersForEveryLoop) {
    ThreadPool pool(2);
    for (int loop = 0; loop < 300; ++loop) {
        std::this_thread::sleep_for(
            std::chrono::microseconds(loop % 3 == 0 ? 2000 : loop * 7 % 400));
        std::atomic<int> started{0};
        std::atomic<bool> timedOut{false};
        pool.parallelFor(2, 1, [&](std::size_t, std::size_t) {
            started.fetch_add(1);
            if (!waitUntilReached(started, 2))
                timedOut = true;
        });
        ASSERT_FALSE(timedOut.load()) << "loop " << loop;
    }
}

// Loops with more chunks than one dispatch can describe run as several.
TEST(ThreadPool, CoversEveryIndexOnceInLoopsOfMillionsOfChunks) {
    ThreadPool pool(3);
    const std::size_t count = 2'500'000;
    std::vector<std::atomic<std::uint8_t>> hits(count);
    pool.parallelFor(count, 1, [&](std::size_t b, std::size_t e) {
        for (std::size_t i = b; i < e; ++i)
            hits[i].fetch_add(1, std::memory_order_relaxed);
    });
    std::size_t wrong = 0;
    for (auto& h : hits)
        wrong += h.load() != 1;
    EXPECT_EQ(wrong, 0u);
}

TEST(ThreadPool, RethrowsTheFirstFailureAndStaysUsable) {
    ThreadPool pool(3);
    EXPECT_THROW(pool.parallelFor(100, 1,
                                  [](std::size_t b, std::size_t) {
                                      if (b == 42)
                                          throw std::runtime_error("chunk 42");
                                  }),
                 std::runtime_error);
    std::atomic<std::size_t> total{0};
    pool.parallelFor(100, 3, [&](std::size_t b, std::size_t e) { total += e - b; });
    EXPECT_EQ(total.load(), 100u);
}

TEST(ScratchPool, KeepsBuffersUpToItsCap) {
    ScratchPool pool(1 << 20);
    float* first;
    {
        auto a = pool.acquire(1000);
        first = a.data();
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(first) % 64, 0u);
    }
    EXPECT_EQ(pool.retainedBytes(), 4096u);
    EXPECT_EQ(pool.acquire(900).data(), first); // reused
    { auto big = pool.acquire(1 << 20); }       // 4 MiB: over the cap, freed at once
    EXPECT_EQ(pool.retainedBytes(), 4096u);
    {
        auto a = pool.acquire(100000);
        auto b = pool.acquire(100000);
    }
    EXPECT_EQ(pool.retainedBytes(), 4096u + 2 * 401408u);
    pool.setCap(500000);
    EXPECT_LE(pool.retainedBytes(), 500000u);
    pool.clear();
    EXPECT_EQ(pool.retainedBytes(), 0u);
}

TEST(KVCache, TrimsCopiesAndGrowsInBlocks) {
    KVCache cache({LayerCache(2, 4, 600), LayerCache(2, 4, 600)});
    for (auto& l : cache.layers()) {
        l.reserveMore(10);
        for (int h = 0; h < 2; ++h)
            for (int i = 0; i < 40; ++i)
                l.keys(h)[i] = static_cast<float>(h * 100 + i);
        l.advance(10);
    }
    EXPECT_EQ(cache.layer(0).capacity(), LayerCache::blockPositions);
    auto copy = cache.copy();
    EXPECT_EQ(cache.trim(3), 3);
    EXPECT_EQ(cache.offset(), 7);
    EXPECT_EQ(copy.offset(), 10);
    EXPECT_EQ(cache.trim(50), 7);
    EXPECT_EQ(cache.offset(), 0);

    auto& layer = copy.layer(1);
    layer.reserveMore(300); // 310 positions: grows to two blocks, keeping content
    EXPECT_EQ(layer.capacity(), 2 * LayerCache::blockPositions);
    EXPECT_EQ(layer.keys(1)[39], 139.0f);
    layer.advance(300);
    layer.reserveMore(290); // 600: capped at the context length
    EXPECT_EQ(layer.capacity(), 600);
    layer.advance(290);
    EXPECT_THROW(layer.reserveMore(1), NeuralError);
}

} // namespace
} // namespace kr::neural
