/*
 * Runs WhisperTranscriber on a fake pipeline whose loads, answers and failures come from a Script,
 * and runs its decoding options through a decoding loop fed with scripted tokens. The factory from
 * factoryOf() counts a load, waits at a gate and then throws or builds a FakePipeline, which takes
 * one queued answer per transcription. Loads run off the test thread, so the Script's mutex and
 * condition variable let a test act while a load is held. The factory and the pipeline keep a
 * reference to the Script, so it has to be declared before the transcriber and outlive it.
 */
#include "KRCore/Cancellation.h"
#include "KRCore/Futures.h"
#include "KRTranscription/WhisperTranscriber.h"
#include "WhisperScript.h"

#include <atomic>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>

// The recognizer adapter over a scripted pipeline: the shared load, release
// during a load, the fixed options, language capture and span extraction.

using namespace kr::transcription;
namespace neural = kr::neural;

namespace {

// State shared by a test, the factory and the pipelines it builds. A test sets it up, runs the
// transcriber and reads the counters afterwards.
struct Script {
    std::mutex mutex;
    std::condition_variable changed;
    // Open by default, so a load runs straight through; a test that needs a load in progress
    // closes it before calling prepare() or transcribe().
    bool gateOpen = true;
    int loads = 0;
    // Atomic because the FakePipeline destructor changes it without taking the mutex.
    std::atomic<int> alive{0};
    std::optional<std::string> loadError;
    std::vector<RecognizerConfiguration> configs;
    int tokenContext = 224;
    std::vector<neural::WhisperDecodingOptions> options;
    std::vector<std::vector<RecognitionResult>> answers; // one per transcription, in order
    bool failTranscription = false;

    void open() {
        std::lock_guard lock(mutex);
        gateOpen = true;
        // Factories waiting for the gate and waitForLoads() share this condition variable, so
        // waking a single waiter could pick the wrong one.
        changed.notify_all();
    }
};

// Counts itself in alive from construction to destruction, which is how the tests see whether the
// transcriber still holds a model. Both transcribe overloads ignore the audio and pass only the
// options and the stop token to answer().
class FakePipeline : public RecognizerPipeline {
public:
    explicit FakePipeline(Script& s) : s_(s) { ++s_.alive; }
    ~FakePipeline() override { --s_.alive; }
    int maxTokenContext() const override { return s_.tokenContext; }
    std::vector<RecognitionResult> transcribe(const std::vector<float>&,
                                              const neural::WhisperDecodingOptions& o,
                                              std::stop_token stop) override {
        return answer(o, stop);
    }
    std::vector<RecognitionResult> transcribe(const QString&,
                                              const neural::WhisperDecodingOptions& o,
                                              std::stop_token stop) override {
        return answer(o, stop);
    }

private:
    std::vector<RecognitionResult> answer(const neural::WhisperDecodingOptions& o,
                                          const std::stop_token& stop) {
        // Comes before the recording, so a cancelled request adds no options entry and uses up no
        // answer.
        kr::throwIfCancelled(stop);
        std::lock_guard lock(s_.mutex);
        s_.options.push_back(o);
        if (s_.failTranscription)
            throw std::runtime_error("decoder exploded");
        // Tests that look only at loads or options need not queue anything: an empty script yields
        // no results instead of an error.
        if (s_.answers.empty())
            return {};
        auto a = s_.answers.front();
        s_.answers.erase(s_.answers.begin());
        return a;
    }
    Script& s_;
};

// Returns a factory that holds the Script by reference. A load that ends in loadError has already
// been counted, so loads is the number of attempts, not of successes.
RecognizerFactory factoryOf(Script& s) {
    return [&s](const RecognizerConfiguration& c) -> std::unique_ptr<RecognizerPipeline> {
        std::unique_lock lock(s.mutex);
        s.configs.push_back(c);
        ++s.loads;
        // Announced before the wait at the gate, so waitForLoads() can return while this load is
        // still held. The wait gives up the mutex, which lets open() take it.
        s.changed.notify_all();
        s.changed.wait(lock, [&] { return s.gateOpen; });
        if (s.loadError)
            throw std::runtime_error(*s.loadError);
        return std::make_unique<FakePipeline>(s);
    };
}

// Blocks until n loads have started since the Script was made, finished or not. It gives up after
// ten seconds without reporting, so a load that never came has to show in the caller's later
// expectations.
void waitForLoads(Script& s, int n) {
    std::unique_lock lock(s.mutex);
    s.changed.wait_for(lock, std::chrono::seconds(10), [&] { return s.loads >= n; });
}

RecognitionResult result(QString language, std::vector<RecognizedSegment> segments) {
    return {std::move(language), std::move(segments)};
}

// Waits for the result on the calling thread, so a failed transcription is thrown here and the
// caller can catch it. The fake pipeline never looks at the samples.
std::vector<TranscriptSpan> transcribeOnce(WhisperTranscriber& t) {
    return kr::waitForResult(t.transcribe(std::vector<float>(16000, 0.0f), {}));
}

TEST(WhisperTranscriber, OverlappingPreparesShareOneLoad) {
    Script s;
    // With the gate shut the first load cannot finish before the second prepare() is made, so the
    // two really overlap.
    s.gateOpen = false;
    WhisperTranscriber t("asr", QUrl::fromLocalFile("/models/asr"), factoryOf(s));
    auto a = t.prepare();
    auto b = t.prepare();
    s.open();
    kr::waitForResult(a);
    kr::waitForResult(b);
    EXPECT_EQ(s.loads, 1);
    EXPECT_EQ(s.alive, 1);
    kr::waitForResult(t.prepare()); // loaded: no second load
    EXPECT_EQ(s.loads, 1);
}

TEST(WhisperTranscriber, AFailedLoadReachesEveryWaiterAndLeavesNothing) {
    Script s;
    s.gateOpen = false;
    s.loadError = "config.json: \"d_model\" is missing";
    WhisperTranscriber t("asr", QUrl::fromLocalFile("/models/asr"), factoryOf(s));
    auto a = t.prepare();
    auto b = t.prepare();
    s.open();
    // Rounds 0 and 1 collect the same failed load through two futures. Round 2 starts a load of
    // its own, since the failure is not kept as an answer for later callers.
    for (int i = 0; i < 3; ++i) {
        try {
            if (i == 0)
                kr::waitForResult(a);
            else if (i == 1)
                kr::waitForResult(b);
            else // a transcription's own load fails the same way
                transcribeOnce(t);
            ADD_FAILURE() << "no error";
        } catch (const TranscriptionError& e) {
            EXPECT_EQ(e.kind(), TranscriptionError::Kind::modelLoadFailed);
            EXPECT_TRUE(e.description().contains(QStringLiteral("d_model")));
        }
    }
    EXPECT_EQ(s.alive, 0);
    s.loadError.reset();
    kr::waitForResult(t.prepare()); // tries again
    // One load shared by a and b, one by the transcription and one by the last prepare(): 1 + 1 +
    // 1 = 3.
    EXPECT_EQ(s.loads, 3);
    EXPECT_EQ(s.alive, 1);
}

// Release after the recording while its model is still loading: the load
// finishes and its waiters return, but the model does not stay resident.
TEST(WhisperTranscriber, ReleaseDuringALoadLeavesNoModelResident) {
    Script s;
    s.gateOpen = false;
    WhisperTranscriber t("asr", std::nullopt, factoryOf(s));
    // A transcription waiting for the load when the release comes has no model.
    auto transcribing = t.transcribe(std::vector<float>(100, 0.0f), {});
    waitForLoads(s, 1); // its own prepare() started the load
    // release() has to finish while the load is still held: the gate opens only on the next line,
    // so a release that waited for the load would hang here.
    kr::waitForResult(t.release());
    s.open();
    try {
        kr::waitForResult(transcribing);
        ADD_FAILURE() << "transcribed without a model";
    } catch (const TranscriptionError& e) {
        EXPECT_EQ(e.kind(), TranscriptionError::Kind::modelNotLoaded);
    }
    EXPECT_EQ(s.alive, 0);

    s.gateOpen = false;
    auto preparing = t.prepare();
    waitForLoads(s, 2);
    kr::waitForResult(t.release());
    s.open();
    // The waiter gets no error although the model is dropped; only alive shows that the release
    // took effect.
    kr::waitForResult(preparing);
    EXPECT_EQ(s.alive, 0);

    // A prepare() after the release asks for the model again: that load keeps it.
    s.gateOpen = false;
    auto again = t.prepare();
    waitForLoads(s, 3);
    kr::waitForResult(t.release());
    // Joins the load already held at the gate instead of starting a fourth, and cancels the effect
    // of the release before it. Hence loads stays at 3 and one pipeline survives.
    auto wanted = t.prepare();
    s.open();
    kr::waitForResult(again);
    kr::waitForResult(wanted);
    EXPECT_EQ(s.loads, 3);
    EXPECT_EQ(s.alive, 1);
    transcribeOnce(t);
    // With no load in progress, the release has destroyed the pipeline by the time its future is
    // finished.
    kr::waitForResult(t.release());
    EXPECT_EQ(s.alive, 0);
}

TEST(WhisperTranscriber, ConfigurationNamesTheModelOrItsFolder) {
    // The null factory is never called, because only configuration() is read. When a folder is
    // given it replaces the name: exactly one of the two fields is set, and the folder is a plain
    // local path, not a URL.
    WhisperTranscriber named("asr", std::nullopt, nullptr);
    EXPECT_EQ(named.configuration().modelName, QStringLiteral("asr"));
    EXPECT_FALSE(named.configuration().modelFolder);
    WhisperTranscriber inFolder("asr", QUrl::fromLocalFile("/app/Models/asr"), nullptr);
    EXPECT_FALSE(inFolder.configuration().modelName);
    EXPECT_EQ(inFolder.configuration().modelFolder, QStringLiteral("/app/Models/asr"));
}

TEST(WhisperTranscriber, BothTranscriptionsUseOneSetOfOptionsSizedToTheModel) {
    Script s;
    // Differs from the Script's default of 224, so options with a fixed length instead of the
    // pipeline's own limit would fail the comparison.
    s.tokenContext = 100;
    WhisperTranscriber t("asr", std::nullopt, factoryOf(s));
    transcribeOnce(t);
    kr::waitForResult(t.transcribe(QUrl::fromLocalFile("/tmp/x.wav"), {}));
    ASSERT_EQ(s.options.size(), 2u);
    for (const auto& o : s.options)
        EXPECT_EQ(o, WhisperTranscriber::decodingOptions(100));
    EXPECT_EQ(s.options[0].sampleLength, 100);
}

// What the fixed options do, run through the runtime's decoding loop with a
// scripted model: each case is a row (or a few) of the option table.
TEST(WhisperTranscriber, TheFixedOptionsFallBackAndSkipAsTheTableSays) {
    using namespace kr::test::whisper;
    const auto good = cat({{ts(0)}, words(" Hallo"), {ts(1.0)}});
    // One opening timestamp, the same word token 40 times and a closing timestamp: text this
    // repetitive compresses far beyond the ratio limit.
    std::vector<TokenId> loop = {ts(0)};
    for (int i = 0; i < 40; ++i)
        loop.push_back(words(" the")[0]);
    loop.push_back(ts(3.0));
    const struct {
        const char* name;
        Plan first;   // attempt 0
        Plan later;   // every further attempt
        int attempts; // on the one window, each 0.2 warmer than the one before
        bool segments;
    } cases[] = {
        {"greedy and confident: one attempt", {good}, {good}, 1, true},
        {"text that loops falls back (compression ratio 2.4)", {loop}, {good}, 2, true},
        {"an unsure text falls back (log-probability -1.0)", {good, -30, 300}, {good}, 2, true},
        {"an unsure first token falls back (first token -1.5)",
         {good, -30, 0, 40},
         {good},
         2,
         true},
        {"five fallbacks at most", {good, -30, 300}, {good, -30, 300}, 6, true},
        {"unsure silence is skipped without fallback (no speech 0.6)",
         {good, 20, 300},
         {good},
         1,
         false},
    };
    for (const auto& c : cases) {
        ScriptedSource source;
        source.script = [&](std::int64_t, int attempt) { return attempt == 0 ? c.first : c.later; };
        const auto result = decode(source, 3.0, WhisperTranscriber::decodingOptions(224));
        // A fallback decodes the same window again, so the window count stays at 1 while the
        // attempts grow.
        EXPECT_EQ(source.windows.size(), 1u) << c.name;
        EXPECT_EQ(static_cast<int>(source.sampledPerAttempt.size()), c.attempts) << c.name;
        EXPECT_EQ(!result.segments.empty(), c.segments) << c.name;
        if (!result.segments.empty()) {
            // The segment carries the temperature of the attempt that was kept: 0.2 * (2 - 1) =
            // 0.2 after one fallback, 0.2 * (6 - 1) = 1.0 after all five.
            EXPECT_NEAR(result.segments[0].temperature, 0.2 * (c.attempts - 1), 1e-9) << c.name;
        }
    }

    // Warmer attempts sample among the five likeliest tokens only: with six
    // level competitors (ids 1000 to 1005) the last two never come out.
    ScriptedSource unsure;
    unsure.script = [&](std::int64_t, int) {
        return Plan{cat({{ts(0)}, words(" a b c d e f g h"), {ts(2.0)}}), -30, 300};
    };
    decode(unsure, 3.0, WhisperTranscriber::decodingOptions(224));
    // Starts at 1 because attempt 0 runs at temperature 0 and is not a warmer one. The scripted
    // token takes one of the five places, which leaves four for ids 1000 to 1003.
    for (std::size_t a = 1; a < unsure.sampledPerAttempt.size(); ++a)
        for (TokenId t : unsure.sampledPerAttempt[a])
            EXPECT_FALSE(t == 1004 || t == 1005) << "attempt " << a;

    // A window ends at the model's token context, whatever the model has to say.
    std::vector<TokenId> endless = {ts(0)};
    // The ids repeat only after 50 steps, so the 30 tokens that fit contain no loop that could
    // trigger a fallback, while 400 are far more than the limit.
    for (int i = 0; i < 400; ++i)
        endless.push_back(words(" x")[0] + (i % 50));
    ScriptedSource capped;
    capped.script = [&](std::int64_t, int) { return Plan{endless}; };
    const auto result = decode(capped, 3.0, WhisperTranscriber::decodingOptions(30));
    ASSERT_FALSE(result.segments.empty());
    EXPECT_EQ(result.segments[0].tokens.size(), 30u);
}

// Transcribing, not translating, in the language the model hears; the text
// keeps its timestamp tokens for spans() to strip, and a remainder of under a
// second after a full window is not read on its own.
TEST(WhisperTranscriber, TheFixedOptionsTranscribeTheDetectedLanguageWithTimestamps) {
    using namespace kr::test::whisper;
    ScriptedSource source;
    source.script = [](std::int64_t, int) {
        // The doubled 1.0 timestamp ends the first segment and starts the second, which gives the
        // two segments expected below. The last timestamp reaches the end of the 30 s window.
        return Plan{cat({{ts(0)}, words(" Hallo"), {ts(1.0), ts(1.0)}, words(" Welt."), {ts(30)}})};
    };
    const auto options = WhisperTranscriber::decodingOptions(224);
    // 30.5 s leaves 0.5 s after the first window, too little for a second one; the 31.5 s below
    // leave 1.5 s, which are read.
    const auto result = decode(source, 30.5, options);
    EXPECT_EQ(result.language, "de");
    EXPECT_EQ(source.prompt,
              (std::vector<TokenId>{specials().startOfTranscript, *specials().languageToken("de"),
                                    specials().transcribe}));
    ASSERT_EQ(result.segments.size(), 2u);
    EXPECT_EQ(result.segments[0].text, "<|0.00|> Hallo<|1.00|>");
    EXPECT_EQ(source.windows, (std::vector<std::int64_t>{0}));

    ScriptedSource longer;
    longer.script = source.script;
    decode(longer, 31.5, options);
    // Window starts count hundredths of a second: 30 s is 3000.
    EXPECT_EQ(longer.windows, (std::vector<std::int64_t>{0, 3000}));
}

TEST(WhisperTranscriber, SpansWithoutSpecialTokensU0000OrLoops) {
    const QString sentence = QStringLiteral("Guten Morgen, wie geht es?");
    // Rows whose text is empty after stripping expect no span at all, not an empty one. Repetition
    // is cut at two levels: seven "na" within a segment become three, and of five equal segments
    // the first stays at 0 to 1 while the other four merge into one span from 1 to 5.
    const struct {
        const char* name;
        std::vector<RecognitionResult> results;
        // The first row expects 2.4f widened to double, since the double literal 2.4 is a slightly
        // different number.
        std::vector<TranscriptSpan> expected;
    } cases[] = {
        {"prompt and timestamp tokens around a sentence",
         {result("de", {{QStringLiteral("<|startoftranscript|><|de|><|transcribe|><|0.00|> ") +
                             sentence + QStringLiteral(" <|2.40|>"),
                         0.0f, 2.4f}})},
         {{sentence, 0.0, static_cast<double>(2.4f)}}},
        {"only timestamps and spaces", {result("", {{"<|0.00|>  <|1.00|> ", 0, 1}})}, {}},
        {"an unclosed marker is text", {result("", {{"a <|b c", 0, 1}})}, {{"a <|b c", 0, 1}}},
        {"a bar inside is no token",
         {result("", {{"x <|a|b|> y", 0, 1}})},
         {{"x <|a|b|> y", 0, 1}}},
        {"segments of all results in order",
         {result("", {{"<|0.00|> one<|1.00|>", 0, 1}, {" two", 1, 2}}),
          result("", {{"three", 2, 3}})},
         {{"one", 0, 1}, {"two", 1, 2}, {"three", 2, 3}}},
        {"a loop inside a segment",
         {result("", {{"na na na na na na na", 0, 2}})},
         {{"na na na", 0, 2}}},
        {"U+0000 inside and around the text",
         {result("", {{QString(QChar(0)) + QStringLiteral("<|0.00|> Gu") + QChar(0) +
                           QStringLiteral("ten Tag.") + QChar(0) + QChar(0) +
                           QStringLiteral("<|1.00|>"),
                       0, 1}})},
         {{QStringLiteral("Guten Tag."), 0, 1}}},
        {"a segment of U+0000 and spaces",
         {result("", {{QString(QChar(0)) + QStringLiteral(" ") + QChar(0), 0, 1}, {"next", 1, 2}})},
         {{"next", 1, 2}}},
        {"a run of equal segments",
         {result("", {{"Hi.", 0, 1}, {"Hi.", 1, 2}, {"Hi.", 2, 3}, {"Hi.", 3, 4}, {"Hi.", 4, 5}})},
         {{"Hi.", 0, 1}, {"Hi.", 1, 5}}},
    };
    for (const auto& c : cases) {
        Script s;
        // All results of a case form the answer to a single transcription, so their segments must
        // come out as one list. A fresh Script and transcriber keep the cases apart.
        s.answers.push_back(c.results);
        WhisperTranscriber t("asr", std::nullopt, factoryOf(s));
        EXPECT_EQ(transcribeOnce(t), c.expected) << c.name;
    }
}

TEST(WhisperTranscriber, RemembersTheFirstReportedLanguage) {
    Script s;
    // The first transcription reports an empty language, then "de", then "fr": the empty one is
    // skipped and "fr" comes too late. The second reports only an empty one, which must not erase
    // "de".
    s.answers = {{result("", {}), result("de", {}), result("fr", {})}, {result("", {})}};
    WhisperTranscriber t("asr", std::nullopt, factoryOf(s));
    EXPECT_FALSE(kr::waitForResult(t.detectedLanguage()));
    transcribeOnce(t);
    EXPECT_EQ(kr::waitForResult(t.detectedLanguage()), QStringLiteral("de"));
    transcribeOnce(t);
    EXPECT_EQ(kr::waitForResult(t.detectedLanguage()), QStringLiteral("de"));
    kr::waitForResult(t.release()); // kept across a release
    EXPECT_EQ(kr::waitForResult(t.detectedLanguage()), QStringLiteral("de"));
}

TEST(WhisperTranscriber, RecognizerFailuresAndCancellation) {
    Script s;
    s.answers = {{result("en", {})}};
    WhisperTranscriber t("asr", std::nullopt, factoryOf(s));
    transcribeOnce(t);
    // Set after one good transcription, so a model is loaded and a language known when the decoder
    // fails; the checks below show that both survive.
    s.failTranscription = true;
    try {
        transcribeOnce(t);
        ADD_FAILURE();
    } catch (const TranscriptionError& e) {
        EXPECT_EQ(e.kind(), TranscriptionError::Kind::transcriptionFailed);
        EXPECT_TRUE(e.description().contains(QStringLiteral("exploded")));
    }
    EXPECT_EQ(kr::waitForResult(t.detectedLanguage()), QStringLiteral("en"));
    EXPECT_EQ(s.loads, 1); // still loaded

    std::stop_source stop;
    stop.request_stop();
    // failTranscription is still set, yet the request ends as a CancellationError: cancellation
    // comes before the decoder failure and is not wrapped in a TranscriptionError.
    EXPECT_THROW(kr::waitForResult(t.transcribe(std::vector<float>(10, 0.0f), stop.get_token())),
                 kr::CancellationError);
}

TEST(WhisperTranscriber, AMissingModelFolderFailsToLoadWithItsPath) {
    // No factory is passed, so this goes through the transcriber's own default loading instead of
    // the fake.
    WhisperTranscriber t("asr", QUrl::fromLocalFile("/nonexistent/Models/asr"));
    try {
        kr::waitForResult(t.prepare());
        ADD_FAILURE();
    } catch (const TranscriptionError& e) {
        EXPECT_EQ(e.kind(), TranscriptionError::Kind::modelLoadFailed);
        EXPECT_TRUE(e.description().contains(QStringLiteral("/nonexistent/Models/asr")))
            << e.description().toStdString();
    }
    // A name without a folder is accepted by the constructor; the failure comes only when the
    // model is to be loaded.
    WhisperTranscriber unnamed("asr", std::nullopt);
    EXPECT_THROW(kr::waitForResult(unnamed.prepare()), TranscriptionError);
}

} // namespace
