// The player bar over its model: what it shows in each state, and what the
// user's pointer does to it.
#include "../kit/KitTestSupport.h"
#include "KRCore/Messages.h"
#include "KRCore/UserDefaults.h"
#include "KRTestSupport.h"
#include "PlayerTestSupport.h"
#include "PulseTestSupport.h"
#include "kit/PlayerButton.h"
#include "player/AudioPlayerModel.h"
#include "player/AudioPlayerView.h"
#include "player/OutputButton.h"
#include "player/PlayerScrubber.h"
#include "player/SpeedButton.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QMediaPlayer>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVariantAnimation>
#include <gtest/gtest.h>

using namespace kr;
using namespace kr::ui;
using namespace std::chrono_literals;
using kr::test::processEventsUntil;
using kr::test::player::ManualTimers;

namespace {

// Members are destroyed in reverse order, so `window` goes before `model` and takes the view, its
// child, with it while the model the view points to still exists. `view` is therefore a plain
// pointer that nobody here deletes.
class PlayerBar : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        model = std::make_unique<AudioPlayerModel>(std::make_shared<kr::UserDefaults>(), timers);
        model->setTitle(QStringLiteral("Design review"));
        window.setPalette(kr::test::kit::palette(kr::test::kit::Look::light));
        view = new AudioPlayerView(model.get(), &window);
        // No layout manages the window, so the width is set by hand; the height is the one the
        // view chose for itself, and the window is then made the same size.
        view->setGeometry(0, 0, 560, view->height());
        window.resize(560, view->height());
    }

    // Returns once the model has a player, or false when the wait gives up. The player arrives
    // through the event loop, so a test must assert this result before it reads
    // `model->mediaPlayer()`.
    bool loadTone(double seconds) {
        const QString path = dir.filePath(QStringLiteral("tone.wav"));
        kr::test::player::writeTone(path, seconds);
        model->setRecording(path);
        return processEventsUntil([&] { return model->hasPlayer(); });
    }

    // A mouse event sent straight to a widget (position in its coordinates).
    static void send(QWidget* w, QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
        // `buttons` is the state after the event: the left button for a press or a drag, none for
        // a release. sendEvent() delivers at once, so a test can check the effect on the next
        // line, and `at` may lie outside the widget as it does in a drag.
        QMouseEvent e(type, at, w->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &e);
    }

    QTemporaryDir dir;
    std::shared_ptr<ManualTimers> timers = std::make_shared<ManualTimers>();
    std::unique_ptr<AudioPlayerModel> model;
    QWidget window;
    AudioPlayerView* view = nullptr;
};

} // namespace

TEST_F(PlayerBar, AMissingRecordingShowsUnavailableWithEveryControlDisabled) {
    // The window must show first: isVisible() is false for any child of a hidden window, so the
    // scrubber check below would pass without proving anything.
    window.show();
    model->setRecording(dir.filePath(QStringLiteral("deleted.wav")));
    // No events are processed in between, so a missing file has to be noticed inside
    // setRecording() itself.
    ASSERT_TRUE(model->loadFailed());
    for (QWidget* control : std::initializer_list<QWidget*>{
             view->backButton(), view->playButton(), view->forwardButton(), view->speedButton(),
             view->outputButton()})
        EXPECT_FALSE(control->isEnabled()) << control->metaObject()->className();
    EXPECT_FALSE(view->scrubber()->isVisible()) << "no position bar";
    EXPECT_EQ(view->titleBlock()->accessibleName(), QStringLiteral("Design review"));
    EXPECT_EQ(view->titleBlock()->accessibleDescription(),
              KestrelRoom::tr("Recording unavailable"));

    // A disabled widget drops mouse events, so these clicks must neither start playback nor open a
    // list.
    QTest::mouseClick(view->playButton(), Qt::LeftButton);
    QTest::mouseClick(view->speedButton(), Qt::LeftButton);
    QTest::mouseClick(view->outputButton(), Qt::LeftButton);
    EXPECT_FALSE(model->isPlaying());
    EXPECT_EQ(view->speedButton()->list(), nullptr);
    EXPECT_EQ(view->outputButton()->list(), nullptr);
    // The glyph is dimmed to 40% of its 0.87 strength, which gives 0.348.
    EXPECT_DOUBLE_EQ(view->playButton()->glyphStrength(), 0.87 * 0.4);
}

TEST_F(PlayerBar, AnEmptyLengthLeavesTheBarEmptyAndTheSliderRangeAtAHundredth) {
    window.show();
    // No recording is set in this test, so the length is zero and the fraction must come out as 0
    // and not as the result of a division by zero.
    EXPECT_EQ(view->scrubber()->fraction(), 0.0);
    QAccessibleInterface* slider = QAccessible::queryAccessibleInterface(view->scrubber());
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->role(), QAccessible::Slider);
    EXPECT_EQ(slider->text(QAccessible::Name), KestrelRoom::tr("Position"));
    ASSERT_NE(slider->valueInterface(), nullptr);
    // With a length of 0 the slider still reports a maximum of 0.01, so its range is never empty
    // for an assistive technology that divides by it.
    EXPECT_DOUBLE_EQ(slider->valueInterface()->maximumValue().toDouble(), 0.01);
    EXPECT_DOUBLE_EQ(slider->valueInterface()->currentValue().toDouble(), 0.0);
    EXPECT_EQ(view->elapsedText(), QStringLiteral("0:00"));
    // U+2212 is the true minus sign, not the hyphen on the keyboard; it stands before the
    // remaining time even at zero.
    EXPECT_EQ(view->remainingText(), QString(QChar(0x2212)) + QStringLiteral("0:00"));
}

TEST_F(PlayerBar, ShowsTheTimesAndLetsAssistiveTechnologiesMoveThePosition) {
    // In this file the tests that call loadTone() begin with these two lines; the ones that need
    // no player leave them out.
    KR_REQUIRE_TEST_PULSE();
    kr::test::PulseTurn turn;
    window.show();
    ASSERT_TRUE(loadTone(20));
    // At 12.6 s of 20 the elapsed time rounds up to 0:13, where cutting off would give 0:12. The
    // remaining 7.4 s show as 0:07, so the two texts still add up to 20 s, and the fraction is
    // 12.6 / 20 = 0.63.
    model->seek(12.6);
    EXPECT_EQ(view->elapsedText(), QStringLiteral("0:13"));
    EXPECT_EQ(view->remainingText(), QString(QChar(0x2212)) + QStringLiteral("0:07"));
    EXPECT_DOUBLE_EQ(view->scrubber()->fraction(), 0.63);

    QAccessibleValueInterface* slider =
        QAccessible::queryAccessibleInterface(view->scrubber())->valueInterface();
    EXPECT_DOUBLE_EQ(slider->maximumValue().toDouble(), 20.0);
    EXPECT_DOUBLE_EQ(slider->currentValue().toDouble(), 12.6);
    // The slider and the model count in seconds, QMediaPlayer in milliseconds, so 5.0 must arrive
    // there as 5000.
    slider->setCurrentValue(5.0);
    EXPECT_EQ(model->current(), 5.0);
    EXPECT_EQ(model->mediaPlayer()->position(), 5000);
}

TEST_F(PlayerBar, PlayShowsPauseWhilePlayingAndHidingTheBarPauses) {
    KR_REQUIRE_TEST_PULSE();
    kr::test::PulseTurn turn;
    window.show();
    ASSERT_TRUE(loadTone(20));
    PlayerButton* play = view->playButton();
    EXPECT_TRUE(play->isEnabled());
    EXPECT_EQ(play->systemImage(), QStringLiteral("play.fill"));
    EXPECT_EQ(play->toolTip(), KestrelRoom::tr("Play"));
    QTest::mouseClick(play, Qt::LeftButton);
    EXPECT_TRUE(model->isPlaying());
    EXPECT_EQ(play->systemImage(), QStringLiteral("pause.fill"));
    EXPECT_EQ(play->accessibleName(), KestrelRoom::tr("Pause"));

    // Only the view is hidden, not the window. The player must end up paused rather than stopped,
    // because a stop would lose the position.
    view->hide();
    EXPECT_FALSE(model->isPlaying()) << "the bar went away: playback pauses";
    EXPECT_EQ(model->mediaPlayer()->playbackState(), QMediaPlayer::PausedState);
    EXPECT_EQ(play->systemImage(), QStringLiteral("play.fill"));
}

TEST_F(PlayerBar, TheBarOpensAfterThePointerRestsOnItAndClosesWhenItLeaves) {
    KR_REQUIRE_TEST_PULSE();
    kr::test::PulseTurn turn;
    window.show();
    // The pointer moves below go through the window system, which needs a window that is really on
    // screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(loadTone(20));
    PlayerScrubber* bar = view->scrubber();
    // These three values are the closed look; the line must return to its 2 px when the bar closes
    // at the end of the test.
    EXPECT_EQ(bar->lineThickness(), 2.0);
    EXPECT_EQ(bar->bottomPadding(), 4.5);
    EXPECT_EQ(bar->trackStrength(), 0.255);

    QWindow* w = window.windowHandle();
    const QPoint onBar = bar->mapTo(&window, QPoint(bar->width() / 2, 8));
    // The move is sent to the QWindow and not to the widget, so that Qt itself works out the enter
    // and leave events that hovering depends on.
    QTest::mouseMove(w, onBar);
    // Wait for the enter event before moving the manual clock: a hover delay that has not started
    // yet would miss the advance.
    ASSERT_TRUE(processEventsUntil([&] { return bar->underMouse(); }, 2000));
    // One millisecond short of the delay the bar must still be closed, and the last millisecond
    // opens it. This pins the delay from both sides.
    timers->advance(AudioPlayerModel::hoverDelay - 1ms);
    EXPECT_FALSE(model->isOpen());
    timers->advance(1ms);
    ASSERT_TRUE(model->isOpen());
    QVariantAnimation* opening = view->openAnimation();
    EXPECT_EQ(opening->duration(), AudioPlayerView::openMs);
    // Jumps the animation to its end instead of waiting in real time; the sizes checked next are
    // the final ones.
    opening->setCurrentTime(AudioPlayerView::openMs);
    EXPECT_EQ(view->openness(), 1.0);
    EXPECT_EQ(bar->lineThickness(), 8.0);
    EXPECT_EQ(bar->bottomPadding(), 8.5);
    EXPECT_EQ(bar->fillStrength(), 1.0);
    EXPECT_FALSE(view->middle()->accessibleDescription().isEmpty()) << "the times are read out";

    // The pointer goes to the play button, so it leaves the bar but stays in the window. The
    // manual clock is not advanced here, which shows that closing waits for no timer.
    QTest::mouseMove(w, view->playButton()->mapTo(&window, QPoint(5, 5)));
    ASSERT_TRUE(processEventsUntil([&] { return !model->isOpen(); }, 2000))
        << "leaving closes it at once";
    // The same animation object runs both ways; only its duration changes with the direction.
    EXPECT_EQ(opening->duration(), AudioPlayerView::closeMs);
    opening->setCurrentTime(AudioPlayerView::closeMs);
    EXPECT_EQ(bar->lineThickness(), 2.0);
    EXPECT_TRUE(view->middle()->accessibleDescription().isEmpty());
}

TEST_F(PlayerBar, ADragOnTheBarFollowsThePointerAndSeeksOnceAtTheRelease) {
    KR_REQUIRE_TEST_PULSE();
    kr::test::PulseTurn turn;
    window.show();
    ASSERT_TRUE(loadTone(20));
    PlayerScrubber* bar = view->scrubber();
    // Playback never starts in this test, so the player's position can change only through a seek
    // and each signal counts as one.
    QSignalSpy seeks(model->mediaPlayer(), &QMediaPlayer::positionChanged);
    const qreal w = bar->width();

    // A quarter of the width is a quarter of 20 s, so the press alone already moves the shown
    // position to 5 s.
    send(bar, QEvent::MouseButtonPress, {w / 4, 8}, Qt::LeftButton);
    EXPECT_TRUE(model->isScrubbing());
    EXPECT_TRUE(model->isOpen()) << "a drag opens the bar";
    EXPECT_DOUBLE_EQ(model->current(), 5.0);
    // Three times the width would be 60 s; the position is held to the length, 20 s. The pointer
    // has also moved down to y 30, and the drag goes on.
    send(bar, QEvent::MouseMove, {w * 3, 30}, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(model->current(), 20.0) << "beyond the right end is the end";
    send(bar, QEvent::MouseMove, {-40, 8}, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(model->current(), 0.0) << "beyond the left end is the start";
    send(bar, QEvent::MouseMove, {w / 2, 8}, Qt::LeftButton);
    // During the drag only the model's current() moves; the player stays at 0 until the button is
    // let go.
    EXPECT_EQ(model->mediaPlayer()->position(), 0);
    // Lets anything still queued arrive, so that a count of zero really means no seek.
    QCoreApplication::processEvents();
    EXPECT_EQ(seeks.count(), 0);

    // Released at half the width: 0.5 × 20 s is 10 s, or 10000 ms in the player.
    send(bar, QEvent::MouseButtonRelease, {w / 2, 8}, Qt::NoButton);
    EXPECT_FALSE(model->isScrubbing());
    EXPECT_EQ(model->mediaPlayer()->position(), 10000);
    QCoreApplication::processEvents();
    EXPECT_EQ(seeks.count(), 1) << "one seek, at the release";
}

TEST_F(PlayerBar, SkipsTurnTheirGlyphUnlessMotionIsReduced) {
    window.show();
    PlayerButton* back = view->backButton();
    {
        // The guard lives only to the end of this block. With motion reduced the button must not
        // even create the animation, so the search by the object name "turn" finds none.
        kr::test::kit::MotionGuard still(true);
        model->skipBack();
        EXPECT_EQ(back->findChildren<QVariantAnimation*>(QStringLiteral("turn")).size(), 0);
        EXPECT_EQ(back->glyphAngle(), 0.0);
    }
    kr::test::kit::MotionGuard moving(false);
    model->skipBack();
    const auto turns = back->findChildren<QVariantAnimation*>(QStringLiteral("turn"));
    // Exactly one, although skipBack() ran twice: the first skip, with motion reduced, left
    // nothing behind.
    ASSERT_EQ(turns.size(), 1);
    // The glyph swings out and returns: about 40 degrees at half time, 0 at the end. Setting the
    // time by hand makes the check independent of the real clock.
    turns.first()->setCurrentTime(turns.first()->duration() / 2);
    EXPECT_NEAR(back->glyphAngle(), -40.0, 0.5) << "back turns counter-clockwise";
    turns.first()->setCurrentTime(turns.first()->duration());
    EXPECT_EQ(back->glyphAngle(), 0.0);

    model->skipForward();
    const auto forward =
        view->forwardButton()->findChildren<QVariantAnimation*>(QStringLiteral("turn"));
    ASSERT_EQ(forward.size(), 1);
    forward.first()->setCurrentTime(forward.first()->duration() / 2);
    EXPECT_NEAR(view->forwardButton()->glyphAngle(), 40.0, 0.5);
}

TEST_F(PlayerBar, TheCapsuleAndItsLineAreDrawnWhereTheyBelong) {
    KR_REQUIRE_TEST_PULSE();
    kr::test::PulseTurn turn;
    window.show();
    ASSERT_TRUE(loadTone(20));
    // Half of the 20 s, so that the samples at one quarter and three quarters of the width below
    // fall on either side of the played part's end.
    model->seek(10);
    const QImage image = kr::test::kit::render(view);
    const QRect capsule = view->capsuleRect();
    EXPECT_EQ(capsule.height(), AudioPlayerView::barHeight);
    // Inside the capsule it is filled; at the corner, outside the round end,
    // only the faint shadow.
    EXPECT_EQ(kr::test::kit::pixel(image, capsule.center().x(), capsule.top() + 3).alpha(), 255);
    EXPECT_LT(kr::test::kit::pixel(image, capsule.left() + 1, capsule.top() + 1).alpha(), 40);

    // The closed line: 2 px, 4.5 px above the bottom of the bar, filled half way.
    PlayerScrubber* bar = view->scrubber();
    const QPoint origin = bar->mapTo(view, QPoint(0, 0));
    // For a bar of height h the line covers h - 6.5 to h - 4.5. The pixel row h - 6 reaches from h
    // - 6 to h - 5 and lies wholly inside; its neighbours are covered only in part and would give
    // blended colours.
    const int y = origin.y() + bar->height() - 5 - 1; // inside the 2 px line
    const QColor filled = kr::test::kit::pixel(image, origin.x() + bar->width() / 4, y);
    const QColor track = kr::test::kit::pixel(image, origin.x() + bar->width() * 3 / 4, y);
    EXPECT_LT(filled.lightness(), track.lightness()) << "the played part is darker in the light";
    // Row h - 9 lies clear above the closed line, which starts at h - 6.5. An open line, 8 px
    // thick with 8.5 px below it, would reach into this row and darken it.
    const QColor above = kr::test::kit::pixel(image, origin.x() + bar->width() / 4, y - 3);
    EXPECT_GT(above.lightness(), 200) << "the closed line is thin";
}
