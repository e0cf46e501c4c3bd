#include "SessionSound.h"

#include <KRTranscription/HeardAudio.h>
#include <QProcess>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace kr::test {

ScriptedTranscriber::Hearing soundHearing(QString language, double gapSeconds) {
    return [language, gapSeconds](const std::vector<float>& samples) {
        using kr::transcription::Voice::blockFrames;
        using kr::transcription::Voice::isVoicedBlock;
        ScriptedReading reading;
        reading.language = language;
        const auto n = int64_t(samples.size());
        const auto gapBlocks = int64_t(gapSeconds * 16000 / double(blockFrames));
        int64_t runStart = -1, runEnd = -1, quiet = 0;
        double energy = 0;
        auto close = [&] {
            if (runStart < 0)
                return;
            const double start = double(runStart) / 16000, end = double(runEnd) / 16000;
            reading.spans.emplace_back(QStringLiteral("word%1x%2")
                                           .arg(qRound64(start * 10))
                                           .arg(qRound64(std::sqrt(energy) * 100)),
                                       start, end);
            runStart = -1;
            energy = 0;
        };
        for (int64_t at = 0; at < n; at += blockFrames) {
            const int64_t len = std::min<int64_t>(blockFrames, n - at);
            const std::span<const float> block(samples.data() + at, size_t(len));
            if (isVoicedBlock(block)) {
                if (runStart < 0)
                    runStart = at;
                runEnd = at + len;
                quiet = 0;
                energy += kr::transcription::Voice::sumOfSquares(block) / double(len);
            } else if (runStart >= 0 && ++quiet > gapBlocks) {
                close();
            }
        }
        close();
        return reading;
    };
}

std::vector<float> tone(double seconds, float amplitude) {
    const auto n = size_t(seconds * 16000);
    std::vector<float> out(n);
    for (size_t i = 0; i < n; ++i)
        out[i] =
            amplitude * float(std::sin(2 * std::numbers::pi * 440.0 * double(i) / 16000 + 0.3));
    return out;
}

std::vector<float> silence(double seconds) {
    return std::vector<float>(size_t(seconds * 16000), 0.0f);
}

SoxInfo soxi(const QString& path) {
    auto ask = [&](const char* flag) {
        QProcess p;
        p.start(QStringLiteral("soxi"), {QString::fromLatin1(flag), path});
        p.waitForFinished(10000);
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    };
    SoxInfo info;
    info.rate = ask("-r").toInt();
    info.channels = ask("-c").toInt();
    info.bits = ask("-b").toInt();
    info.samples = ask("-s").toLongLong();
    return info;
}

} // namespace kr::test
