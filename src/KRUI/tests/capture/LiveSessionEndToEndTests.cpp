// The whole live road against the private sound server of the test run:
// speech played into the null sink is captured as system audio by the real
// backend, written by the real controller, heard by the scripted recognizer
// and reported as a finished session.
#include "CaptureTestSupport.h"
#include "PulseTestSupport.h"

#include <KRAudioCapture/CaptureBackendFactory.h>
#include <QCoroFuture>

using namespace kr;
using namespace kr::test;
using namespace kr::ui;

namespace {

const QString kSink = QStringLiteral("kr_test_sink");

TEST(LiveSessionEndToEnd, SpeechPlayedIntoTheSinkBecomesARecordingAndASession) {
    KR_REQUIRE_TEST_PULSE();
    PulseTurn turn;
    DefaultDevice sink(DefaultDevice::sink, kSink);
    QTemporaryDir dir;
    const QString speech = dir.filePath(QStringLiteral("speech.wav"));
    makeSpeech(QStringLiteral("The quarterly review starts now. Please share the numbers for "
                              "the northern region, then we talk about hiring."),
               speech);
    LivePacedSink paced;

    auto transcriber = std::make_shared<ScriptedTranscriber>();
    transcriber->setHearing(soundHearing());
    auto defaults = std::make_shared<UserDefaults>();
    // The application's own parts: system clock, backend factory, sleep
    // assertion and wake monitor.
    CaptureViewModel model(CaptureBackendFactory::make(AudioSource::system, false, false),
                           transcriber,
                           kr::session::RecordingSession::Configuration{
                               .windowSeconds = 5,
                               .refineSeconds = 15,
                               .snapshotInterval = 15,
                               .recordingsDirectory = dir.filePath(QStringLiteral("Recordings")),
                               .stallThreshold = 6},
                           defaults);
    std::vector<kr::session::SessionSnapshot> ended;
    QObject::connect(&model, &CaptureViewModel::sessionEnded,
                     [&](const kr::session::SessionSnapshot& s) { ended.push_back(s); });

    run(model.start());
    ASSERT_EQ(model.state(), CaptureState::running) << model.lastError().value_or("").toStdString();
    Playback playback(speech, kSink);
    pump(5000);
    run(model.stop());
    ASSERT_TRUE(processEventsUntil([&] { return !model.isWrappingUp(); }));

    ASSERT_EQ(ended.size(), 1u);
    const kr::session::SessionSnapshot& s = ended[0];
    ASSERT_TRUE(s.audioPath);
    const SoxInfo info = soxi(*s.audioPath);
    EXPECT_EQ(info.rate, 16000);
    EXPECT_EQ(info.channels, 1);
    EXPECT_EQ(info.bits, 16);
    EXPECT_NEAR(double(info.samples) / 16000, 5.0, 0.3);
    EXPECT_NEAR(s.duration, 5.0, 0.3);
    EXPECT_FALSE(s.transcript.isEmpty()) << "the speech was heard";
    EXPECT_EQ(s.detectedLanguage, "en");
    // Nothing went wrong; where no logind keeps the computer awake (a test
    // machine), the recording says that it may sleep, and only that.
    if (model.lastError()) {
        EXPECT_EQ(*model.lastError(), CaptureViewModel::mayFallAsleepMessage());
    }
}

} // namespace
