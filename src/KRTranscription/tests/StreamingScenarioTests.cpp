#include "KRTranscription/TranscriptAccumulator.h"
#include "StreamingTestSupport.h"
#include "ToneWords.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace kr::transcription;
using kr::test::ScriptedTranscriber;
namespace ToneWords = kr::test::ToneWords;
using Frames = StreamingTranscriber::Frames;

namespace {

constexpr Frames minute = 960000;

// Tone-burst speech padded with silence to the given length: phrases of 4 words,
// as many as fit.
ToneWords::Speech speechOf(Frames frames, double wordSeconds = 0.35, double gapSeconds = 0.1) {
    const double phrase = 4 * wordSeconds + 3 * gapSeconds + 0.4;
    const int words = static_cast<int>((frames / 16000.0 - 0.8) / phrase) * 4;
    auto speech = ToneWords::speak(words, wordSeconds, gapSeconds);
    speech.samples.resize(static_cast<size_t>(frames), 0.0f);
    return speech;
}

QStringList wordsOf(const QString& text) {
    return text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
}

QStringList expectedWords(const std::vector<ToneWords::Word>& words, size_t from = 0) {
    QStringList out;
    for (size_t i = from; i < words.size(); ++i)
        out << ToneWords::wordText(words[i].index);
    return out;
}

std::shared_ptr<ScriptedTranscriber> listeningRecognizer() {
    auto r = std::make_shared<ScriptedTranscriber>();
    r->setHearing(ToneWords::hearing(ToneWords::wordText));
    return r;
}

} // namespace

// A minute of speech in capture-sized chunks, then finish(): every word exactly
// once and in order, across all window overlaps, commits and provisional text.
TEST(StreamingScenario, MinuteOfSpeechBecomesExactlyItsWords) {
    for (const bool live : {true, false}) {
        SCOPED_TRACE(live ? "live recording" : "import");
        const auto speech = speechOf(minute);
        auto recognizer = listeningRecognizer();
        auto t =
            live ? std::make_unique<StreamingTranscriber>(recognizer, 5.0, 15, 30, 3, 4)
                 : std::make_unique<StreamingTranscriber>(recognizer, std::nullopt, 15, 30, 3, 4);
        TranscriptAccumulator transcript;
        double committedThrough = 0;
        kr::test::feed(*t, speech.samples, live, 1600,
                       [&](Frames, std::vector<TranscriptUpdate> updates) {
                           for (const auto& u : updates) {
                               EXPECT_GE(u.committedThrough, committedThrough);
                               committedThrough = std::max(committedThrough, u.committedThrough);
                               transcript.apply(u);
                           }
                       });
        // Committed text is final: what was committed before finish stays a prefix.
        const QStringList committedBefore = wordsOf(transcript.text(committedThrough));
        EXPECT_GT(committedBefore.size(), 60);

        const auto last = kr::waitForResult(t->finish());
        ASSERT_TRUE(last);
        transcript.apply(*last);
        const QStringList words = wordsOf(transcript.text());
        EXPECT_EQ(words, expectedWords(speech.words));
        EXPECT_EQ(words.mid(0, committedBefore.size()), committedBefore);
        EXPECT_GE(last->committedThrough, minute / 16000.0);

        // Spans are in time order and never overlap the committed point backwards.
        const auto& spans = transcript.spans();
        for (size_t i = 1; i < spans.size(); ++i)
            EXPECT_LE(spans[i - 1].startTime, spans[i].startTime) << i;
        // No window ever went to the recognizer longer than the refine window.
        for (const auto& call : recognizer->transcriptions())
            EXPECT_LE(call.sampleCount, 480000u);
    }
}

// A recognizer that always fails: refines are spaced 15, 30, 60 and 120 s apart, a
// live recording gives up audio beyond two windows, an import keeps all of it; once
// the recognizer works again, finish() reads what was kept.
TEST(StreamingScenario, FailingRecognizerBacksOffAndGivesUpOnlyWhenLive) {
    const Frames length = 4 * minute;
    // Slower speech keeps four minutes of words within the tones' range.
    const auto speech = speechOf(length, 0.6, 0.3);
    for (const bool live : {true, false}) {
        SCOPED_TRACE(live ? "live recording" : "import");
        auto recognizer = listeningRecognizer();
        recognizer->failTranscriptions(
            std::make_exception_ptr(TranscriptionError::transcriptionFailed("decoder")));
        auto t =
            live ? std::make_unique<StreamingTranscriber>(recognizer, 5.0, 15, 30, 3, 4)
                 : std::make_unique<StreamingTranscriber>(recognizer, std::nullopt, 15, 30, 3, 4);
        StreamingTranscriberTestAccess access{*t};

        struct Attempt {
            Frames at;
            int failures;
            bool failing;
            double committedEnd;
            Frames dropped;
        };
        std::vector<Attempt> attempts;
        kr::test::feed(*t, speech.samples, false, 1600,
                       [&](Frames received, std::vector<TranscriptUpdate> updates) {
                           EXPECT_TRUE(updates.empty());
                           if (recognizer->transcriptions().size() > attempts.size())
                               attempts.push_back({received, t->consecutiveFailures(),
                                                   t->isFailing(), access.committedEnd(),
                                                   access.droppedFrames()});
                       });
        ASSERT_EQ(attempts.size(), 4u);
        const Frames expectedAt[] = {240000, 720000, 1680000, 3600000};
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(attempts[i].at, expectedAt[i]) << i;
            EXPECT_EQ(attempts[i].failures, static_cast<int>(i) + 1) << i;
            EXPECT_EQ(attempts[i].failing, i >= 2) << i;
        }
        if (live) {
            // Up to 60 s unread is kept; beyond that only the newest 30 s remain.
            EXPECT_EQ(attempts[1].committedEnd, 0);
            EXPECT_EQ(attempts[2].committedEnd, (1680000.0 - 480000) / 16000);
            EXPECT_EQ(attempts[2].dropped, 71 * 16000);
            EXPECT_EQ(attempts[3].committedEnd, (3600000.0 - 480000) / 16000);
        } else {
            for (const Attempt& a : attempts) {
                EXPECT_EQ(a.committedEnd, 0);
                EXPECT_EQ(a.dropped, 0);
            }
        }

        recognizer->failTranscriptions(nullptr, 0);
        const auto last = kr::waitForResult(t->finish());
        ASSERT_TRUE(last);
        TranscriptAccumulator transcript;
        transcript.apply(*last);
        const QStringList words = wordsOf(transcript.text());
        if (live) {
            // The words from the overlap before the committed point (191 s) on,
            // each once and in order; the audio before is the accepted gap.
            size_t first = 0;
            while (first < speech.words.size() && speech.words[first].endFrame < 191 * 16000 + 1600)
                ++first;
            EXPECT_EQ(words, expectedWords(speech.words, first));
            EXPECT_GT(first, 150u); // the given-up audio held over 150 words
        } else {
            EXPECT_EQ(words, expectedWords(speech.words));
        }
    }
}
