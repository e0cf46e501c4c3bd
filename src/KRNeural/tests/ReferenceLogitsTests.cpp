// The runtime's logits against the independent NumPy reference, for every
// weight layout the loader accepts and for the three ways a prompt reaches the
// cache: at once, in prefill steps followed by single decoding steps, and
// after trimming the cache and feeding a different continuation.
#include "KRNeural/LanguageModel.h"
#include "KernelPaths.h"
#include "NeuralTestSupport.h"
#include "kernels/Kernels.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <limits>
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
        folder_ = testing::makeTinyModel(dir_, std::string("--seed 7 ") + GetParam().arguments);
        model_ = LanguageModel::load(folder_, LoadOptions{4});
    }
    void TearDown() override { testing::restoreKernelPaths(); }

    void expectRowsMatch(const std::vector<float>& actual, const std::vector<float>& reference,
                         std::size_t firstReferenceRow, const char* what) {
        const std::size_t rows = actual.size() / tinyVocab;
        ASSERT_GE(reference.size(), (firstReferenceRow + rows) * tinyVocab) << what;
        for (std::size_t r = 0; r < rows; ++r) {
            const double error = testing::relativeError(
                actual.data() + r * tinyVocab,
                reference.data() + (firstReferenceRow + r) * tinyVocab, tinyVocab);
            EXPECT_LT(error, tolerance) << what << ", position " << firstReferenceRow + r;
        }
    }

    TempDir dir_;
    std::filesystem::path folder_;
    std::unique_ptr<LanguageModel> model_;
};

TEST_P(ReferenceLogits, PromptFedAtOnce) {
    const auto tokens = testing::randomTokens(40, tinyVocab, 1);
    auto cache = model_->newCache();
    const auto logits = model_->forward(tokens, cache, Logits::All);
    EXPECT_EQ(cache.offset(), 40);
    expectRowsMatch(logits, testing::referenceLogits(dir_, folder_, tokens), 0, "at once");
}

TEST_P(ReferenceLogits, PromptFedInPrefillStepsThenDecoded) {
    const auto tokens = testing::randomTokens(1103, tinyVocab, 2);
    const auto reference = testing::referenceLogits(dir_, folder_, tokens);
    auto cache = model_->newCache();
    const std::span<const std::int32_t> all(tokens);
    model_->forward(all.subspan(0, 512), cache, Logits::None);
    model_->forward(all.subspan(512, 512), cache, Logits::None);
    expectRowsMatch(model_->forward(all.subspan(1024, 76), cache, Logits::Last), reference, 1099,
                    "last prefill step");
    for (std::size_t i = 1100; i < tokens.size(); ++i)
        expectRowsMatch(model_->forward(all.subspan(i, 1), cache, Logits::Last), reference, i,
                        "decoding step");
    EXPECT_EQ(cache.offset(), 1103);
}

TEST_P(ReferenceLogits, CacheTrimmedAndRefed) {
    auto tokens = testing::randomTokens(600, tinyVocab, 3);
    auto cache = model_->newCache();
    const std::span<const std::int32_t> all(tokens);
    model_->forward(all.subspan(0, 512), cache, Logits::None);
    model_->forward(all.subspan(512), cache, Logits::None);
    EXPECT_EQ(cache.trim(100), 100);
    EXPECT_EQ(cache.offset(), 500);

    const auto continuation = testing::randomTokens(50, tinyVocab, 4);
    tokens.resize(500);
    tokens.insert(tokens.end(), continuation.begin(), continuation.end());
    const auto logits = model_->forward(continuation, cache, Logits::All);
    expectRowsMatch(logits, testing::referenceLogits(dir_, folder_, tokens), 500, "after trim");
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
    const auto folder = testing::makeTinyModel(dir, "--seed 7 " + GetParam().arguments);
    const auto model = LanguageModel::load(folder, LoadOptions{4});
    constexpr std::size_t prompt = 40, steps = 32;
    const auto tokens = testing::randomTokens(prompt + steps, tinyVocab, 5);
    const auto reference = testing::referenceLogits(dir, folder, tokens);
    ASSERT_EQ(reference.size(), tokens.size() * tinyVocab);
    auto cache = model->newCache();
    const std::span<const std::int32_t> all(tokens);
    auto logits = model->forward(all.first(prompt), cache, Logits::Last);
    double worst = testing::relativeError(logits.data(),
                                          reference.data() + (prompt - 1) * tinyVocab, tinyVocab);
    for (std::size_t i = prompt; i < tokens.size(); ++i) {
        logits = model->forward(all.subspan(i, 1), cache, Logits::Last);
        const double error =
            testing::relativeError(logits.data(), reference.data() + i * tinyVocab, tinyVocab);
        EXPECT_LT(error, tolerance) << "decoding step " << i - prompt + 1;
        worst = std::max(worst, error);
    }
    RecordProperty("worst_relative_error", std::to_string(worst));
}

INSTANTIATE_TEST_SUITE_P(Layouts, HardModelLogits, ::testing::ValuesIn(hardCases()),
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

} // namespace
} // namespace kr::neural
