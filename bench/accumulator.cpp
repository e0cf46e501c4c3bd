// Grouping a three-hour transcript into paragraphs, as the live view does after
// every update; also an hour and nine hours, to show the growth is linear.
#include "KRTranscription/TranscriptAccumulator.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

using namespace kr::transcription;

namespace {
TranscriptAccumulator transcriptOf(int spans) {
    TranscriptAccumulator acc;
    const QString sentences[] = {
        QStringLiteral("We should move the release to next week."),
        QStringLiteral("and then the numbers for the third quarter"),
        QStringLiteral("\u6211\u4eec\u4e0b\u5468\u518d\u8ba8\u8bba\u8fd9\u4e2a\u95ee\u9898\u3002"),
        QStringLiteral("right, so   "),
    };
    double t = 0;
    for (int i = 0; i < spans; ++i) {
        const double pause = (i % 7 == 0) ? 0.6 : 0.1;
        acc.append(TranscriptSpan(sentences[i % 4], t + pause, t + pause + 3.5));
        t += pause + 3.5;
    }
    return acc;
}

double bestMilliseconds(const TranscriptAccumulator& acc) {
    double best = 1e300;
    for (int run = 0; run < 10; ++run) {
        const auto start = std::chrono::steady_clock::now();
        const auto grouped = acc.grouped();
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        if (grouped.text.isEmpty())
            return -1;
        best = std::min(best, ms);
    }
    return best;
}
} // namespace

int main() {
    // About 3,000 spans make three hours of speech.
    std::printf("grouped_1h_ms: %.3f ms\n", bestMilliseconds(transcriptOf(1000)));
    std::printf("grouped_3h_ms: %.3f ms\n", bestMilliseconds(transcriptOf(3000)));
    std::printf("grouped_9h_ms: %.3f ms\n", bestMilliseconds(transcriptOf(9000)));
    return 0;
}
