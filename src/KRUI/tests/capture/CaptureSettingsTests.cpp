// The capture model's four persisted settings: how they are read, when they
// are written, and what a change does to the backend and the speech model.
#include "CaptureTestSupport.h"
#include "KRCore/Settings.h"
#include "KRPersistence/RecordingFiles.h"

#include <QFileInfo>
#include <QPromise>
#include <QSignalSpy>
#include <QTimer>

using namespace kr;
using namespace kr::test;
using namespace kr::ui;

namespace {

using Access = CaptureViewModelTestAccess;

// The fixture holds the settings store, the transcriber and the recorded backend requests. A test
// that needs its own store or transcriber has to assign it before calling make(), which creates
// the model.
class CaptureSettings : public CaptureFixture {};

TEST_F(CaptureSettings, StoredValuesAreReadOnceByTheirRules) {
    struct Case {
        const char* name;
        // Fills the row's store before the model exists, since the values are read at creation.
        std::function<void(UserDefaults&)> store;
        bool instant;
        AudioSource source;
        bool isolation;
        double silence;
    };
    // The source must match "microphone" exactly; "Microphone" and "mic" fall back to system
    // audio. For silence, a missing key gives 60, but a stored 0 stays 0 and 45 is kept as it is.
    // Text that is no number gives 0, not the default of 60.
    const Case cases[] = {
        {"nothing stored", [](UserDefaults&) {}, false, AudioSource::system, false, 60},
        {"all set",
         [](UserDefaults& d) {
             d.set(settings::instantRecording.key(), true);
             d.set(settings::audioSource.key(), "microphone");
             d.set(settings::voiceIsolation.key(), true);
             d.set(settings::autoStopSilence.key(), 300.0);
         },
         true, AudioSource::microphone, true, 300},
        {"capitalised source",
         [](UserDefaults& d) { d.set(settings::audioSource.key(), "Microphone"); }, false,
         AudioSource::system, false, 60},
        {"short source", [](UserDefaults& d) { d.set(settings::audioSource.key(), "mic"); }, false,
         AudioSource::system, false, 60},
        {"never stop on silence",
         [](UserDefaults& d) { d.set(settings::autoStopSilence.key(), 0.0); }, false,
         AudioSource::system, false, 0},
        {"any number of seconds, unclamped",
         [](UserDefaults& d) { d.set(settings::autoStopSilence.key(), 45); }, false,
         AudioSource::system, false, 45},
        {"silence stored as text that is no number",
         [](UserDefaults& d) { d.set(settings::autoStopSilence.key(), "soon"); }, false,
         AudioSource::system, false, 0},
        {"Booleans stored as numbers",
         [](UserDefaults& d) {
             d.set(settings::instantRecording.key(), 1);
             d.set(settings::voiceIsolation.key(), 0);
         },
         true, AudioSource::system, false, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row gets a new store, so values from the row before can't leak into its defaults.
        defaults = std::make_shared<UserDefaults>();
        c.store(*defaults);
        // An absent key is dumped as null, so a source written during creation shows up as a
        // difference even when it equals the default.
        const QByteArray before = QByteArray::fromStdString(
            defaults->object(settings::audioSource.key()).value_or(nullptr).dump());
        make();
        EXPECT_EQ(model->instantRecording(), c.instant);
        EXPECT_EQ(model->audioSource(), c.source);
        EXPECT_EQ(model->voiceIsolation(), c.isolation);
        EXPECT_EQ(model->autoStopSilence(), c.silence);
        // Creation writes nothing back.
        EXPECT_EQ(QByteArray::fromStdString(
                      defaults->object(settings::audioSource.key()).value_or(nullptr).dump()),
                  before);
        // The condition can hold only in the first row, where 60 comes from the default and must
        // not have been stored.
        EXPECT_FALSE(defaults->contains(settings::autoStopSilence.key()) && c.silence == 60 &&
                     std::string(c.name) == "nothing stored");
        model.reset();
    }
}

TEST_F(CaptureSettings, ChangesAreWrittenAndUnchangedValuesDoNothing) {
    make();
    // Created after make(), so the counters see only changes made by the setters below, each for a
    // single field.
    kr::test::ChangeCount source(model.get(), {CaptureViewModel::Field::audioSource});
    kr::test::ChangeCount isolation(model.get(), {CaptureViewModel::Field::voiceIsolation});
    kr::test::ChangeCount silence(model.get(), {CaptureViewModel::Field::autoStopSilence});

    // These three values equal the defaults the model started with, so each setter must return
    // before it writes, notifies or asks for a backend.
    model->setAudioSource(AudioSource::system);
    model->setVoiceIsolation(false);
    model->setAutoStopSilence(60);
    EXPECT_EQ(source.count() + isolation.count() + silence.count(), 0);
    EXPECT_FALSE(defaults->contains(settings::audioSource.key()));
    EXPECT_FALSE(defaults->contains(settings::voiceIsolation.key()));
    EXPECT_FALSE(defaults->contains(settings::autoStopSilence.key()));
    EXPECT_TRUE(backendRequests.empty()) << "nothing rebuilt";

    model->setAudioSource(AudioSource::microphone);
    EXPECT_EQ(defaults->stringValue(settings::audioSource.key()), "microphone");
    // Has to be fatal, because the next line indexes the first request.
    ASSERT_EQ(backendRequests.size(), 1u);
    EXPECT_EQ(backendRequests[0].source, AudioSource::microphone);
    model->setVoiceIsolation(true);
    EXPECT_EQ(defaults->boolValue(settings::voiceIsolation.key()), true);
    // Source and isolation each cause a request of their own, so two changes while idle make two
    // backends.
    ASSERT_EQ(backendRequests.size(), 2u);
    EXPECT_TRUE(backendRequests[1].voiceIsolation);

    // Twelve seconds of silence are planted so that the reset is visible. If they were kept, the
    // new limit of 30 would be reached after only 18 more.
    model->session().silenceRun.seconds = 12;
    model->setAutoStopSilence(30);
    EXPECT_EQ(defaults->doubleValue(settings::autoStopSilence.key()), 30);
    EXPECT_EQ(model->session().silenceRun.seconds, 0) << "a new setting counts silence afresh";
    // One notification for each of the three real changes; the unchanged values set earlier added
    // none.
    EXPECT_EQ(source.count() + isolation.count() + silence.count(), 3);
}

TEST_F(CaptureSettings, InstantRecordingAppliesOnEveryAssignmentWhileIdle) {
    make();
    model->setInstantRecording(true);
    // Loading finishes through the event loop, so the test has to process events until the model
    // is ready.
    ASSERT_TRUE(processEventsUntil([&] { return transcriber->isPrepared(); }));
    EXPECT_EQ(defaults->boolValue(settings::instantRecording.key()), true);
    EXPECT_FALSE(model->isInitializing());

    // The same value again writes again and applies again (a harmless load).
    defaults->remove(settings::instantRecording.key());
    model->setInstantRecording(true);
    EXPECT_EQ(defaults->boolValue(settings::instantRecording.key()), true);

    model->setInstantRecording(false);
    ASSERT_TRUE(processEventsUntil([&] { return !transcriber->isPrepared(); }))
        << "switching off while idle releases the model at once";
}

TEST_F(CaptureSettings, QuickTogglesEndWithTheModelAsTheLastValueAsks) {
    // A recognizer whose load takes a while, so that the toggles overlap it.
    struct SlowLoad : ScriptedTranscriber {
        // Returns a future that is still unfinished and completes it 50 ms later from a timer,
        // after the scripted load has run. The promise is shared because QPromise can't be copied,
        // and the timer's lambda must keep it alive after this function returns.
        QFuture<void> prepare() override {
            auto promise = std::make_shared<QPromise<void>>();
            promise->start();
            QTimer::singleShot(50, [this, promise] {
                ScriptedTranscriber::prepare().waitForFinished();
                promise->finish();
            });
            return promise->future();
        }
    };
    auto slow = std::make_shared<SlowLoad>();
    // Must be replaced before make(), so that the model is built with the slow recognizer.
    transcriber = slow;
    make();
    for (bool last : {false, true}) {
        SCOPED_TRACE(last ? "ends on" : "ends off");
        // No events run between these four assignments, so the 50 ms timer can't fire and a load
        // begun by the first is still pending at the last. The outcome must follow the final
        // value, not whichever load or release ends last.
        model->setInstantRecording(true);
        model->setInstantRecording(false);
        model->setInstantRecording(true);
        model->setInstantRecording(last);
        // Leaves time for several loads of 50 ms one after another, so a late one that overrides
        // the last value would be caught.
        pump(400);
        EXPECT_EQ(slow->isPrepared(), last);
        EXPECT_FALSE(model->isInitializing());
    }
}

TEST_F(CaptureSettings, InstantRecordingDuringARecordingWaitsForItsStop) {
    make();
    startLive();
    ASSERT_TRUE(transcriber->isPrepared());
    model->setInstantRecording(true);
    // Gives a load that was wrongly started time to show itself before the check.
    pump(30);
    EXPECT_FALSE(model->isInitializing()) << "nothing loads while recording";
    stopAndWait();
    EXPECT_TRUE(transcriber->isPrepared()) << "instant start keeps the model after the stop";

    startLive();
    // Switching off takes effect only at the stop: the model stays prepared for the running
    // recording and is released once that ends.
    model->setInstantRecording(false);
    pump(30);
    EXPECT_TRUE(transcriber->isPrepared()) << "a running recording keeps its model";
    stopAndWait();
    EXPECT_FALSE(transcriber->isPrepared());
}

TEST_F(CaptureSettings, ASourceChangedDuringARecordingIsUsedByTheNextOne) {
    make();
    startLive();
    // Remembered so that the checks below can tell by identity whether the backend was replaced.
    const auto recordingController = Access{*model}.controller();
    model->setVoiceIsolation(true);
    model->setAudioSource(AudioSource::microphone);
    EXPECT_EQ(defaults->boolValue(settings::voiceIsolation.key()), true);
    EXPECT_EQ(defaults->stringValue(settings::audioSource.key()), "microphone");
    EXPECT_EQ(Access{*model}.controller(), recordingController) << "the running backend stays";
    EXPECT_TRUE(backendRequests.empty());

    stopAndWait();
    // Once idle the backend follows the settings, so the next recording records
    // what the picker shows.
    ASSERT_EQ(backendRequests.size(), 1u);
    // Two settings changed during the recording, yet the stop makes a single request that carries
    // both.
    EXPECT_EQ(backendRequests[0].source, AudioSource::microphone);
    EXPECT_TRUE(backendRequests[0].voiceIsolation);
    EXPECT_NE(Access{*model}.controller(), recordingController);

    model->setVoiceIsolation(false);
    ASSERT_EQ(backendRequests.size(), 2u) << "a change while idle rebuilds at once";
    EXPECT_FALSE(backendRequests[1].voiceIsolation);
}

} // namespace

namespace {

// Uses the process-wide settings instead of the fixture's store. Both stored values differ from
// the defaults, system audio and 60 seconds, so matching them proves that they were read.
TEST(CaptureViewModelForTheApplication, ReadsTheProcessSettingsAndLoadsNothing) {
    UserDefaults::standard()->set(settings::audioSource.key(), "microphone");
    UserDefaults::standard()->set(settings::autoStopSilence.key(), 120.0);
    {
        // The inner scope ends the model before its settings are removed below.
        CaptureViewModel model(/*preferProcessTap*/ false);
        EXPECT_EQ(model.audioSource(), AudioSource::microphone);
        EXPECT_EQ(model.autoStopSilence(), 120);
        EXPECT_FALSE(model.instantRecording());
        EXPECT_EQ(model.state(), CaptureState::idle);
        EXPECT_TRUE(
            model.recordingsDirectoryPath().endsWith(QStringLiteral("KestrelRoom/Recordings")));
        EXPECT_EQ(model.recordingsDirectoryPath(), recordings::defaultFolder());
        // Creating the model only works out the path; the folder must not appear until something
        // is recorded.
        EXPECT_FALSE(QFileInfo::exists(model.recordingsDirectoryPath())) << "made with a recording";
        EXPECT_FALSE(CaptureViewModel::speechModelFolder()) << "no model shipped beside the tests";
        EXPECT_EQ(model.statusText(), "Idle");
    }
    // The standard store outlives this test, so the keys are removed to keep them from reaching
    // other tests in the same process.
    UserDefaults::standard()->remove(settings::audioSource.key());
    UserDefaults::standard()->remove(settings::autoStopSilence.key());
}

} // namespace
