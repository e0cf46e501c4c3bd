#include "KRTranscription/Futures.h"
#include "KRTranscription/StreamingTranscriber.h"
#include "KRTranscription/TranscriptAccumulator.h"
#include "KRTranscription/WhisperTranscriber.h"
#include "StreamingTestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>

// Real speech through the streaming transcriber and the recognizer on a tiny
// random-weight model in the real folder layout: the words are noise, but the
// whole path (front end, encoder, decoder, decoding rules, adapter, windows
// and commits) runs, repeats exactly at temperature 0 and stays in bounds.

using namespace kr::transcription;

namespace {

const std::string sourceDir = KR_SOURCE_DIR;

// 16-bit PCM WAV as 16 kHz mono floats (linear interpolation).
std::vector<float> readSpeech(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = f.readAll();
    if (bytes.size() < 44)
        return {};
    const qsizetype data = bytes.indexOf("data");
    if (data < 0)
        return {};
    std::uint32_t rate = 0;
    for (int i = 3; i >= 0; --i)
        rate = (rate << 8) | static_cast<unsigned char>(bytes.at(24 + i));
    const char* pcm = bytes.constData() + data + 8;
    const std::size_t n = static_cast<std::size_t>(bytes.size() - data - 8) / 2;
    std::vector<float> in(n);
    for (std::size_t i = 0; i < n; ++i) {
        std::int16_t v;
        std::memcpy(&v, pcm + 2 * i, 2);
        in[i] = v / 32768.0f;
    }
    const double step = rate / 16000.0;
    std::vector<float> out(static_cast<std::size_t>(static_cast<double>(n) / step));
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double pos = static_cast<double>(i) * step;
        const auto j = static_cast<std::size_t>(pos);
        const float b = j + 1 < n ? in[j + 1] : in[j];
        out[i] = in[j] + (b - in[j]) * static_cast<float>(pos - static_cast<double>(j));
    }
    return out;
}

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
    waitForResult(recognizer->prepare());
    StreamingTranscriber t(recognizer, std::nullopt, 15, 30, 3, 4);
    TranscriptAccumulator transcript;
    kr::test::feed(t, speech, false, 1600, [&](std::int64_t, std::vector<TranscriptUpdate> u) {
        for (const auto& x : u)
            transcript.apply(x);
    });
    if (const auto last = waitForResult(t.finish()))
        transcript.apply(*last);
    Outcome r{transcript.text(), waitForResult(recognizer->detectedLanguage())};
    waitForResult(recognizer->release());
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
    const auto speech = readSpeech(wav);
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
#if defined(__SANITIZE_ADDRESS__)
    constexpr long slack = 4;
#else
    constexpr long slack = 1;
#endif
    EXPECT_LT(afterFirst - before, slack * 256 * 1024);
    EXPECT_LT(residentKiB() - afterFirst, slack * 64 * 1024);

    // The recognizer reads the file itself, too.
    WhisperTranscriber direct(QStringLiteral("asr"), QUrl::fromLocalFile(model));
    EXPECT_NO_THROW(waitForResult(direct.transcribe(QUrl::fromLocalFile(wav), {})));
}

} // namespace
