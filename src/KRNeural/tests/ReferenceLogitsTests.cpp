// The runtime's logits against the independent NumPy reference, for every
// weight layout the loader accepts and for the three ways a prompt reaches the
// cache: at once, in prefill steps followed by single decoding steps, and
// after trimming the cache and feeding a different continuation. Unquantized
// weights are held to 1e-3 from the reference. Quantized ones are held to
// what their quantization costs (testing::kernelBound): the case's kernels
// against the portable float kernels on the same weights, position by
// position, and those portable kernels to 1e-3 from the reference.
#include "KRNeural/LanguageModel.h"
#include "KernelPaths.h"
#include "NeuralTestSupport.h"
#include "kernels/KernelSet.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <span>
#include <string>
#include <vector>

namespace kr::neural {
namespace {

using testing::TempDir;

constexpr double tolerance = 1e-3;
constexpr int tinyVocab = 320;

// The kernels a case runs on: the best this machine has, the 256-bit ones
// where it has 512-bit ones too (their integer products take the input in
// another form), or the portable ones.
enum class Kernels { Best, Vector256, Portable };

void useKernels(Kernels k) {
    testing::restoreKernelPaths();
    std::string unused;
    if (k == Kernels::Vector256)
        testing::useKernelPath(testing::KernelPath::Vector256, unused);
    else if (k == Kernels::Portable)
        testing::useKernelPath(testing::KernelPath::Portable, unused);
}

bool quantizedLayout(const std::string& arguments) {
    return arguments.find("--bits 0") == std::string::npos;
}

// A model folder and, for a quantized layout, the same model with its
// unquantized weights beside it.
struct TinyModel {
    std::filesystem::path folder, floatFolder;
};

TinyModel makeModel(const TempDir& dir, const std::string& arguments) {
    TinyModel m;
    std::string all = "--seed 7 " + arguments;
    if (quantizedLayout(arguments)) {
        m.floatFolder = dir.path() / "unquantized";
        all += " --float-copy '" + m.floatFolder.string() + "'";
    }
    m.folder = testing::makeTinyModel(dir, all);
    return m;
}

// Feeds a fresh cache of the model as a case does and gives the logits of the
// rows it checks, one after another.
using Feeding = std::function<std::vector<float>(LanguageModel&)>;

struct Worst {
    double distance = 0, shareOfFormat = 0;
};

// Holds the logits that `feed` gives on `kernels` to the bound of the layout:
// row r of them is position firstRow + r of `tokens`.
Worst expectWithinTheBound(const TempDir& dir, const TinyModel& m, Kernels kernels,
                           const Feeding& feed, const std::vector<std::int32_t>& tokens,
                           std::size_t firstRow, const char* what) {
    Worst worst;
    const auto reference = testing::referenceLogits(dir, m.folder, tokens);
    const auto actual = feed(*LanguageModel::load(m.folder, LoadOptions{4}));
    const std::size_t rows = actual.size() / tinyVocab;
    EXPECT_GE(reference.size(), (firstRow + rows) * tinyVocab) << what;
    if (reference.size() < (firstRow + rows) * tinyVocab)
        return worst;
    const auto referenceRow = [&](std::size_t r) {
        return reference.data() + (firstRow + r) * tinyVocab;
    };
    if (m.floatFolder.empty()) {
        for (std::size_t r = 0; r < rows; ++r) {
            const double error =
                testing::relativeError(actual.data() + r * tinyVocab, referenceRow(r), tinyVocab);
            EXPECT_LT(error, tolerance) << what << ", position " << firstRow + r;
            worst.distance = std::max(worst.distance, error);
        }
        return worst;
    }
    const auto unquantized = testing::referenceLogits(dir, m.floatFolder, tokens);
    std::vector<float> portable = actual;
    if (kernels != Kernels::Portable) {
        useKernels(Kernels::Portable);
        portable = feed(*LanguageModel::load(m.folder, LoadOptions{4}));
        useKernels(kernels);
    }
    EXPECT_EQ(portable.size(), actual.size()) << what;
    EXPECT_EQ(unquantized.size(), reference.size()) << what;
    if (portable.size() != actual.size() || unquantized.size() != reference.size())
        return worst;
    for (std::size_t r = 0; r < rows; ++r) {
        const double format = testing::relativeError(
            unquantized.data() + (firstRow + r) * tinyVocab, referenceRow(r), tinyVocab);
        // The portable kernels' own cases hold them to 1e-3; where they are
        // only the yardstick, the bound keeps them tied to the reference
        // (rounding alone moves them by more than 1e-3 at a few ill-conditioned
        // steps of the models with outlier channels).
        const float* p = portable.data() + r * tinyVocab;
        EXPECT_LT(testing::relativeError(p, referenceRow(r), tinyVocab),
                  kernels == Kernels::Portable ? tolerance : testing::kernelBound(format))
            << what << ", portable kernels, position " << firstRow + r;
        const double distance = testing::relativeError(actual.data() + r * tinyVocab, p, tinyVocab);
        EXPECT_LE(distance, testing::kernelBound(format))
            << what << ", position " << firstRow + r
            << "; the quantization itself moves the logits there by " << format;
        worst.distance = std::max(worst.distance, distance);
        worst.shareOfFormat = std::max(worst.shareOfFormat, distance / std::max(format, 1e-30));
    }
    return worst;
}

struct Variant {
    const char* name;
    const char* arguments;
    Kernels kernels;
};

void PrintTo(const Variant& v, std::ostream* os) {
    *os << v.name;
}

const Variant variants[] = {
    {"Qwen2_Q4_G64_F16_Tied", "--family qwen2 --bits 4 --group-size 64 --dtype f16 --tied 1",
     Kernels::Best},
    {"Qwen3_Q4_G32_BF16_Sharded_HeadDim",
     "--family qwen3 --bits 4 --group-size 32 --dtype bf16 --tied 0 --shards 3 --head-dim 48",
     Kernels::Best},
    {"Qwen2_Q8_G128_F16_Untied",
     "--family qwen2 --bits 8 --group-size 128 --tied 0 --intermediate 384", Kernels::Best},
    {"Qwen3_Unquantized_F32", "--family qwen3 --bits 0 --dtype f32", Kernels::Best},
    {"Qwen2_Unquantized_BF16", "--family qwen2 --bits 0 --dtype bf16", Kernels::Best},
    {"Qwen3_Unquantized_F16_PortableKernels", "--family qwen3 --bits 0 --dtype f16",
     Kernels::Portable},
    {"Qwen2_Q4_G32_OddGroups",
     "--family qwen2 --bits 4 --group-size 32 --hidden 96 "
     "--heads 4 --kv-heads 1 --intermediate 160",
     Kernels::Best},
    {"Qwen2_Q4_G64_F16_Tied_Vector256Kernels",
     "--family qwen2 --bits 4 --group-size 64 --dtype f16 --tied 1", Kernels::Vector256},
    {"Qwen2_Q8_G128_F16_Untied_Vector256Kernels",
     "--family qwen2 --bits 8 --group-size 128 --tied 0 --intermediate 384", Kernels::Vector256},
    {"Qwen2_Unquantized_BF16_Vector256Kernels", "--family qwen2 --bits 0 --dtype bf16",
     Kernels::Vector256},
    {"Qwen2_Q4_G32_OddGroups_Vector256Kernels",
     "--family qwen2 --bits 4 --group-size 32 --hidden 96 "
     "--heads 4 --kv-heads 1 --intermediate 160",
     Kernels::Vector256},
    {"Qwen2_Q4_G64_PortableKernels", "--family qwen2 --bits 4 --group-size 64", Kernels::Portable},
    {"Qwen3_Q8_G32_F32Scales_PortableKernels",
     "--family qwen3 --bits 8 --group-size 32 --dtype f32", Kernels::Portable},
};

class ReferenceLogits : public ::testing::TestWithParam<Variant> {
protected:
    void SetUp() override {
        useKernels(GetParam().kernels);
        model_ = makeModel(dir_, GetParam().arguments);
    }
    void TearDown() override { testing::restoreKernelPaths(); }

    void expectWithinBound(const Feeding& feed, const std::vector<std::int32_t>& tokens,
                           std::size_t firstRow, const char* what) {
        expectWithinTheBound(dir_, model_, GetParam().kernels, feed, tokens, firstRow, what);
    }

    TempDir dir_;
    TinyModel model_;
};

TEST_P(ReferenceLogits, PromptFedAtOnce) {
    const auto tokens = testing::randomTokens(40, tinyVocab, 1);
    expectWithinBound(
        [&](LanguageModel& model) {
            auto cache = model.newCache();
            auto logits = model.forward(tokens, cache, Logits::All);
            EXPECT_EQ(cache.offset(), 40);
            return logits;
        },
        tokens, 0, "at once");
}

TEST_P(ReferenceLogits, PromptFedInPrefillStepsThenDecoded) {
    const auto tokens = testing::randomTokens(1103, tinyVocab, 2);
    expectWithinBound(
        [&](LanguageModel& model) {
            auto cache = model.newCache();
            const std::span<const std::int32_t> all(tokens);
            model.forward(all.subspan(0, 512), cache, Logits::None);
            model.forward(all.subspan(512, 512), cache, Logits::None);
            // The last prefill step's logits, then each decoding step's.
            auto logits = model.forward(all.subspan(1024, 76), cache, Logits::Last);
            for (std::size_t i = 1100; i < tokens.size(); ++i) {
                const auto step = model.forward(all.subspan(i, 1), cache, Logits::Last);
                logits.insert(logits.end(), step.begin(), step.end());
            }
            EXPECT_EQ(cache.offset(), 1103);
            return logits;
        },
        tokens, 1099, "prefill steps, then decoding steps");
}

TEST_P(ReferenceLogits, CacheTrimmedAndRefed) {
    const auto first = testing::randomTokens(600, tinyVocab, 3);
    const auto continuation = testing::randomTokens(50, tinyVocab, 4);
    std::vector<std::int32_t> tokens(first.begin(), first.begin() + 500);
    tokens.insert(tokens.end(), continuation.begin(), continuation.end());
    expectWithinBound(
        [&](LanguageModel& model) {
            auto cache = model.newCache();
            const std::span<const std::int32_t> all(first);
            model.forward(all.subspan(0, 512), cache, Logits::None);
            model.forward(all.subspan(512), cache, Logits::None);
            EXPECT_EQ(cache.trim(100), 100);
            EXPECT_EQ(cache.offset(), 500);
            return model.forward(continuation, cache, Logits::All);
        },
        tokens, 500, "after trim");
}

// An F16 cache, which a model takes only when asked, moves the logits of these
// layouts (no outlier channels) by less than the bound of unquantized
// weights: the same runtime on the same kernels against an F32 cache, at
// every row of a prefill step and of the decoding steps after it. Deep models
// with outlier channels magnify its rounding past any such bound, which is
// why it is not the default (GreedyTokens below).
TEST_P(ReferenceLogits, TheHalfCacheMovesTheLogitsLessThanTheBound) {
    const auto tokens = testing::randomTokens(560, tinyVocab, 8);
    const auto feed = [&](LanguageModel& model) {
        auto cache = model.newCache();
        const std::span<const std::int32_t> all(tokens);
        model.forward(all.first(512), cache, Logits::None);
        auto logits = model.forward(all.subspan(512, 16), cache, Logits::All);
        for (std::size_t i = 528; i < tokens.size(); ++i) {
            const auto step = model.forward(all.subspan(i, 1), cache, Logits::Last);
            logits.insert(logits.end(), step.begin(), step.end());
        }
        return logits;
    };
    const auto half = feed(*LanguageModel::load(model_.folder, LoadOptions{4, KVFormat::F16}));
    const auto full = feed(*LanguageModel::load(model_.folder, LoadOptions{4, KVFormat::F32}));
    ASSERT_EQ(half.size(), full.size());
    double worst = 0;
    for (std::size_t r = 0; r < half.size() / tinyVocab; ++r) {
        const double error = testing::relativeError(half.data() + r * tinyVocab,
                                                    full.data() + r * tinyVocab, tinyVocab);
        EXPECT_LT(error, tolerance) << "row " << r;
        worst = std::max(worst, error);
    }
    RecordProperty("worst_relative_error", std::to_string(worst));
}

INSTANTIATE_TEST_SUITE_P(Layouts, ReferenceLogits, ::testing::ValuesIn(variants),
                         [](const auto& info) { return std::string(info.param.name); });

// Real checkpoints have a few activation channels tens to hundreds of times
// larger than the rest, and many layers; errors grow with both and over
// decoding steps. Every layout with two such channels scaled by 100, and a
// deep model with and without them: a prefilled prompt, then the logits of
// each of 32 decoding steps.
struct HardCase {
    const char* name;
    std::string arguments;
    Kernels kernels;
};

void PrintTo(const HardCase& c, std::ostream* os) {
    *os << c.name;
}

std::vector<HardCase> hardCases() {
    const std::string outliers = " --outlier-channels 2 --outlier-scale 100";
    std::vector<HardCase> cases;
    for (const Variant& v : variants)
        cases.push_back({v.name, v.arguments + outliers, v.kernels});
    cases.push_back({"Deep36_Qwen2_Q4_G64", "--family qwen2 --layers 36", Kernels::Best});
    cases.push_back(
        {"Deep36_Qwen2_Q4_G64_Outliers", "--family qwen2 --layers 36" + outliers, Kernels::Best});
    cases.push_back({"Deep36_Qwen2_Q4_G64_Outliers_Vector256Kernels",
                     "--family qwen2 --layers 36" + outliers, Kernels::Vector256});
    cases.push_back({"Deep36_Qwen3_Q8_G64_Outliers",
                     "--family qwen3 --bits 8 --group-size 64 --layers 36" + outliers,
                     Kernels::Best});
    cases.push_back({"Deep36_Qwen3_Q8_G64_Outliers_Vector256Kernels",
                     "--family qwen3 --bits 8 --group-size 64 --layers 36" + outliers,
                     Kernels::Vector256});
    cases.push_back({"Deep36_Qwen3_Q4_G32_BF16_Outliers",
                     "--family qwen3 --bits 4 --group-size 32 --dtype bf16 --layers 36" + outliers,
                     Kernels::Best});
    return cases;
}

class HardModelLogits : public ::testing::TestWithParam<HardCase> {
protected:
    void SetUp() override { useKernels(GetParam().kernels); }
    void TearDown() override { testing::restoreKernelPaths(); }
};

TEST_P(HardModelLogits, StayWithinTheBoundAtEveryDecodingStep) {
    TempDir dir;
    const TinyModel model = makeModel(dir, GetParam().arguments);
    constexpr std::size_t prompt = 40, steps = 32;
    const auto tokens = testing::randomTokens(prompt + steps, tinyVocab, 5);
    const Worst worst = expectWithinTheBound(
        dir, model, GetParam().kernels,
        [&](LanguageModel& m) {
            auto cache = m.newCache();
            const std::span<const std::int32_t> all(tokens);
            auto logits = m.forward(all.first(prompt), cache, Logits::Last);
            for (std::size_t i = prompt; i < tokens.size(); ++i) {
                const auto step = m.forward(all.subspan(i, 1), cache, Logits::Last);
                logits.insert(logits.end(), step.begin(), step.end());
            }
            return logits;
        },
        tokens, prompt - 1, "the prompt's last position, then decoding steps");
    RecordProperty("worst_relative_error", std::to_string(worst.distance));
    RecordProperty("worst_share_of_format", std::to_string(worst.shareOfFormat));
}

INSTANTIATE_TEST_SUITE_P(Layouts, HardModelLogits, ::testing::ValuesIn(hardCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The briefings and translations are the runtime's greedy tokens: a kernel or
// a cache that picks another token than the model writes another text. Deep
// models whose activations carry a few channels a hundred times the rest are
// where rounding shows first (their attention is nearly one-hot, and a small
// change of one layer's output grows through the layers after it): 36 layers
// of hidden size 256 (4 heads, 2 KV heads, an MLP of 768, an untied head),
// two channels of every norm scaled by 100, of either family. After a prompt
// of 1, 12, 600 and 1,100 tokens (the longer ones fed in 512-token steps, as
// the engine feeds them) the float64 reference picks 33 tokens greedily, and
// the runtime, fed the same tokens, must pick at each step a token the
// reference ranks within nearTie of its best: it may leave the reference's
// choice only where the reference's own top two are that close. Each kernel
// path is held to the same reference.
constexpr double nearTie = 0.5;
// A few steps of these models are beyond float32 arithmetic: over 19 prompt
// seeds the float32 reference lay farther than this (relative L2 distance of
// the logits) from the float64 one at 57 of 5,016 steps, up to 1.7 (at the
// median step 1.8e-6), and at such steps jittering each product of the
// float64 reference by 1e-7 of itself moved its logits about as far. There a
// step is not held.
constexpr double undecidable = 1e-2;

// A model of each family, and the seed of its prompts: prompts at which the
// roundings this suite has met each moved a token that was no near tie (an
// F16 cache on either family; on Qwen2 also an input of two bytes per value,
// to the 256-bit kernels' mat-vec products or to the 512-bit integer tiles),
// so that they would fail here again.
struct GreedyCase {
    const char* name;
    const char* family;
    unsigned promptSeed;
};

void PrintTo(const GreedyCase& c, std::ostream* os) {
    *os << c.name;
}

class GreedyTokens : public ::testing::TestWithParam<GreedyCase> {
protected:
    void TearDown() override { testing::restoreKernelPaths(); }
};

TEST_P(GreedyTokens, LeaveTheReferenceOnlyAtNearTies) {
    TempDir dir;
    const auto folder = testing::makeTinyModel(
        dir, std::string("--seed 7 --family ") + GetParam().family +
                 " --layers 36 --hidden 256 --heads 4 --kv-heads 2 --intermediate 768 --tied 0"
                 " --outlier-channels 2 --outlier-scale 100");
    constexpr int steps = 33, prefillStep = 512;
    for (const int length : {1, 12, 600, 1100}) {
        const std::vector<std::int32_t> prompt =
            testing::randomTokens(static_cast<std::size_t>(length), tinyVocab,
                                  GetParam().promptSeed + static_cast<unsigned>(length));
        const testing::GreedyReference reference =
            testing::greedyReference(dir, folder, prompt, steps);
        ASSERT_EQ(reference.picks.size(), static_cast<std::size_t>(steps));
        ASSERT_EQ(reference.logits.size(),
                  static_cast<std::size_t>(length + steps - 1) * tinyVocab);
        std::vector<std::int32_t> fed = prompt;
        fed.insert(fed.end(), reference.picks.begin(), reference.picks.end() - 1);
        // How far below its best a reference ranks `token` at `step`, and how
        // far apart its own top two are there.
        const auto standing = [&](const std::vector<float>& logits, int step, std::int32_t token) {
            const float* row =
                logits.data() + static_cast<std::size_t>(length - 1 + step) * tinyVocab;
            std::vector<float> top(row, row + tinyVocab);
            std::partial_sort(top.begin(), top.begin() + 2, top.end(), std::greater<>());
            return std::pair{static_cast<double>(top[0]) - row[token],
                             static_cast<double>(top[0]) - top[1]};
        };
        std::vector<float> float32Reference;
        for (const auto path : {testing::KernelPath::Vector512, testing::KernelPath::Vector256,
                                testing::KernelPath::Portable}) {
            std::string why;
            if (!testing::useKernelPath(path, why))
                continue;
            const char* pathName = path == testing::KernelPath::Vector512   ? "512-bit"
                                   : path == testing::KernelPath::Vector256 ? "256-bit"
                                                                            : "portable";
            const auto model = LanguageModel::load(folder, LoadOptions{4});
            testing::restoreKernelPaths();
            auto cache = model->newCache();
            std::vector<float> logits;
            for (int at = 0; at < length; at += prefillStep) {
                const int n = std::min(prefillStep, length - at);
                model->forward(std::span(prompt).subspan(static_cast<std::size_t>(at),
                                                         static_cast<std::size_t>(n)),
                               cache, at + n < length ? Logits::None : Logits::Last, logits);
            }
            std::string departures;
            for (int step = 0; step < steps; ++step) {
                ASSERT_EQ(logits.size(), static_cast<std::size_t>(tinyVocab));
                const auto picked = static_cast<std::int32_t>(
                    std::max_element(logits.begin(), logits.end()) - logits.begin());
                const auto [below, topTwo] = standing(reference.logits, step, picked);
                if (below > 0)
                    departures += "step " + std::to_string(step) + " (" + std::to_string(below) +
                                  " below, top two " + std::to_string(topTwo) + " apart) ";
                if (below >= nearTie) {
                    // The float32 reference, on the same tokens, tells a step
                    // that float32 arithmetic cannot decide (undecidable);
                    // elsewhere it must rank the pick within nearTie, as the
                    // float64 one did not.
                    if (float32Reference.empty())
                        float32Reference = testing::referenceLogits(
                            dir, folder, fed, testing::ReferencePrecision::Float32);
                    ASSERT_EQ(float32Reference.size(), reference.logits.size());
                    const std::size_t at = static_cast<std::size_t>(length - 1 + step) * tinyVocab;
                    const double float32Distance = testing::relativeError(
                        float32Reference.data() + at, reference.logits.data() + at, tinyVocab);
                    const double below32 = standing(float32Reference, step, picked).first;
                    departures += "(float32 reference " + std::to_string(below32) + " below, " +
                                  std::to_string(float32Distance) + " away) ";
                    if (float32Distance <= undecidable) {
                        EXPECT_LT(below32, nearTie)
                            << pathName << " kernels, prompt of " << length << " tokens, step "
                            << step << ": the reference ranks the token picked " << below
                            << " below its best (its top two " << topTwo
                            << " apart), the float32 reference " << below32 << " below, its logits "
                            << float32Distance << " from the reference's";
                    }
                }
                if (step + 1 < steps)
                    model->forward(
                        std::span(reference.picks).subspan(static_cast<std::size_t>(step), 1),
                        cache, Logits::Last, logits);
            }
            RecordProperty(std::string("departures_") + pathName + "_" + std::to_string(length),
                           departures.empty() ? "none" : departures);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(DeepModels, GreedyTokens,
                         ::testing::Values(GreedyCase{"Qwen2_Deep36_Outliers", "qwen2", 180},
                                           GreedyCase{"Qwen3_Deep36_Outliers", "qwen3", 50}),
                         [](const auto& info) { return std::string(info.param.name); });

// A decoding loop keeps one vector for its logits: filled through it, every
// step gives what a fresh vector would, whatever the vector held before (here
// NaN, and more rows than the step has), and a step that asks for no logits
// leaves it empty.
TEST(LogitsIntoAKeptVector, MatchFreshOnesAtEveryStep) {
    TempDir dir;
    const auto folder = testing::makeTinyModel(dir, "--seed 7 --family qwen2 --bits 4");
    const auto model = LanguageModel::load(folder, LoadOptions{4});
    const auto tokens = testing::randomTokens(12, tinyVocab, 6);
    const std::span<const std::int32_t> all(tokens);
    auto fresh = model->newCache();
    auto kept = model->newCache();
    std::vector<float> logits(5 * tinyVocab, std::numeric_limits<float>::quiet_NaN());
    model->forward(all.first(6), kept, Logits::All, logits);
    EXPECT_EQ(logits, model->forward(all.first(6), fresh, Logits::All));
    for (std::size_t i = 6; i < 9; ++i) {
        model->forward(all.subspan(i, 1), kept, Logits::Last, logits);
        EXPECT_EQ(logits, model->forward(all.subspan(i, 1), fresh, Logits::Last)) << i;
    }
    model->forward(all.subspan(9, 2), kept, Logits::None, logits);
    model->forward(all.subspan(9, 2), fresh, Logits::None);
    EXPECT_TRUE(logits.empty());
    model->forward(all.subspan(11, 1), kept, Logits::Last, logits);
    EXPECT_EQ(logits, model->forward(all.subspan(11, 1), fresh, Logits::Last));
}

// A model runs the kernels chosen when it was loaded: choosing others later
// (as the tests and the benchmark do) changes only the models loaded from
// then on, and useKernels switches a loaded model, whatever layout its rows
// were given at load.
TEST(ModelKernels, AModelKeepsTheKernelsItWasLoadedWith) {
    TempDir dir;
    const auto folder = testing::makeTinyModel(dir, "--seed 7 --family qwen2 --bits 4");
    const auto tokens = testing::randomTokens(10, tinyVocab, 8);
    const std::span<const std::int32_t> all(tokens);
    // A prompt, then two decoding steps.
    const auto run = [&](LanguageModel& model) {
        auto cache = model.newCache();
        std::vector<float> logits = model.forward(all.first(8), cache, Logits::All);
        for (std::size_t i = 8; i < tokens.size(); ++i) {
            const auto step = model.forward(all.subspan(i, 1), cache, Logits::Last);
            logits.insert(logits.end(), step.begin(), step.end());
        }
        return logits;
    };
    useKernels(Kernels::Portable);
    const auto portableModel = LanguageModel::load(folder, LoadOptions{4});
    const auto portable = run(*portableModel);
    testing::restoreKernelPaths();
    const auto bestModel = LanguageModel::load(folder, LoadOptions{4});
    const auto best = run(*bestModel);
    EXPECT_EQ(run(*portableModel), portable);
    useKernels(Kernels::Portable);
    EXPECT_EQ(run(*bestModel), best);
    testing::restoreKernelPaths();
    if (kernels::detectedKernels().path == kernels::KernelPath::Portable)
        return;
    // The two paths round differently, so the equalities above tell them apart.
    EXPECT_NE(best, portable);
    bestModel->useKernels(kernels::kernelSet(kernels::KernelPath::Portable));
    EXPECT_EQ(run(*bestModel), portable);
}

} // namespace
} // namespace kr::neural
