// Worst-case time of aligning a 30 s Chinese reading (single-character units)
// against the 7 s of committed text before it.
#include "KRTranscription/TranscriptJoin.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>

using namespace kr::transcription;

namespace {
// Chinese speech runs at about 5 to 6 characters a second.
std::vector<TranscriptSpan> chineseSpans(double from, double seconds, std::mt19937& rng,
                                         bool traditional) {
    std::uniform_int_distribution<int> pick(0, 2000);
    std::vector<TranscriptSpan> spans;
    for (double t = from; t < from + seconds; t += 2) {
        QString text;
        for (int i = 0; i < 12; ++i) {
            const int c = pick(rng);
            // Mix in Traditional forms, which the keys fold to Simplified.
            text += QChar(traditional && i % 3 == 0 ? 0x6703 : 0x4E00 + c);
        }
        text += QStringLiteral("\uFF0C");
        spans.emplace_back(text, t, t + 2);
    }
    return spans;
}

double millisecondsOf(auto&& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}
} // namespace

int main() {
    std::mt19937 rng(7);
    const auto tailSpans = chineseSpans(0, 7, rng, true);
    const auto unrelated = chineseSpans(4, 30, rng, false);
    // A reading that repeats the committed tail first, then goes on.
    std::vector<TranscriptSpan> continuing = tailSpans;
    for (auto& s : chineseSpans(7, 23, rng, false))
        continuing.push_back(s);

    const auto tail = TranscriptJoin::units(tailSpans);
    double worst = 0;
    const std::vector<TranscriptSpan>* readings[] = {&unrelated, &continuing};
    for (const auto* reading : readings) {
        const auto read = TranscriptJoin::units(*reading);
        for (int run = 0; run < 20; ++run) {
            for (bool sameLanguage : {true, false}) {
                worst = std::max(worst, millisecondsOf([&] {
                                     volatile int k =
                                         TranscriptJoin::cutIndex(read, tail, 7, 34, sameLanguage);
                                     (void)k;
                                 }));
            }
        }
    }
    std::printf("cut_index_worst_ms: %.3f ms\n", worst);
    return 0;
}
