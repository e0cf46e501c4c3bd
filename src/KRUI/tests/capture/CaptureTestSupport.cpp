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
// ReportLog

void ReportLog::attach(ui::CaptureViewModel& model,
                       const std::shared_ptr<kr::session::SessionClock>& clock) {
    QObject::connect(&model, &ui::CaptureViewModel::sessionStarting, &model, [this] { ++started; });
    QObject::connect(&model, &ui::CaptureViewModel::sessionAdvanced, &model,
                     [this, clock](const kr::session::SessionSnapshot& s) {
                         advanced.push_back(s);
                         advancedAt.push_back(clock->seconds());
                     });
    ui::CaptureViewModel* m = &model;
    QObject::connect(&model, &ui::CaptureViewModel::sessionEnded, &model,
                     [this, m](const kr::session::SessionSnapshot& s) {
                         ended.push_back(s);
                         wrappingUpAtEnd.push_back(m->isWrappingUp());
                     });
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
    model = std::make_unique<ui::CaptureViewModel>(
        std::move(first), transcriber,
        kr::session::RecordingSession::Configuration{.windowSeconds = 5,
                                                     .refineSeconds = 15,
                                                     .snapshotInterval = snapshotInterval,
                                                     .recordingsDirectory = recordingsDir,
                                                     .stallThreshold = stallThreshold},
        defaults, env);
    reports.attach(*model, clock);
    return *model;
}

void CaptureFixture::startLive() {
    const int before = reports.started;
    run(model->start());
    ASSERT_EQ(model->state(), CaptureState::running);
    // The consumer says the start and loads the model on its own turn.
    ASSERT_TRUE(processEventsUntil([&] { return reports.started > before; }));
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
