#include "CaptureTestSupport.h"

#include <KRTranscription/HeardAudio.h>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QPromise>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace kr::test {

// ---------------------------------------------------------------------------
// HookLog

void HookLog::attach(ui::CaptureViewModel& model,
                     const std::shared_ptr<kr::session::SessionClock>& clock) {
    model.onSessionStarted = [this]() -> QCoro::Task<void> {
        ++started;
        co_return;
    };
    model.onSessionAdvanced = [this, clock](const kr::session::SessionSnapshot& s) {
        advanced.push_back(s);
        advancedAt.push_back(clock->seconds());
    };
    ui::CaptureViewModel* m = &model;
    model.onSessionEnded = [this, m](const kr::session::SessionSnapshot& s) {
        ended.push_back(s);
        wrappingUpAtEnd.push_back(m->isWrappingUp());
    };
}

// ---------------------------------------------------------------------------
// Sound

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

// ---------------------------------------------------------------------------
// CaptureFixture

void CaptureFixture::SetUp() {
    recordingsDir = dir.filePath(QStringLiteral("Recordings"));
    transcriber->setHearing(soundHearing());
}

void CaptureFixture::TearDown() {
    if (model && model->state() != CaptureState::idle)
        stopAndWait();
    model.reset();
    pump(20);
}

ui::CaptureViewModel& CaptureFixture::make(double stallThreshold, double snapshotInterval) {
    auto first = std::make_unique<ScriptedCaptureBackend>();
    backends.push_back(first.get());
    ui::CaptureViewModel::Environment env;
    env.clock = clock;
    env.keepAwake = RecordingKeepAwake::factory(awake);
    env.wake = wake;
    env.speechModel = speechModel;
    env.makeBackend = [this](AudioSource source, bool, bool voiceIsolation) {
        backendRequests.push_back({source, voiceIsolation});
        auto next = std::make_unique<ScriptedCaptureBackend>();
        backends.push_back(next.get());
        return std::unique_ptr<CaptureBackend>(std::move(next));
    };
    model = std::make_unique<ui::CaptureViewModel>(std::move(first), transcriber, 5, 15,
                                                   snapshotInterval, recordingsDir, defaults,
                                                   stallThreshold, env);
    hooks.attach(*model, clock);
    return *model;
}

void CaptureFixture::startLive() {
    const int before = hooks.started;
    run(model->start());
    ASSERT_EQ(model->state(), CaptureState::running);
    // The consumer runs the started hook and loads the model on its own turn.
    ASSERT_TRUE(processEventsUntil([&] { return hooks.started > before; }));
    pump(20);
}

void CaptureFixture::stopAndWait() {
    run(model->stop());
    ASSERT_TRUE(processEventsUntil([&] { return !model->isWrappingUp(); }));
}

void CaptureFixture::deliver(const std::vector<float>& samples) {
    const int64_t before = ui::CaptureViewModelTestAccess{*model}.controller()->totalSampleCount();
    ASSERT_TRUE(backend().deliver(samples));
    ASSERT_TRUE(processEventsUntil([&] {
        return ui::CaptureViewModelTestAccess{*model}.controller()->totalSampleCount() >=
               before + int64_t(samples.size());
    }));
}

std::vector<QString> CaptureFixture::recordings() const {
    std::vector<QString> out;
    for (const QString& name : QDir(recordingsDir).entryList(QDir::Files))
        out.push_back(QDir(recordingsDir).filePath(name));
    return out;
}

} // namespace kr::test
