/*
 * Checks the watermark from its arithmetic up to generated text. The array functions are compared
 * with the scalar rules of TextWatermark, then Watermarking is driven by hand through prime,
 * process and didSample, the order in which a token loop calls it. Its context starts from the
 * prompt and moves on with each drawn token, and a context that was already used is not marked
 * again. The last parts score whole generated replies and check the choice of candidates on a
 * large vocabulary.
 */
#include "KRNeural/Generation.h"
#include "KRNeural/LanguageModel.h"
#include "LocalTestSupport.h"
#include "Watermarking.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <numeric>
#include <random>

using kr::TextWatermark;
using kr::local::Watermarking;
namespace arrays = kr::local::watermark_arrays;

namespace {

// Four tokens of context and 30 layers. The literal 30 and the four-token contexts in the tests
// below have to change along with it.
const TextWatermark sampleMark{1, kr::test::testWatermarkKey, 4, 30};
constexpr float minusInfinity = -std::numeric_limits<float>::infinity();

// Leaves the logits alone; stands in for the engine's inner chain.
struct Passthrough : kr::neural::LogitProcessor {
    void prime(std::span<const std::int32_t>) override {}
    void process(std::span<float>) override {}
    void didSample(std::int32_t) override {}
};

// The largest logit is subtracted first, so no exponent is above zero and exp cannot overflow.
// Entries at minus infinity come out as probability 0. The temperature must not be zero.
std::vector<double> softmax(const std::vector<float>& logits, double temperature) {
    const double m = *std::max_element(logits.begin(), logits.end());
    std::vector<double> p(logits.size());
    double total = 0;
    for (std::size_t i = 0; i < p.size(); ++i)
        total += p[i] = std::exp((logits[i] - m) / temperature);
    for (auto& v : p)
        v /= total;
    return p;
}

// The tournament rule written out per layer with the scalar bit, in long
// double, as an independent reference.
std::vector<long double> referenceTournament(std::vector<long double> p,
                                             const std::vector<std::int32_t>& tokens,
                                             std::uint32_t seed) {
    for (std::int64_t l = 0; l < sampleMark.depth; ++l) {
        const auto ls = TextWatermark::layerSeed(seed, l);
        // e is the probability held by tokens whose bit is 1, and it has to be complete before the
        // second loop changes p. The sum then stays 1: the factors add e and take e away again.
        long double e = 0;
        for (std::size_t j = 0; j < p.size(); ++j)
            e += TextWatermark::bit(tokens[j], ls) ? p[j] : 0;
        for (std::size_t j = 0; j < p.size(); ++j)
            p[j] *= 1 + (TextWatermark::bit(tokens[j], ls) ? 1 : 0) - e;
    }
    return p;
}

} // namespace

TEST(WatermarkArrays, SeedsAndBitsEqualTheScalarForms) {
    std::mt19937 rng(7);
    for (int trial = 0; trial < 50; ++trial) {
        // Lengths run from 0 to 5, so contexts shorter than, equal to and longer than the four
        // tokens are all compared.
        std::vector<std::int32_t> context(static_cast<std::size_t>(trial % 6));
        for (auto& t : context)
            t = static_cast<std::int32_t>(rng()); // negative identifiers too
        // The scalar form takes 64-bit identifiers. Widening keeps the sign, so negative tokens
        // have to hash alike in both forms.
        const std::vector<std::int64_t> wide(context.begin(), context.end());
        const std::uint32_t seed = arrays::seed(sampleMark, context);
        ASSERT_EQ(seed, sampleMark.seed(wide));

        std::vector<std::int32_t> candidates(1 + rng() % 300);
        for (auto& c : candidates)
            c = static_cast<std::int32_t>(rng() % 200000);
        const auto bits = arrays::bits(sampleMark, candidates, seed);
        // The bits lie layer after layer: with 100 candidates, candidate 5 of layer 2 is at index
        // 205.
        ASSERT_EQ(bits.size(), 30 * candidates.size());
        for (std::int64_t l = 0; l < 30; ++l)
            for (std::size_t j = 0; j < candidates.size(); ++j)
                ASSERT_EQ(bits[static_cast<std::size_t>(l) * candidates.size() + j] != 0,
                          TextWatermark::bit(candidates[j], TextWatermark::layerSeed(seed, l)))
                    << "layer " << l << " candidate " << j;
    }
}

TEST(WatermarkArrays, TournamentMatchesTheRuleAndStaysAProperDistribution) {
    struct Case {
        const char* name;
        std::vector<double> p;
    };
    // The last two cases hold masses so small that a careless division or renormalisation could
    // yield NaN or a negative value; 4.9e-324 is the smallest positive double.
    const std::vector<Case> cases = {
        {"uniform pair", {0.5, 0.5}},
        {"skewed", {0.7, 0.2, 0.05, 0.05}},
        {"one certain", {1.0, 0.0, 0.0}},
        {"tiny masses", {1.0 - 3e-300, 1e-300, 1e-300, 1e-300}},
        {"denormals", {1.0, 4.9e-324, 4.9e-324}},
    };
    std::mt19937 rng(11);
    for (const auto& c : cases) {
        std::vector<std::int32_t> tokens(c.p.size());
        for (auto& t : tokens)
            t = static_cast<std::int32_t>(rng() % 50000);
        const std::uint32_t seed = static_cast<std::uint32_t>(rng());
        auto p = c.p;
        // The tournament rewrites p in place, so the reference starts again from the untouched
        // c.p.
        arrays::tournament(sampleMark, p, tokens, seed);
        const auto ref =
            referenceTournament(std::vector<long double>(c.p.begin(), c.p.end()), tokens, seed);
        double total = 0;
        for (std::size_t j = 0; j < p.size(); ++j) {
            EXPECT_FALSE(std::isnan(p[j])) << c.name;
            EXPECT_GE(p[j], 0.0) << c.name;
            EXPECT_NEAR(p[j], static_cast<double>(ref[j]), 1e-9) << c.name << " candidate " << j;
            total += p[j];
        }
        // Checked more tightly than the single entries, because each layer should only move
        // probability between candidates, not create or lose any.
        EXPECT_NEAR(total, 1.0, 1e-12) << c.name;
    }
}

TEST(WatermarkArrays, TournamentOfTwoCandidatesWithOppositeBitsFavoursTheOne) {
    // One layer, one candidate of each bit: the closed form by hand.
    const TextWatermark oneLayer{1, 99, 4, 1};
    const std::uint32_t seed = 12345;
    const auto ls = TextWatermark::layerSeed(seed, 0);
    std::int32_t one = -1;
    std::int32_t zero = -1;
    // Tries tokens from 0 upwards until both bits have turned up. A repeated bit overwrites its
    // earlier token, which does no harm as any token with that bit will do.
    for (std::int32_t t = 0; one < 0 || zero < 0; ++t)
        (TextWatermark::bit(t, ls) ? one : zero) = t;
    std::vector<double> p = {0.25, 0.75};
    const std::vector<std::int32_t> tokens = {one, zero};
    arrays::tournament(oneLayer, p, tokens, seed);
    // E = 0.25: the 1-bit token gains 1.75x, the 0-bit token keeps 0.75x.
    EXPECT_NEAR(p[0], 0.25 * 1.75, 1e-15);
    // The results are 0.4375 and 0.5625, which again add up to 1.
    EXPECT_NEAR(p[1], 0.75 * 0.75, 1e-15);
}

TEST(Watermarking, StepsBeforeTheContextFillsPassLogitsThrough) {
    Watermarking w(std::make_shared<Passthrough>(), sampleMark, 0.3f);
    // Two primed tokens and one drawn token make three, still one short of a context, so the first
    // two calls to process must change nothing.
    w.prime(std::vector<std::int32_t>{5, 6}); // shorter than the context
    std::vector<float> logits(600);
    for (std::size_t i = 0; i < logits.size(); ++i)
        logits[i] = static_cast<float>(i) * 0.005f;
    const auto before = logits;
    w.process(logits);
    EXPECT_EQ(logits, before);
    w.didSample(7);
    w.process(logits);
    EXPECT_EQ(logits, before);
    w.didSample(8); // four tokens now: the next step is watermarked
    w.process(logits);
    EXPECT_EQ(std::count(logits.begin(), logits.end(), minusInfinity), 600 - 256);
    // The logits rise with the index, so the 256 best of 600 are entries 344 to 599 and everything
    // below is masked.
    for (std::size_t i = 0; i < 344; ++i)
        EXPECT_EQ(logits[i], minusInfinity) << "only the 256 best remain";
}

TEST(Watermarking, PrimingKeepsTheLastTokensAndForgetsEarlierSeeds) {
    Watermarking w(std::make_shared<Passthrough>(), sampleMark, 0.3f);
    w.prime(std::vector<std::int32_t>{1, 2, 3, 4, 5, 6});
    // The draw records the seed of the context it followed, 3 4 5 6, and only then does the 9 move
    // into the context.
    w.didSample(9);
    EXPECT_EQ(w.seeds().size(), 1u);
    // Priming starts a new reply, so seeds from the previous one must not make its contexts count
    // as repeats.
    w.prime(std::vector<std::int32_t>{10, 11, 12, 13, 14});
    EXPECT_EQ(std::vector<std::int32_t>(w.context().begin(), w.context().end()),
              (std::vector<std::int32_t>{11, 12, 13, 14}));
    EXPECT_TRUE(w.seeds().empty());
}

TEST(Watermarking, StepMatchesTheTournamentAndRepeatsAreLeftPlain) {
    const float temperature = 0.7f;
    std::mt19937 rng(3);
    std::normal_distribution<float> normal(0.0f, 2.0f);
    std::vector<float> base(100); // fewer than 256 entries: all are candidates
    for (auto& v : base)
        v = normal(rng);
    const std::vector<std::int32_t> prompt = {40, 41, 42, 43};
    const std::uint32_t seed = arrays::seed(sampleMark, prompt);

    Watermarking w(std::make_shared<Passthrough>(), sampleMark, temperature);
    w.prime(prompt);
    auto logits = base;
    w.process(logits);
    std::vector<std::int32_t> ids(base.size());
    std::iota(ids.begin(), ids.end(), 0);
    // The expected values are built the long way: probabilities at the sampler's temperature
    // first, then the tournament over all 100 tokens.
    auto expected = softmax(base, temperature);
    arrays::tournament(sampleMark, expected, ids, seed);
    // Watermarking writes logits, not probabilities. They have to be scaled so that the sampler's
    // own division by the temperature gives the tournament's result.
    const auto drawn = softmax(logits, temperature); // what the sampler draws from
    for (std::size_t i = 0; i < base.size(); ++i)
        EXPECT_NEAR(drawn[i], expected[i], 1e-5) << i;

    // The same context again, after a token was drawn after it: plain
    // temperature-scaled probabilities.
    w.didSample(44);
    w.prime(prompt); // clears the seeds: marked again
    // From here the context moves through 41 42 43 40, 42 43 40 41 and 43 40 41 42, and the fourth
    // draw brings it back to 40 41 42 43, whose seed is already recorded.
    w.didSample(40);
    w.didSample(41);
    w.didSample(42);
    w.didSample(43); // context 40 41 42 43 was used by the draw of 40
    logits = base;
    w.process(logits);
    const auto plain = softmax(base, temperature);
    const auto again = softmax(logits, temperature);
    for (std::size_t i = 0; i < base.size(); ++i)
        EXPECT_NEAR(again[i], plain[i], 1e-5) << i;
}

TEST(Watermarking, ExtremeLogitsAndZeroTemperatureGiveNoNaN) {
    struct Case {
        const char* name;
        float temperature;
        std::vector<float> logits;
    };
    // Neighbours differ by 1e30, so every probability but the largest underflows to zero. Dividing
    // by the tiny temperature as well would go beyond the range of a float.
    std::vector<float> spread(300);
    for (std::size_t i = 0; i < spread.size(); ++i)
        spread[i] = static_cast<float>(i) * 1e30f; // differences far beyond exp's range
    std::vector<float> withNaN(300, 0.0f);
    withNaN[5] = std::numeric_limits<float>::quiet_NaN();
    withNaN[7] = 3.0f;
    std::vector<float> mostlyMasked(300, minusInfinity);
    mostlyMasked[17] = 1.0f;
    const std::vector<Case> cases = {
        {"temperature zero", 0.0f, spread},       {"huge spread", 0.3f, spread},
        {"tiny temperature", 1e-30f, spread},     {"NaN logit", 0.3f, withNaN},
        {"one finite logit", 0.3f, mostlyMasked},
    };
    for (const auto& c : cases) {
        Watermarking w(std::make_shared<Passthrough>(), sampleMark, c.temperature);
        w.prime(std::vector<std::int32_t>{1, 2, 3, 4});
        auto logits = c.logits;
        w.process(logits);
        std::size_t finite = 0;
        for (float v : logits) {
            EXPECT_FALSE(std::isnan(v)) << c.name;
            EXPECT_FALSE(v == std::numeric_limits<float>::infinity()) << c.name;
            // The comparison is false for NaN and for minus infinity, so only entries that can
            // still be drawn are counted.
            finite += v > minusInfinity;
        }
        // At least one entry has to survive, or the sampler would have nothing to draw from.
        EXPECT_GE(finite, 1u) << c.name;
        kr::neural::TemperatureSampler sampler(c.temperature, 1);
        const auto token = sampler.sample(logits);
        EXPECT_GT(logits[static_cast<std::size_t>(token)], minusInfinity) << c.name;
        if (c.temperature == 0.0f) {
            // The zero-temperature case uses the rising logits, whose largest entry is the last of
            // 300.
            EXPECT_EQ(token, 299) << "greedy sampling keeps the largest logit";
        }
    }
}

// Generates with the runtime's token loop, as the engine does, and scores the
// drawn tokens.
class WatermarkedGeneration : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = new kr::test::ScratchFolder();
        ASSERT_TRUE(kr::test::writeTinyModel(folder_->path() / "model", "--seed 5 --tied 0"));
        // release() hands the model over to a raw static pointer, which TearDownTestSuite has to
        // delete.
        model_ = kr::neural::LanguageModel::load(folder_->path() / "model", {1}).release();
    }
    static void TearDownTestSuite() {
        delete model_;
        delete folder_;
    }

    // Returns the score of one reply. Both variants share the prompt, seed, temperature and
    // repetition penalty, so the watermark is the only difference between them.
    static TextWatermark::Score generateAndScore(bool watermarked, std::uint64_t seed) {
        auto cache = model_->newCache();
        std::shared_ptr<kr::neural::LogitProcessor> processor =
            std::make_shared<kr::neural::RepetitionPenaltyProcessor>(1.1f, 256);
        // The penalty becomes the inner processor. The temperature given here must be the
        // sampler's, since the watermark works on the probabilities that will be drawn from.
        if (watermarked)
            processor = std::make_shared<Watermarking>(processor, sampleMark, 0.3f);
        // Eight tokens are more than the context needs, so the watermark can act from the first
        // drawn token.
        std::vector<std::int32_t> prompt = {270, 100, 101, 102, 103, 104, 271, 10};
        kr::neural::TokenIteratorOptions options;
        options.maxTokens = 300;
        // The iterator gets a plain pointer to the processor, so the shared pointer has to stay in
        // scope until the loop is done.
        kr::neural::TokenIterator it(*model_, cache, prompt, processor.get(),
                                     kr::neural::TemperatureSampler(0.3f, seed), options);
        std::vector<std::int64_t> tokens;
        while (auto t = it.next())
            tokens.push_back(*t);
        // Only drawn tokens are scored; the prompt was not sampled and carries no mark.
        return sampleMark.score(tokens);
    }

    static inline kr::test::ScratchFolder* folder_ = nullptr;
    static inline kr::neural::LanguageModel* model_ = nullptr;
};

TEST_F(WatermarkedGeneration, WatermarkedTokensAreMarkedAndPlainOnesAreNot) {
    for (std::uint64_t seed : {1u, 2u, 3u}) {
        const auto marked = generateAndScore(true, seed);
        const auto plain = generateAndScore(false, seed);
        // Enough tokens must be counted for the verdict to mean something; a reply that ended
        // early would fail here.
        EXPECT_GT(marked.counted, 50) << "seed " << seed;
        EXPECT_TRUE(marked.isMarked()) << "seed " << seed << " z " << marked.z;
        EXPECT_FALSE(plain.isMarked()) << "seed " << seed << " z " << plain.z;
    }
}

TEST(Watermarking, LargeVocabulariesKeepExactlyTheBestCandidates) {
    constexpr std::size_t vocabulary = 151936;
    struct Case {
        const char* name;
        std::vector<float> logits;
    };
    std::mt19937 rng(21);
    std::normal_distribution<float> normal(0.0f, 3.0f);
    std::vector<float> random(vocabulary);
    for (auto& v : random)
        v = normal(rng);
    auto withNaN = random;
    for (std::size_t i = 0; i < vocabulary; i += 97)
        withNaN[i] = std::numeric_limits<float>::quiet_NaN();
    // Only a few entries that a strided sample misses are finite.
    std::vector<float> hidden(vocabulary, minusInfinity);
    // Values 0 to 49 appear six times each, at indices 1, 38, 75 and so on, while the rest stay at
    // minus infinity. Having 300 finite entries for 256 places also forces a tie at the cut.
    for (std::size_t i = 0; i < 300; ++i)
        hidden[i * 37 + 1] = static_cast<float>(i % 50);
    std::vector<float> ascending(vocabulary);
    for (std::size_t i = 0; i < vocabulary; ++i)
        ascending[i] = static_cast<float>(i) * 1e-3f;
    const std::vector<Case> cases = {{"random", random},
                                     {"NaN entries", withNaN},
                                     {"hidden from a sample", hidden},
                                     {"ascending", ascending}};
    for (const auto& c : cases) {
        // There is no inner processor here: Watermarking must also work alone.
        Watermarking w(nullptr, sampleMark, 1.0f);
        w.prime(std::vector<std::int32_t>{1, 2, 3, 4});
        auto logits = c.logits;
        w.process(logits);
        std::vector<float> ranked;
        // NaN counts as the worst value. Left in, it would break the ordering that std::sort
        // relies on.
        for (float v : c.logits)
            ranked.push_back(v == v ? v : minusInfinity);
        std::sort(ranked.begin(), ranked.end(), std::greater<float>());
        // The 256th best value. In the hidden case it is 7, shared by ranks 253 to 258, so only
        // four of those six fit. The checks leave open which ones: no kept entry may be below the
        // cut, and none above it may be dropped.
        const float cut = ranked[255];
        std::size_t kept = 0;
        for (std::size_t i = 0; i < vocabulary; ++i) {
            if (logits[i] > minusInfinity) {
                ++kept;
                EXPECT_GE(c.logits[i], cut) << c.name << " kept a worse entry";
            } else if (c.logits[i] > cut) {
                ADD_FAILURE() << c.name << " dropped entry " << i;
            }
        }
        // The upper bound catches an implementation that keeps every entry tied at the cut.
        EXPECT_LE(kept, 256u) << c.name;
        EXPECT_GT(kept, 0u) << c.name;
    }
}
