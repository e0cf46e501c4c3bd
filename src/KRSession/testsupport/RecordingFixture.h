#pragma once

// The fixture of the recording session's tests, for this module's tests of
// the session and the interface's tests of the model over it: a recorder of
// the reports and changes, and the session (or a model that holds one and
// passes on its signals under the same names) over a scripted live backend
// and recognizer, a manual clock, an in-memory settings store, a private
// recordings folder, a recording keep-awake and a wake monitor the test
// drives. Further backends (after a rebuild) are scripted too and listed in
// `backends`.

#include "KRSession/RecordingSession.h"
#include "KRTestSupport.h"
#include "ManualSessionClock.h"
#include "RecordingKeepAwake.h"
#include "RecordingSessionTestAccess.h"
#include "ScriptedCaptureBackend.h"
#include "ScriptedTranscriber.h"
#include "SessionSound.h"

#include <QDir>
#include <QTemporaryDir>
#include <chrono>
#include <cstdint>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

namespace kr::test {

using namespace std::chrono_literals;

// The reports (started, advanced, ended) and how often each field of the
// state changed, recorded.
struct ReportLog {
    int started = 0;
    std::vector<kr::session::SessionSnapshot> advanced;
    std::vector<double> advancedAt; // the clock's seconds at each snapshot
    std::vector<kr::session::SessionSnapshot> ended;
    // isWrappingUp as it was when the end was reported.
    std::vector<bool> wrappingUpAtEnd;
    std::map<kr::session::RecordingSession::Field, int> changes;
    // Changes of what a status line is made of.
    int statusChanges = 0;

    int changesOf(kr::session::RecordingSession::Field field) const {
        const auto it = changes.find(field);
        return it == changes.end() ? 0 : it->second;
    }

    // `Reporter`: the session, or a model with the session's signals.
    template <class Reporter>
    void attach(Reporter& reporter, const std::shared_ptr<kr::session::SessionClock>& clock) {
        using Session = kr::session::RecordingSession;
        QObject::connect(&reporter, &Reporter::sessionStarting, &reporter, [this] { ++started; });
        QObject::connect(&reporter, &Reporter::sessionAdvanced, &reporter,
                         [this, clock](const kr::session::SessionSnapshot& s) {
                             advanced.push_back(s);
                             advancedAt.push_back(clock->seconds());
                         });
        Reporter* r = &reporter;
        QObject::connect(&reporter, &Reporter::sessionEnded, &reporter,
                         [this, r](const kr::session::SessionSnapshot& s) {
                             ended.push_back(s);
                             wrappingUpAtEnd.push_back(r->isWrappingUp());
                         });
        QObject::connect(&reporter, &Reporter::changed, &reporter, [this](Session::Field field) {
            ++changes[field];
            if (Session::isStatus(field))
                ++statusChanges;
        });
    }
};

// `Model`: the RecordingSession itself, or a model built as it is (a live
// backend, the recognizer, the configuration, the settings store and an
// Environment) that holds one and answers session().
template <class Model>
class RecordingFixture : public ::testing::Test {
protected:
    void SetUp() override {
        recordingsDir = dir.filePath(QStringLiteral("Recordings"));
        transcriber->setHearing(soundHearing());
    }

    void TearDown() override {
        if (model && model->state() != CaptureState::idle)
            stopAndWait();
        model.reset();
        pump(20);
    }

    // Builds the model over a first scripted backend; the environment's
    // clock, keep-awake, wake monitor and backend factory are the fixture's.
    Model& build(const kr::session::RecordingSession::Configuration& configuration,
                 typename Model::Environment env = {}) {
        auto first = std::make_unique<ScriptedCaptureBackend>();
        backends.push_back(first.get());
        env.clock = clock;
        env.keepAwake = RecordingKeepAwake::factory(awake);
        env.wake = wake;
        env.makeBackend = [this](AudioSource source, bool, bool voiceIsolation) {
            backendRequests.push_back({source, voiceIsolation});
            auto next = std::make_unique<ScriptedCaptureBackend>();
            backends.push_back(next.get());
            return std::unique_ptr<CaptureBackend>(std::move(next));
        };
        model = std::make_unique<Model>(std::move(first), transcriber, configuration, defaults,
                                        std::move(env));
        reports.attach(*model, clock);
        return *model;
    }

    kr::session::RecordingSession& recordingSession() {
        if constexpr (std::is_same_v<Model, kr::session::RecordingSession>)
            return *model;
        else
            return model->session();
    }

    // Starts a live recording and lets the consumer load the model.
    void startLive() {
        const int before = reports.started;
        run(model->start());
        ASSERT_EQ(model->state(), CaptureState::running);
        // The consumer says the start and loads the model on its own turn.
        ASSERT_TRUE(processEventsUntil([&] { return reports.started > before; }));
        pump(20);
    }

    void stopAndWait() {
        run(model->stop());
        ASSERT_TRUE(processEventsUntil([&] { return !model->isWrappingUp(); }));
    }

    // The backend of the current controller.
    ScriptedCaptureBackend& backend() { return *backends.back(); }

    // Delivers samples and waits until the controller has taken them.
    void deliver(const std::vector<float>& samples) {
        const auto taken = [this] {
            return kr::session::RecordingSessionTestAccess{recordingSession()}
                .controller()
                ->totalSampleCount();
        };
        const int64_t before = taken();
        ASSERT_TRUE(backend().deliver(samples));
        ASSERT_TRUE(
            processEventsUntil([&] { return taken() >= before + int64_t(samples.size()); }));
    }

    std::vector<QString> recordings() const {
        std::vector<QString> out;
        for (const QString& name : QDir(recordingsDir).entryList(QDir::Files))
            out.push_back(QDir(recordingsDir).filePath(name));
        return out;
    }

    QTemporaryDir dir;
    QString recordingsDir;
    std::shared_ptr<UserDefaults> defaults = std::make_shared<UserDefaults>();
    std::shared_ptr<ManualSessionClock> clock = std::make_shared<ManualSessionClock>();
    std::shared_ptr<ScriptedTranscriber> transcriber = std::make_shared<ScriptedTranscriber>();
    std::shared_ptr<RecordingKeepAwake::Log> awake = std::make_shared<RecordingKeepAwake::Log>();
    std::shared_ptr<kr::session::WakeMonitor> wake = std::make_shared<kr::session::WakeMonitor>();
    std::vector<ScriptedCaptureBackend*> backends;
    struct BackendRequest {
        AudioSource source;
        bool voiceIsolation;
    };
    std::vector<BackendRequest> backendRequests;
    ReportLog reports;
    std::unique_ptr<Model> model;
};

} // namespace kr::test
