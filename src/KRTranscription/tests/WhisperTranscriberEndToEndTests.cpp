#include "KRCore/Futures.h"
#include "KRCore/Sanitizers.h"
#include "KRNeural/WhisperRecognizer.h"
#include "KRTranscription/StreamingTranscriber.h"
#include "KRTranscription/TranscriptAccumulator.h"
#include "KRTranscription/WhisperTranscriber.h"
#include "StreamingTestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>

// Real speech through the streaming transcriber and the recognizer on a tiny
// random-weight model in the real folder layout: the words are noise, but the
// whole path (front end, encoder, decoder, decoding rules, adapter, windows
// and commits) runs, repeats exactly at temperature 0 and stays in bounds.

using namespace kr::transcription;

namespace {

const std::string sourceDir = KR_SOURCE_DIR;

long residentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return 0;
}

struct Outcome {
    QString text;
    std::optional<QString> language;
};

Outcome importThrough(const QString& model, const std::vector<float>& speech) {
    auto recognizer =
        std::make_shared<WhisperTranscriber>(QStringLiteral("asr"), QUrl::fromLocalFile(model));
    kr::waitForResult(recognizer->prepare());
    StreamingTranscriber t(recognizer, std::nullopt, 15, 30, 3, 4);
    TranscriptAccumulator transcript;
    kr::test::feed(t, speech, false, 1600, [&](std::int64_t, std::vector<TranscriptUpdate> u) {
        for (const auto& x : u)
            transcript.apply(x);
    });
    if (const auto last = kr::waitForResult(t.finish()))
        transcript.apply(*last);
    Outcome r{transcript.text(), kr::waitForResult(recognizer->detectedLanguage())};
    kr::waitForResult(recognizer->release());
    return r;
}

TEST(WhisperTranscriberEndToEnd, SpokenFileImportsDeterministically) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString wav = dir.filePath(QStringLiteral("speech.wav"));
    const QString model = dir.filePath(QStringLiteral("asr"));
    const std::string speak =
        "espeak-ng -w '" + wav.toStdString() + "' 'Good morning. The budget review starts at ten.'";
    ASSERT_EQ(std::system(speak.c_str()), 0) << "espeak-ng is needed for this test";
    const std::string make = "/usr/bin/python3 '" + sourceDir +
                             "/tools/make_tiny_whisper.py' --out '" + model.toStdString() +
                             "' --tokenizer '" KR_FIXTURES_DIR
                             "/tokenizers/whisper/hf-whisper-tiny' --d 64 --target-positions 64";
    ASSERT_EQ(std::system(make.c_str()), 0);
    const auto speech = kr::neural::readWav16k(wav.toStdString());
    ASSERT_GT(speech.size(), 16000u);

    const long before = residentKiB();
    const Outcome first = importThrough(model, speech);
    const long afterFirst = residentKiB();
    const Outcome second = importThrough(model, speech);
    EXPECT_EQ(first.text, second.text);
    EXPECT_EQ(first.language, second.language);
    ASSERT_TRUE(first.language);
    EXPECT_FALSE(first.language->isEmpty());
    // The tiny model's weights are ~15 MB; activations of a 30 s window are a
    // few tens of MB. Nothing may pile up across runs. The address sanitizer
    // holds freed memory back, so its builds get more room.
#if KR_ADDRESS_SANITIZER
    constexpr long slack = 4;
#else
    constexpr long slack = 1;
#endif
    EXPECT_LT(afterFirst - before, slack * 256 * 1024);
    EXPECT_LT(residentKiB() - afterFirst, slack * 64 * 1024);

    // The recognizer reads the file itself, too.
    WhisperTranscriber direct(QStringLiteral("asr"), QUrl::fromLocalFile(model));
    EXPECT_NO_THROW(kr::waitForResult(direct.transcribe(QUrl::fromLocalFile(wav), {})));
}

} // namespace
