// The input level meter and its row over the microphone level monitor.
#include "KRCore/Messages.h"
#include "KRTestSupport.h"
#include "KitTestSupport.h"
#include "SoundServerTests.h"
#include "kit/InputLevelMeter.h"
#include "kit/InputLevelRow.h"
#ifdef KR_HAVE_PULSE_BACKENDS
#include "PulseTestSupport.h"
#endif

#include <QLabel>
#include <QVariantAnimation>
#include <gtest/gtest.h>
#include <limits>
#include <memory>

using namespace kr;
using namespace kr::ui;
using namespace kr::test::kit;
using Unavailable = kr::AudioInputMonitor::Unavailable;

namespace {

// Turns the flags into ascending segment indices, so that a failed comparison prints which
// segments were lit.
std::vector<int> litIndices(const InputLevelMeter::Lit& lit) {
    std::vector<int> out;
    for (int i = 0; i < InputLevelMeter::kSegments; ++i)
        if (lit[size_t(i)])
            out.push_back(i);
    return out;
}

// The alpha at the centre of each segment of a rendered meter.
std::vector<int> segmentAlphas(InputLevelMeter& meter) {
    const QImage image = render(&meter);
    std::vector<int> out;
    for (int i = 0; i < InputLevelMeter::kSegments; ++i)
        out.push_back(pixel(image,
                            i * (InputLevelMeter::kSegmentWidth + InputLevelMeter::kSpacing) +
                                InputLevelMeter::kSegmentWidth / 2,
                            image.height() / 2)
                          .alpha());
    return out;
}

constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();

} // namespace

TEST(InputLevelMeter, LightsSegmentsBelowTheLevelAndThePeak) {
    struct Case {
        const char* name;
        float level, peak;
        bool live;
        std::vector<int> lit;
    };
    // A segment lights once the level reaches its far edge: 0.5 of 15 is 7.5, so seven whole
    // segments light, 0 to 6. The peak lights the last whole segment it reaches: 0.8 of 15 is 12,
    // which is index 11. One segment is about 0.067, so a peak of 0.06 shows nothing, and the
    // added 1e-6 keeps float rounding from dropping the exact case below that edge.
    const Case cases[] = {
        {"silence", 0, 0, true, {}},
        {"half with a peak at 0.8", 0.5f, 0.8f, true, {0, 1, 2, 3, 4, 5, 6, 11}},
        {"full", 1, 1, true, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}},
        {"peak at full is the last segment", 0, 1, true, {14}},
        {"peak below one segment shows none", 0, 0.06f, true, {}},
        {"peak of exactly one segment", 0, 1.0f / 15 + 1e-6f, true, {0}},
        {"peak inside the level adds nothing", 0.6f, 0.3f, true, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
        {"not live lights nothing", 0.9f, 1, false, {}},
        {"not a number reads as silence", notANumber, notANumber, true, {}},
        {"out of range is clamped",
         2.0f,
         -1.0f,
         true,
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(litIndices(InputLevelMeter::litSegments(c.level, c.peak, c.live)), c.lit)
            << c.name;
    // The optional is empty both when the meter isn't live and when the peak is under one segment;
    // 0.05 of 15 is only 0.75.
    EXPECT_EQ(InputLevelMeter::peakIndex(0.8f, true), 11);
    EXPECT_EQ(InputLevelMeter::peakIndex(1.0f, true), 14);
    EXPECT_EQ(InputLevelMeter::peakIndex(0.8f, false), std::nullopt);
    EXPECT_EQ(InputLevelMeter::peakIndex(0.05f, true), std::nullopt);
}

TEST(InputLevelMeter, DrawsFifteenSegmentsWithEightLitForHalfLevelAndPeakAtEightTenths) {
    InputLevelMeter meter;
    // A fixed palette keeps the measured alphas independent of the desktop's colours.
    meter.setPalette(palette(Look::light));
    EXPECT_EQ(meter.sizeHint(), QSize(15 * 5 + 14 * 3, 15));
    meter.resize(meter.sizeHint());
    // This meter is never shown, so the reading must take its final opacities at once; the test
    // steps no fade before it renders.
    meter.setReading(0.5f, 0.8f, true);
    const std::vector<int> alphas = segmentAlphas(meter);
    // The first segment serves as the lit sample and the last as the unlit one. Their ratio, about
    // 0.26, cancels out the alpha of the colour they are drawn in.
    const int lit = alphas[0];
    const int unlit = alphas[14];
    EXPECT_NEAR(double(unlit) / lit, 0.22 / 0.85, 0.03);
    int litCount = 0;
    for (int i = 0; i < 15; ++i) {
        // The midpoint between the two samples separates lit from unlit without fixing either
        // alpha.
        const bool isLit = alphas[size_t(i)] > (lit + unlit) / 2;
        litCount += isLit;
        EXPECT_EQ(isLit, i <= 6 || i == 11) << "segment " << i;
    }
    EXPECT_EQ(litCount, 8);

    // Not measuring: every segment unlit, the whole meter at half strength.
    meter.setReading(0.5f, 0.8f, false);
    for (const int a : segmentAlphas(meter))
        EXPECT_NEAR(a, unlit * 0.5, 2);
}

TEST(InputLevelMeter, FadesSegmentsOverOnePollAndSettlesWhenHidden) {
    QWidget window;
    auto* meter = new InputLevelMeter(&window);
    window.show();
    meter->setReading(1.0f, 1.0f, true);
    QVariantAnimation* fade = meter->fadeAnimation();
    ASSERT_EQ(fade->state(), QAbstractAnimation::Running);
    EXPECT_EQ(fade->duration(), 50);
    EXPECT_NEAR(meter->segmentOpacity(0), InputLevelMeter::kUnlitOpacity, 0.02);
    // Setting the animation's time avoids waiting on the clock. Halfway through the 50 ms a linear
    // fade from 0.22 to 0.85 stands at 0.535.
    fade->setCurrentTime(25);
    EXPECT_NEAR(meter->segmentOpacity(0), (0.22 + 0.85) / 2, 0.02) << "linear";
    // The new reading sends the segments back towards unlit while they are partly lit. Hiding must
    // then finish the fade, not merely stop it, so the opacity is compared exactly with the end
    // value.
    meter->setReading(0.0f, 0.0f, true);
    window.hide();
    EXPECT_NE(fade->state(), QAbstractAnimation::Running);
    EXPECT_DOUBLE_EQ(meter->segmentOpacity(0), InputLevelMeter::kUnlitOpacity);
}

TEST(InputLevelMeter, SpeaksTheLevelAndPeakInWholePercents) {
    EXPECT_EQ(InputLevelMeter::spokenValue(0, 0, true),
              KestrelRoom::tr("%1 percent, peak %2 percent").arg(0).arg(0));
    // Spoken values are truncated like the import percentages: 0.567 is spoken as 56 and 0.999 as
    // 99.
    EXPECT_EQ(InputLevelMeter::spokenValue(0.567f, 0.999f, true),
              KestrelRoom::tr("%1 percent, peak %2 percent").arg(56).arg(99));
    // When the meter isn't live the numbers are dropped, even if the reading carries some.
    EXPECT_EQ(InputLevelMeter::spokenValue(0.5f, 0.5f, false), KestrelRoom::tr("Not listening"));
    InputLevelMeter meter;
    EXPECT_EQ(meter.accessibleName(), KestrelRoom::tr("Input level"));
    meter.setReading(0.25f, 0.5f, true);
    EXPECT_EQ(meter.accessibleDescription(), InputLevelMeter::spokenValue(0.25f, 0.5f, true));
}

TEST(InputLevelRow, NamesWhyNoLevelCanBeMeasured) {
    struct Case {
        const char* name;
        bool running;
        std::optional<Unavailable> reason;
        std::optional<QString> note;
    };
    const Case cases[] = {
        {"measuring", true, std::nullopt, std::nullopt},
        {"stopped, nothing unavailable", false, std::nullopt, std::nullopt},
        {"no microphone access", false, Unavailable::microphoneAccess,
         QStringLiteral("Microphone access needed")},
        {"no input device", false, Unavailable::noInputDevice, QStringLiteral("No input device")},
        {"engine failed", false, Unavailable::engineFailed, QStringLiteral("Input unavailable")},
    };
    QWidget window;
    auto* row = new InputLevelRow(&window);
    window.show();
    // One row goes through all the cases, so each call must replace the note and the live state
    // left by the call before it.
    for (const Case& c : cases) {
        row->showReading(0.4f, 0.6f, c.running, c.reason);
        const std::optional<QString> expected =
            c.note ? std::optional(message(*c.note)) : std::nullopt;
        EXPECT_EQ(InputLevelRow::unavailableNote(c.reason), expected) << c.name;
        EXPECT_EQ(row->noteLabel()->isVisible(), expected.has_value()) << c.name;
        if (expected) {
            EXPECT_EQ(row->noteLabel()->text(), *expected) << c.name;
        }
        EXPECT_EQ(row->meter()->isLive(), c.running) << c.name;
        // 50 ms is the full length of the fade, so the opacity must be the exact end value. A
        // level of 0.4 covers six segments, which makes segment 0 a lit one whenever the row is
        // running.
        row->meter()->fadeAnimation()->setCurrentTime(50);
        EXPECT_NEAR(row->meter()->segmentOpacity(0),
                    c.running ? InputLevelMeter::kLitOpacity : InputLevelMeter::kUnlitOpacity, 1e-9)
            << c.name;
    }
    // This has to follow the loop: the last case leaves the note visible, so it has a place in the
    // row. The gap between meter and note is 8.
    EXPECT_EQ(row->noteLabel()->x(), row->meter()->geometry().right() + 1 + 8);
}

TEST(InputLevelRow, FollowsTheMonitorWithoutStartingIt) {
    // The monitor is held by pointer so that the test can destroy it while the row still exists.
    auto monitor = std::make_unique<kr::AudioInputMonitor>();
    QWidget window;
    auto* row = new InputLevelRow(monitor.get(), &window);
    window.show();
    EXPECT_FALSE(monitor->isRunning()) << "the row never starts the monitor";
    EXPECT_FALSE(row->meter()->isLive());
    EXPECT_FALSE(row->noteLabel()->isVisible());

    // A monitor that goes away leaves a stopped meter, not a dangling one.
    monitor.reset();
    // The row may need events to be processed before it lets go of the monitor, so the check polls
    // for up to a second.
    EXPECT_TRUE(kr::test::processEventsUntil([&] { return row->monitor() == nullptr; }, 1000));
    EXPECT_FALSE(row->meter()->isLive());
}

TEST(InputLevelRow, ShowsALiveMeterWhileTheMonitorMeasuresTheDefaultInput) {
    KR_REQUIRE_TEST_PULSE();
#ifdef KR_HAVE_PULSE_BACKENDS
    // Other tests change and unload the server's default input meanwhile.
    kr::test::PulseTurn turn;
#endif
    // Locals are destroyed in reverse order, so the window and its row go before the monitor they
    // refer to.
    kr::AudioInputMonitor monitor;
    QWidget window;
    auto* row = new InputLevelRow(&monitor, &window);
    window.show();
    monitor.start();
    // Starting may take a while, so the test waits up to three seconds and gives up here if the
    // monitor isn't running; the checks below would mean nothing without it.
    ASSERT_TRUE(kr::test::processEventsUntil([&] { return monitor.isRunning(); }, 3000));
    EXPECT_TRUE(row->meter()->isLive());
    EXPECT_FALSE(row->noteLabel()->isVisible());
    // A real input has no fixed level, so the expected text is built from the monitor's current
    // values. No events are processed between the wait and this comparison.
    EXPECT_EQ(row->meter()->accessibleDescription(),
              InputLevelMeter::spokenValue(monitor.level(), monitor.peak(), true));
    // The row must follow the stop directly: the meter is checked without processing events first.
    monitor.stop();
    EXPECT_FALSE(row->meter()->isLive());
    EXPECT_EQ(row->meter()->accessibleDescription(), KestrelRoom::tr("Not listening"));
}
