/*
 * Checks token generation from the sampler up to the whole loop, and the scratch memory a model
 * leaves behind. Samplers, the repetition penalty and the processor chain are tested on
 * handwritten logits, where the expected numbers can be worked out by hand. The iterator runs on a
 * tiny generated model shared by its tests, each with fresh caches, and is compared with a greedy
 * loop that uses the model alone. The cache offset shows in several tests how many tokens were
 * really fed.
 */
#include "KRNeural/Error.h"
#include "KRNeural/Generation.h"
#include "KRNeural/LanguageModel.h"
#include "KRNeural/ScratchPool.h"
#include "NeuralTestSupport.h"

#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <set>

namespace kr::neural {
namespace {

constexpr float minusInfinity = -INFINITY;

TEST(TemperatureSampler, SeededDrawsRepeat) {
    const std::vector<float> logits{0.1f, 0.5f, 0.2f, 0.4f, 0.3f};
    TemperatureSampler a(1.0f, 99), b(1.0f, 99);
    std::vector<std::int32_t> first, second;
    for (int i = 0; i < 50; ++i) {
        first.push_back(a.sample(logits));
        second.push_back(b.sample(logits));
    }
    EXPECT_EQ(first, second);
    // Without this, a sampler stuck on one token would also pass the comparison above.
    EXPECT_GT(std::set<std::int32_t>(first.begin(), first.end()).size(), 1u);
}

// The seed is fixed, so the counts repeat from run to run.
TEST(TemperatureSampler, FollowsTheTemperedDistributionAndNeverDrawsMinusInfinity) {
    // At temperature 0.5, logits 0 and ln(3)/2 give odds 1 : 3.
    const std::vector<float> logits{minusInfinity, 0.0f, std::log(3.0f) / 2, minusInfinity, NAN};
    TemperatureSampler sampler(0.5f, 7);
    std::map<std::int32_t, int> counts;
    const int draws = 20000;
    for (int i = 0; i < draws; ++i)
        ++counts[sampler.sample(logits)];
    // Only ids 1 and 2 may turn up; the NaN at id 4 has to be left out like the two minus
    // infinities.
    EXPECT_EQ(counts.size(), 2u);
    // The standard deviation of the share over 20000 draws is about 0.003, so 0.02 leaves ample
    // room while still catching a temperature that is not applied.
    EXPECT_NEAR(counts[2] / static_cast<double>(draws), 0.75, 0.02);
}

TEST(TemperatureSampler, ZeroTemperatureTakesTheLargestAndAllMinusInfinityFails) {
    TemperatureSampler greedy(0.0f);
    EXPECT_EQ(greedy.sample(std::vector<float>{minusInfinity, -3.0f, 2.0f, 1.0f}), 2);
    // With no finite logit there is nothing to choose, and an error is expected instead of an
    // arbitrary id.
    EXPECT_THROW(greedy.sample(std::vector<float>{minusInfinity, minusInfinity}), NeuralError);
    EXPECT_THROW(TemperatureSampler(-1.0f), NeuralError);
}

TEST(RepetitionPenalty, PenalisesEachTokenOfTheWindowOnce) {
    RepetitionPenaltyProcessor p(2.0f, 3);
    const std::vector<std::int32_t> prompt{1, 2, 3, 2};
    // The window holds three tokens, so the 1 at the front of the prompt has already dropped out.
    p.prime(prompt); // window: 2, 3, 2
    std::vector<float> logits{4.0f, 4.0f, 4.0f, -4.0f, 4.0f};
    p.process(logits);
    // Token 2 is in the window twice but is halved once, 4 to 2. Token 3 has a negative logit and
    // is multiplied instead, -4 to -8, since dividing it would make the token more likely.
    EXPECT_EQ(logits, (std::vector<float>{4.0f, 4.0f, 2.0f, -8.0f, 4.0f}));
    p.didSample(4); // window: 3, 2, 4
    p.didSample(4); // window: 2, 4, 4
    EXPECT_EQ(std::vector<std::int32_t>(p.window().begin(), p.window().end()),
              (std::vector<std::int32_t>{2, 4, 4}));
    std::vector<float> next{1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    p.process(next);
    // Token 3 has left the window and keeps its 1.0, while 2 and 4 are halved.
    EXPECT_EQ(next, (std::vector<float>{1.0f, 1.0f, 0.5f, 1.0f, 0.5f}));
}

// Writes each call into a log that several recorders can share, which shows the order between
// them. The log is borrowed and must outlive the recorder.
struct Recorder : LogitProcessor {
    std::vector<std::string>* log;
    std::string name;
    Recorder(std::vector<std::string>* l, std::string n) : log(l), name(std::move(n)) {}
    void prime(std::span<const std::int32_t> tokens) override {
        log->push_back(name + ".prime" + std::to_string(tokens.size()));
    }
    void process(std::span<float> logits) override {
        log->push_back(name + ".process");
        // A visible change to the logits, so a test can tell that each processor works on the
        // result of the one before.
        logits[0] += 1.0f;
    }
    void didSample(std::int32_t token) override {
        log->push_back(name + ".sampled" + std::to_string(token));
    }
};

TEST(LogitProcessorChain, RunsProcessorsInOrder) {
    std::vector<std::string> log;
    LogitProcessorChain chain;
    chain.add(std::make_shared<Recorder>(&log, "a"));
    // A null processor is expected to be skipped, so the log below names only a and b.
    chain.add(nullptr);
    chain.add(std::make_shared<Recorder>(&log, "b"));
    const std::vector<std::int32_t> prompt{1, 2};
    chain.prime(prompt);
    std::vector<float> logits{0.0f};
    chain.process(logits);
    chain.didSample(5);
    // Both recorders added 1 to the same logit.
    EXPECT_EQ(logits[0], 2.0f);
    EXPECT_EQ(log, (std::vector<std::string>{"a.prime2", "b.prime2", "a.process", "b.process",
                                             "a.sampled5", "b.sampled5"}));
}

// Loads one model for the whole suite and shares it between the tests. The state of a generation
// lives in the cache, so each run creates its own.
class TokenIteration : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new testing::TempDir();
        // The limit of 300 positions is what the 301-token input in a later test exceeds.
        folder_ = testing::makeTinyModel(*dir_, "--seed 5 --max-positions 300");
        // Ownership passes to the raw static pointer, and TearDownTestSuite() deletes it.
        model_ = LanguageModel::load(folder_, LoadOptions{2}).release();
    }
    static void TearDownTestSuite() {
        delete model_;
        delete dir_;
    }

    // Greedy continuation computed step by step with the model alone.
    std::vector<std::int32_t> greedy(const std::vector<std::int32_t>& prompt, int count) {
        // The reference for the iterator: feeds the prompt in one go, then takes the largest logit
        // and feeds that token back, without iterator, sampler or chunks.
        auto cache = model_->newCache();
        auto logits = model_->forward(prompt, cache, Logits::Last);
        std::vector<std::int32_t> out;
        for (int i = 0; i < count; ++i) {
            const auto best = static_cast<std::int32_t>(
                std::max_element(logits.begin(), logits.end()) - logits.begin());
            out.push_back(best);
            logits = model_->forward(std::span(&out.back(), 1), cache, Logits::Last);
        }
        return out;
    }

    // Runs until next() returns nothing, after which the stop reason can be checked.
    std::vector<std::int32_t> drain(TokenIterator& it) {
        std::vector<std::int32_t> out;
        while (auto t = it.next())
            out.push_back(*t);
        return out;
    }

    static testing::TempDir* dir_;
    static std::filesystem::path folder_;
    static LanguageModel* model_;
};

testing::TempDir* TokenIteration::dir_ = nullptr;
std::filesystem::path TokenIteration::folder_;
LanguageModel* TokenIteration::model_ = nullptr;

TEST_F(TokenIteration, EndOfSequenceIdsComeFromBothConfigFiles) {
    // <|im_end|> from config.json, <|endoftext|> added by generation_config.json.
    EXPECT_EQ(model_->config().eosTokenIds, (std::vector<std::int32_t>{270, 268}));
}

TEST_F(TokenIteration, PrefillStepSizeDoesNotChangeTheTokens) {
    const auto prompt = testing::randomTokens(40, 268, 9);
    const auto expected = greedy(prompt, 6);
    // The 40-token prompt is fed singly, in chunks that do not divide it evenly, with one token
    // left over, in exactly one chunk, and with a step larger than the prompt.
    for (int step : {1, 7, 39, 40, 512}) {
        auto cache = model_->newCache();
        TokenIterator it(*model_, cache, prompt, nullptr, TemperatureSampler(0.0f),
                         {step, 6, {}, {}});
        EXPECT_EQ(drain(it), expected) << "step " << step;
        EXPECT_EQ(it.stopReason(), TokenIterator::Stop::MaxTokens);
        // The last token drawn is never fed.
        EXPECT_EQ(cache.offset(), 40 + 5);
    }
}

TEST_F(TokenIteration, StopsAtAnyEndOfSequenceIdWithoutYieldingIt) {
    const auto prompt = testing::randomTokens(12, 268, 10);
    // The same prompt and seed repeat the same draws, so a run with end ids must match the free
    // run up to the point where it stops.
    auto run = [&](std::vector<std::int32_t> eos) {
        auto cache = model_->newCache();
        TokenIterator it(*model_, cache, prompt, nullptr, TemperatureSampler(100.0f, 3),
                         {512, 20, std::move(eos), {}});
        auto tokens = drain(it);
        return std::make_pair(tokens, it.stopReason());
    };
    const auto [free, freeStop] = run({});
    ASSERT_EQ(free.size(), 20u);
    EXPECT_EQ(freeStop, TokenIterator::Stop::MaxTokens);
    // The first token that did not occur before it becomes an end id (the
    // tiny model is so sure of itself that only a high temperature varies it).
    std::size_t k = 1;
    // An id seen earlier would stop the second run too soon. If the free run began 7, 7, 9, k
    // would be 2 and the stopped run would yield 7, 7.
    while (k < free.size() && std::find(free.begin(), free.begin() + static_cast<long>(k),
                                        free[k]) != free.begin() + static_cast<long>(k))
        ++k;
    ASSERT_LT(k, free.size());
    // The id that really occurs comes second, which shows that the whole list is checked and not
    // just its first entry.
    const auto [stopped, stop] = run({999, free[k]});
    EXPECT_EQ(stopped,
              std::vector<std::int32_t>(free.begin(), free.begin() + static_cast<long>(k)));
    EXPECT_EQ(stop, TokenIterator::Stop::EndOfSequence);
}

TEST_F(TokenIteration, HonoursTheTokenCapAndCancellation) {
    const auto prompt = testing::randomTokens(30, 268, 11);
    {
        auto cache = model_->newCache();
        TokenIterator it(*model_, cache, prompt, nullptr, TemperatureSampler(0.3f, 1),
                         {512, 0, {}, {}});
        EXPECT_FALSE(it.next());
        EXPECT_EQ(it.stopReason(), TokenIterator::Stop::MaxTokens);
        // With a cap of zero not even the prompt is fed.
        EXPECT_EQ(cache.offset(), 0);
    }
    {
        std::stop_source stop;
        auto cache = model_->newCache();
        TokenIterator it(*model_, cache, prompt, nullptr, TemperatureSampler(0.3f, 1),
                         {8, 50, {}, stop.get_token()});
        ASSERT_TRUE(it.next());
        ASSERT_TRUE(it.next());
        stop.request_stop();
        EXPECT_FALSE(it.next());
        EXPECT_EQ(it.stopReason(), TokenIterator::Stop::Cancelled);
        // The second call to next() fed the first token after the 30 of the prompt. The stop
        // request is noticed before the second token is fed, so the offset stays at 31.
        EXPECT_EQ(cache.offset(), 31);
    }
    {
        // Stopped before the prompt is fed: nothing reaches the cache.
        std::stop_source stop;
        stop.request_stop();
        auto cache = model_->newCache();
        TokenIterator it(*model_, cache, prompt, nullptr, TemperatureSampler(0.3f, 1),
                         {8, 50, {}, stop.get_token()});
        EXPECT_FALSE(it.next());
        EXPECT_EQ(it.stopReason(), TokenIterator::Stop::Cancelled);
        EXPECT_EQ(cache.offset(), 0);
    }
}

TEST_F(TokenIteration, ConsultsTheProcessorAtEveryStep) {
    std::vector<std::string> log;
    Recorder recorder(&log, "r");
    const auto prompt = testing::randomTokens(10, 268, 12);
    auto cache = model_->newCache();
    TokenIterator it(*model_, cache, prompt, &recorder, TemperatureSampler(0.0f), {4, 2, {}, {}});
    const auto tokens = drain(it);
    ASSERT_EQ(tokens.size(), 2u);
    // The prompt arrives in a single prime call although it is fed in chunks of 4. Processing
    // comes before each draw and the sampled token is reported after it, including the last one.
    EXPECT_EQ(log, (std::vector<std::string>{"r.prime10", "r.process",
                                             "r.sampled" + std::to_string(tokens[0]), "r.process",
                                             "r.sampled" + std::to_string(tokens[1])}));
}

TEST_F(TokenIteration, RejectsWhatItCannotRun) {
    auto cache = model_->newCache();
    EXPECT_THROW(TokenIterator(*model_, cache, {}, nullptr, TemperatureSampler(0.0f), {}),
                 NeuralError);
    // The valid 5 comes first, so feeding tokens before checking them all would show in the cache
    // offset at the end.
    const std::vector<std::int32_t> outside{5, 320};
    EXPECT_THROW(model_->forward(outside, cache), NeuralError);
    const auto tooLong = testing::randomTokens(301, 268, 13);
    EXPECT_THROW(model_->forward(tooLong, cache), NeuralError);
    // Rejected input must leave the cache as it was, so that it can still be used.
    EXPECT_EQ(cache.offset(), 0);
}

} // namespace
} // namespace kr::neural

namespace kr::neural {
namespace {

// The scratch pool is shared by the whole process, so the test sets the cap itself before it
// measures anything.
TEST(ModelMemory, ScratchIsRetainedWhileLoadedAndReleasedOnUnload) {
    testing::TempDir dir;
    const auto folder = testing::makeTinyModel(dir, "--seed 8");
    auto& scratch = ScratchPool::shared();
    scratch.setCap(256u << 20);
    auto model = LanguageModel::load(folder, LoadOptions{2});
    auto cache = model->newCache();
    model->forward(testing::randomTokens(20, 268, 1), cache);
    EXPECT_GT(scratch.retainedBytes(), 0u);
    // Lowering the cap has to release what is already held, and the next forward pass must still
    // work while retaining nothing.
    scratch.setCap(0);
    EXPECT_EQ(scratch.retainedBytes(), 0u);
    model->forward(testing::randomTokens(3, 268, 2), cache);
    EXPECT_EQ(scratch.retainedBytes(), 0u);
    scratch.setCap(256u << 20);
    model->forward(testing::randomTokens(3, 268, 3), cache);
    EXPECT_GT(scratch.retainedBytes(), 0u);
    // Unloading the model releases the scratch memory even though the cap would allow keeping it
    // and the cache still exists.
    model.reset();
    EXPECT_EQ(scratch.retainedBytes(), 0u);
}

} // namespace
} // namespace kr::neural
