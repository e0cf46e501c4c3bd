// The input level meter: its scale and peak hold, and a live meter on the
// private sound server (a tone source as the input).
#include "KRAudioCapture/InputLevelMeter.h"
#include "KRTestSupport.h"
#include "PulseTestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kr;
using namespace kr::test;

// Level is linear in decibels: (20 * log10(rms) + 50) / 50, clamped to 0..1. An rms of 0.1 is -20
// dB and gives 30 / 50 = 0.6; 0.056234 is -25 dB and gives 0.5. The clamp matters at both ends:
// zero has no finite logarithm and must read 0, and an rms of 4 (about +12 dB) must stay at 1.
TEST(InputLevelMeter, ScaleRunsFromMinus50To0DecibelsFullScale) {
    struct Case {
        float rms;
        float level;
    };
    const Case cases[] = {
        {0.f, 0.f},        {-0.f, 0.f}, {1e-6f, 0.f}, {0.0031623f, 0.f},
        {0.056234f, 0.5f}, {1.f, 1.f},  {4.f, 1.f},   {0.1f, 0.6f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(AudioInputMonitor::levelForRms(c.rms), c.level, 1e-4) << "rms " << c.rms;
}

// Each reading is computed from the previous one and the new level, so the hold can be stepped
// here without a clock or a device. The third field counts the polls since the peak was last set.
TEST(InputLevelMeter, PeakIsHeldFifteenPollsThenDropsToTheLevel) {
    AudioInputMonitor::Reading r = AudioInputMonitor::nextReading({}, 0.8f);
    EXPECT_EQ(r, (AudioInputMonitor::Reading{0.8f, 0.8f, 0}));
    // The bound is inclusive: the peak of 0.8 survives the poll that brings the count to
    // kPeakHoldPolls, and only the one after it drops the peak and resets the count.
    for (int poll = 1; poll <= AudioInputMonitor::kPeakHoldPolls; ++poll) {
        r = AudioInputMonitor::nextReading(r, 0.2f);
        EXPECT_EQ(r, (AudioInputMonitor::Reading{0.2f, 0.8f, poll}));
    }
    r = AudioInputMonitor::nextReading(r, 0.2f);
    EXPECT_EQ(r, (AudioInputMonitor::Reading{0.2f, 0.2f, 0})) << "no gradual decay";
    // A level that reaches the held peak renews it.
    r = AudioInputMonitor::nextReading({0.1f, 0.5f, 7}, 0.5f);
    // The peak value is the same either way; the count going from 7 back to 0 shows that an equal
    // level renews the hold.
    EXPECT_EQ(r, (AudioInputMonitor::Reading{0.5f, 0.5f, 0}));
}

namespace {

struct ToneInput {
    PulseModule tone{QStringLiteral("module-sine-source"),
                     {QStringLiteral("source_name=kr_test_tone"), QStringLiteral("frequency=440"),
                      QStringLiteral("rate=16000")}};
};

} // namespace

TEST(InputLevelMeter, MetersTheDefaultInputAndDecaysWhenItStopsDelivering) {
    KR_REQUIRE_TEST_PULSE();
    PulseTurn turn;
    ToneInput input;
    // The tone source has to exist before it can be named the default, so it is declared first;
    // destruction then runs in reverse, monitor first.
    DefaultDevice source(DefaultDevice::source, QStringLiteral("kr_test_tone"));
    AudioInputMonitor monitor;
    int runningChanges = 0;
    QObject::connect(&monitor, &AudioInputMonitor::runningChanged, [&] { ++runningChanges; });
    monitor.start();
    ASSERT_TRUE(monitor.isRunning());
    // No events are processed since start(), so the signal must have been delivered by the time it
    // returned.
    EXPECT_EQ(runningChanges, 1);
    EXPECT_FALSE(monitor.unavailable().has_value());
    // By the scale above, 0.5 means louder than -25 dB. This is an assertion because the fall to 0
    // below would prove nothing if the meter had never risen.
    ASSERT_TRUE(processEventsUntil([&] { return monitor.level() > 0.5f; }, 3000))
        << "level " << monitor.level();
    EXPECT_GE(monitor.peak(), monitor.level());

    // The input stops delivering (suspended): the meter falls to 0 instead of
    // showing the tone forever.
    pactl({QStringLiteral("suspend-source"), QStringLiteral("kr_test_tone"), QStringLiteral("1")});
    // The peak is awaited too, since its hold keeps it up for some polls after the level has
    // fallen.
    EXPECT_TRUE(
        processEventsUntil([&] { return monitor.level() == 0.f && monitor.peak() == 0.f; }, 3000))
        << "level " << monitor.level() << " peak " << monitor.peak();
    pactl({QStringLiteral("suspend-source"), QStringLiteral("kr_test_tone"), QStringLiteral("0")});

    monitor.stop();
    EXPECT_FALSE(monitor.isRunning());
    EXPECT_EQ(monitor.level(), 0.f);
    EXPECT_EQ(monitor.peak(), 0.f);
}

TEST(InputLevelMeter, FollowsAChangeOfTheDefaultInput) {
    KR_REQUIRE_TEST_PULSE();
    PulseTurn turn;
    ToneInput input;
    DefaultDevice source(DefaultDevice::source, QStringLiteral("kr_test_mic"));
    AudioInputMonitor monitor;
    monitor.start();
    ASSERT_TRUE(monitor.isRunning());
    // The condition is never true, so this runs the event loop for the full 300 ms.
    processEventsUntil([] { return false; }, 300);
    EXPECT_EQ(monitor.level(), 0.f) << "the silent virtual microphone";

    pactl({QStringLiteral("set-default-source"), QStringLiteral("kr_test_tone")});
    EXPECT_TRUE(processEventsUntil([&] { return monitor.level() > 0.5f; }, 3000))
        << "the meter listens to the new default input";
    EXPECT_TRUE(monitor.isRunning());

    // A meter that is not running ignores changes.
    monitor.stop();
    pactl({QStringLiteral("set-default-source"), QStringLiteral("kr_test_mic")});
    processEventsUntil([] { return false; }, 300);
    EXPECT_FALSE(monitor.isRunning());
}

TEST(InputLevelMeter, SaysWhyItCannotRunAndTriesAgainOnTheNextStart) {
    AudioInputMonitor monitor;
    int unavailableChanges = 0;
    QObject::connect(&monitor, &AudioInputMonitor::unavailableChanged,
                     [&] { ++unavailableChanges; });
    {
        QTemporaryDir dir;
        const QByteArray old = qgetenv("PULSE_SERVER");
        // A socket path in a fresh, empty directory: nothing listens there, so connecting fails.
        qputenv("PULSE_SERVER", ("unix:" + dir.filePath("no-server")).toUtf8());
        monitor.start();
        // qgetenv gives an empty value for an unset variable as well, so empty is put back as
        // unset.
        if (old.isEmpty())
            qunsetenv("PULSE_SERVER");
        else
            qputenv("PULSE_SERVER", old);
    }
    EXPECT_EQ(monitor.unavailable(), AudioInputMonitor::Unavailable::microphoneAccess);
    EXPECT_FALSE(monitor.isRunning());
    EXPECT_EQ(unavailableChanges, 1);
    EXPECT_EQ(monitor.level(), 0.f);

    // The failure half needs no sound server and runs everywhere; only the retry does.
    if (!qEnvironmentVariableIsSet("KR_TEST_PULSE"))
        return;
    PulseTurn turn;
    monitor.start();
    EXPECT_TRUE(monitor.isRunning());
    // The same monitor is started again, so success must also clear the reason left by the failed
    // start.
    EXPECT_FALSE(monitor.unavailable().has_value());
    monitor.stop();
}
