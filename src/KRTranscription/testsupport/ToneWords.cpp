#include "ToneWords.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace kr::test::ToneWords {

using kr::transcription::TranscriptSpan;

std::vector<float> render(const std::vector<Word>& words, std::int64_t totalFrames,
                          float amplitude) {
    std::vector<float> out(static_cast<size_t>(totalFrames), 0.0f);
    for (const Word& w : words) {
        // Above this the tones alias and no longer tell the words apart.
        if (w.index < 0 || w.index > maxIndex)
            throw std::out_of_range("ToneWords: word index beyond the tones' range");
        const double hz = baseHz + stepHz * w.index;
        for (std::int64_t f = w.startFrame; f < std::min(w.endFrame, totalFrames); ++f) {
            const double t = static_cast<double>(f - w.startFrame) / sampleRate;
            // A phase offset keeps the burst free of exact zeros.
            float v = amplitude * static_cast<float>(std::sin(2 * std::numbers::pi * hz * t + 0.7));
            if (v == 0.0f)
                v = 1e-4f;
            out[static_cast<size_t>(f)] = v;
        }
    }
    return out;
}

Speech speak(int wordCount, double wordSeconds, double gapSeconds, int wordsPerPhrase,
             double phrasePauseSeconds, double leadSeconds) {
    Speech speech;
    double t = leadSeconds;
    for (int i = 0; i < wordCount; ++i) {
        const auto start = static_cast<std::int64_t>(t * sampleRate);
        const auto end = static_cast<std::int64_t>((t + wordSeconds) * sampleRate);
        speech.words.push_back(Word{i, start, end});
        t += wordSeconds + ((i + 1) % wordsPerPhrase == 0 ? phrasePauseSeconds : gapSeconds);
    }
    const auto total = static_cast<std::int64_t>(std::ceil(t * sampleRate));
    speech.samples = render(speech.words, total);
    return speech;
}

QString wordText(int index) {
    return QStringLiteral("w%1").arg(index);
}

ScriptedTranscriber::Hearing hearing(std::function<QString(int)> text, double phraseGapSeconds,
                                     double minimumSeconds) {
    return [text = std::move(text), phraseGapSeconds,
            minimumSeconds](const std::vector<float>& samples) {
        struct Burst {
            size_t start, end; // [start, end)
            int index;
        };
        std::vector<Burst> bursts;
        const size_t n = samples.size();
        size_t i = 0;
        while (i < n) {
            if (samples[i] == 0.0f) {
                ++i;
                continue;
            }
            const size_t start = i;
            size_t last = i;
            // Bursts hold no exact zeros, so any zero ends one.
            while (i < n && samples[i] != 0.0f)
                last = i++;
            const size_t end = last + 1;
            const double seconds = static_cast<double>(end - start) / sampleRate;
            if (seconds < minimumSeconds)
                continue;
            int changes = 0;
            for (size_t k = start + 1; k < end; ++k)
                if ((samples[k] > 0) != (samples[k - 1] > 0))
                    ++changes;
            const double hz = changes / (2.0 * seconds);
            const int index = static_cast<int>(std::lround((hz - baseHz) / stepHz));
            bursts.push_back(Burst{start, end, index});
        }

        ScriptedReading reading;
        reading.language = QStringLiteral("en");
        size_t b = 0;
        while (b < bursts.size()) {
            size_t e = b + 1;
            while (e < bursts.size() &&
                   static_cast<double>(bursts[e].start - bursts[e - 1].end) / sampleRate <
                       phraseGapSeconds)
                ++e;
            QStringList words;
            for (size_t k = b; k < e; ++k)
                words << text(bursts[k].index);
            reading.spans.push_back(TranscriptSpan(
                words.join(QLatin1Char(' ')), static_cast<double>(bursts[b].start) / sampleRate,
                static_cast<double>(bursts[e - 1].end) / sampleRate));
            b = e;
        }
        return reading;
    };
}

} // namespace kr::test::ToneWords
