#include "SessionTestSupport.h"

#include <KRTranscription/HeardAudio.h>
#include <QDir>
#include <QProcess>
#include <algorithm>
#include <cmath>
#include <numbers>
#include <span>

namespace kr::test {

using kr::session::RecordingSession;

// ---------------------------------------------------------------------------
// ReportLog

void ReportLog::attach(RecordingSession& session,
                       const std::shared_ptr<kr::session::SessionClock>& clock) {
    QObject::connect(&session, &RecordingSession::sessionStarting, &session, [this] { ++started; });
    QObject::connect(&session, &RecordingSession::sessionAdvanced, &session,
                     [this, clock](const kr::session::SessionSnapshot& s) {
                         advanced.push_back(s);
                         advancedAt.push_back(clock->seconds());
                     });
    RecordingSession* m = &session;
    QObject::connect(&session, &RecordingSession::sessionEnded, &session,
                     [this, m](const kr::session::SessionSnapshot& s) {
                         ended.push_back(s);
                         wrappingUpAtEnd.push_back(m->isWrappingUp());
                     });
    QObject::connect(&session, &RecordingSession::changed, &session,
                     [this](RecordingSession::Field field) {
                         ++changes[field];
                         if (RecordingSession::isStatus(field))
                             ++statusChanges;
                     });
}

// ---------------------------------------------------------------------------
// SessionFixture

void SessionFixture::SetUp() {
    recordingsDir = dir.filePath(QStringLiteral("Recordings"));
    transcriber->setHearing(soundHearing());
}

void SessionFixture::TearDown() {
    if (model && model->state() != CaptureState::idle)
        stopAndWait();
    model.reset();
    pump(20);
}

RecordingSession& SessionFixture::make(double stallThreshold, double snapshotInterval) {
    auto first = std::make_unique<ScriptedCaptureBackend>();
    backends.push_back(first.get());
    RecordingSession::Environment env;
    env.clock = clock;
    env.keepAwake = RecordingKeepAwake::factory(awake);
    env.wake = wake;
    env.makeBackend = [this](AudioSource source, bool, bool voiceIsolation) {
        backendRequests.push_back({source, voiceIsolation});
        auto next = std::make_unique<ScriptedCaptureBackend>();
        backends.push_back(next.get());
        return std::unique_ptr<CaptureBackend>(std::move(next));
    };
    model = std::make_unique<RecordingSession>(
        std::move(first), transcriber,
        RecordingSession::Configuration{.snapshotInterval = snapshotInterval,
                                        .recordingsDirectory = recordingsDir,
                                        .stallThreshold = stallThreshold},
        defaults, env);
    reports.attach(*model, clock);
    return *model;
}

void SessionFixture::startLive() {
    const int before = reports.started;
    run(model->start());
    ASSERT_EQ(model->state(), CaptureState::running);
    // The consumer says the start and loads the model on its own turn.
    ASSERT_TRUE(processEventsUntil([&] { return reports.started > before; }));
    pump(20);
}

void SessionFixture::stopAndWait() {
    run(model->stop());
    ASSERT_TRUE(processEventsUntil([&] { return !model->isWrappingUp(); }));
}

void SessionFixture::deliver(const std::vector<float>& samples) {
    const int64_t before = Access{*model}.controller()->totalSampleCount();
    ASSERT_TRUE(backend().deliver(samples));
    ASSERT_TRUE(processEventsUntil([&] {
        return Access{*model}.controller()->totalSampleCount() >= before + int64_t(samples.size());
    }));
}

std::vector<QString> SessionFixture::recordings() const {
    std::vector<QString> out;
    for (const QString& name : QDir(recordingsDir).entryList(QDir::Files))
        out.push_back(QDir(recordingsDir).filePath(name));
    return out;
}

} // namespace kr::test
