// The speed and output buttons: the press-and-release feel of a list button,
// the lists they open above themselves and what choosing a row does.
#include "../kit/KitTestSupport.h"
#include "KRCore/Messages.h"
#include "KRCore/UserDefaults.h"
#include "KRTestSupport.h"
#include "PlayerTestSupport.h"
#include "PulseTestSupport.h"
#include "kit/PressDisc.h"
#include "player/AudioPlayerModel.h"
#include "player/AudioPlayerView.h"
#include "player/OutputButton.h"
#include "player/OutputRoutes.h"
#include "player/PlaybackSpeed.h"
#include "player/PlayerListPopup.h"
#include "player/SpeedButton.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAudioOutput>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

using namespace kr;
using namespace kr::ui;
using namespace std::chrono_literals;
using kr::test::processEventsUntil;
using kr::test::player::ManualTimers;

namespace {

// The labels in the order of the rows. The cast is unchecked, so it holds only while each row is a
// QAbstractButton, and the list must not be null; callers assert that first.
QStringList texts(PlayerListPopup* list) {
    QStringList out;
    for (QWidget* row : list->rowWidgets())
        out << static_cast<QAbstractButton*>(row)->text();
    return out;
}

// The labels of the checked rows only, empty when no row is checked. Comparing the whole result
// with one label also proves that no second row is checked.
QStringList checked(PlayerListPopup* list) {
    QStringList out;
    for (QWidget* row : list->rowWidgets())
        if (static_cast<QAbstractButton*>(row)->isChecked())
            out << static_cast<QAbstractButton*>(row)->text();
    return out;
}

// Clicks a list button while its list is open, through the window system as
// a user's click comes (Qt hands the press to the open list, which closes):
// the list closes and does not open again; the next click opens it.
void expectAClickWhileOpenOnlyCloses(QWidget& window, ListButtonView* button,
                                     const std::function<PlayerListPopup*()>& list,
                                     ManualTimers& timers) {
    // Events go to the QWindow here, so the button's centre has to be given in window coordinates.
    const QPoint at = button->mapTo(&window, button->rect().center());
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, at);
    // A failed ASSERT returns from this helper only, and the calling test runs on. `list` is a
    // function because the popup is replaced between clicks and has to be asked for again.
    ASSERT_TRUE(processEventsUntil([&] { return list() != nullptr; }, 2000));
    // A QPointer, since the popup may be deleted when it closes; it then turns null instead of
    // dangling.
    QPointer<PlayerListPopup> shown = list();
    ASSERT_TRUE(button->isListOpen());
    // Lets the first click's release run out, so that the pressed state checked below can come
    // only from the second press.
    timers.advance(ListButtonView::releaseAfterShow);

    // Press and release are sent apart, because the state between them matters: the list is gone
    // but the disc is lit.
    QTest::mousePress(window.windowHandle(), Qt::LeftButton, {}, at);
    QCoreApplication::processEvents();
    // Closed may mean hidden or already deleted; both are accepted.
    EXPECT_TRUE(shown.isNull() || !shown->isVisible());
    EXPECT_FALSE(button->isListOpen());
    EXPECT_TRUE(button->isPressed()) << "the press lights the disc";
    QTest::mouseRelease(window.windowHandle(), Qt::LeftButton, {}, at);
    // A list opens at the release, so this is the moment at which it could wrongly come back.
    QCoreApplication::processEvents();
    EXPECT_EQ(list(), nullptr) << "the list did not open again";
    EXPECT_FALSE(button->isPressed()) << "the release lets the disc go";

    // Holding back the opening must last for one click only; the next one opens the list as usual.
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, at);
    EXPECT_TRUE(processEventsUntil([&] { return list() != nullptr; }, 2000));
    // An open popup would take the next mouse press, so it is closed before the helper ends.
    if (PlayerListPopup* again = list())
        again->close();
}

// A window with the speed button in its lower part, so that there is room
// for the list above it.
class SpeedButtonTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.setPalette(kr::test::kit::palette(kr::test::kit::Look::light));
        window.setGeometry(100, 400, 300, 120);
        // The window owns the button and deletes it. The button shares the manual clock with the
        // test, which can thus decide when the disc goes out.
        button = new SpeedButton(timers, &window);
        button->move(130, 60);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // Sends straight to the button, in its own coordinates and past the window system. A point
    // outside the button still reaches it, as in a real drag while the mouse is held.
    void press(QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        QMouseEvent e(type, at, button->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(button, &e);
    }
    // Both halves are delivered before this returns, so a test can read `button->list()` right
    // after it.
    void click() {
        const QPoint centre = button->rect().center();
        press(QEvent::MouseButtonPress, centre, Qt::LeftButton);
        press(QEvent::MouseButtonRelease, centre, Qt::NoButton);
    }

    std::shared_ptr<ManualTimers> timers = std::make_shared<ManualTimers>();
    QWidget window;
    SpeedButton* button = nullptr;
};

} // namespace

TEST_F(SpeedButtonTest, ShowsItsRateAsTextAndNamesItselfForAssistiveTechnologies) {
    // The rate before any setRate() is 1, and the text drops needless decimals: "1×", not "1.0×".
    EXPECT_EQ(button->text(), QString::fromUtf8("1×"));
    button->setRate(0.75);
    EXPECT_EQ(button->text(), QString::fromUtf8("0.75×"));
    EXPECT_EQ(button->toolTip(), KestrelRoom::tr("Playback speed"));
    QAccessibleInterface* picker = QAccessible::queryAccessibleInterface(button);
    ASSERT_NE(picker, nullptr);
    // Offered as a combo box, not a plain button, so the current rate can be read as its value
    // apart from its name.
    EXPECT_EQ(picker->role(), QAccessible::ComboBox);
    EXPECT_EQ(picker->text(QAccessible::Name), KestrelRoom::tr("Playback speed"));
    EXPECT_EQ(picker->text(QAccessible::Value), QString::fromUtf8("0.75×"));
}

TEST_F(SpeedButtonTest, AClickLightsTheDiscOpensTheListAboveAndLetsGoSoonAfter) {
    button->setRate(1.0);
    const QPoint centre = button->rect().center();
    press(QEvent::MouseButtonPress, centre, Qt::LeftButton);
    EXPECT_TRUE(button->isPressed()) << "mouse-down lights the disc";
    EXPECT_TRUE(button->pressDisc()->isPressed());
    // The press only lights the disc; the list must wait for the release.
    EXPECT_EQ(button->list(), nullptr);
    press(QEvent::MouseButtonRelease, centre, Qt::NoButton);

    PlayerListPopup* list = button->list();
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->isVisible());
    EXPECT_TRUE(button->isListOpen());
    // Both sides are global coordinates: the list's lowest line may not go below the button's top
    // edge.
    EXPECT_LE(list->geometry().bottom(), button->mapToGlobal(QPoint(0, 0)).y()) << "above";
    EXPECT_EQ(list->rowWidgets().first()->width(), SpeedButton::listWidth);
    // The order counts: other tests here pick 1.5× as row 3, counted from 0.
    EXPECT_EQ(texts(list), (QStringList{QString::fromUtf8("0.75×"), QString::fromUtf8("1×"),
                                        QString::fromUtf8("1.25×"), QString::fromUtf8("1.5×"),
                                        QString::fromUtf8("2×")}));
    EXPECT_EQ(checked(list), QStringList{QString::fromUtf8("1×")});
    // Padding and frame count twice, for top and bottom, around the five rows. Adding a speed
    // changes the 5 here and the list above.
    EXPECT_EQ(list->height(), 2 * PlayerListPopup::verticalPadding +
                                  5 * PlayerListPopup::rowHeight + 2 * list->frameWidth());

    // The disc must stay lit up to the last millisecond and go out exactly on time; afterwards no
    // timer may be left waiting.
    timers->advance(ListButtonView::releaseAfterShow - 1ms);
    EXPECT_TRUE(button->isPressed());
    timers->advance(1ms);
    EXPECT_FALSE(button->isPressed()) << "the disc goes out 0.1 s after the list shows";
    EXPECT_EQ(timers->pending(), 0);
}

TEST_F(SpeedButtonTest, ChoosingASpeedReportsItAndClosesTheList) {
    QSignalSpy chosen(button, &SpeedButton::rateChosen);
    click();
    QPointer<PlayerListPopup> list = button->list();
    ASSERT_TRUE(list);
    // Counted from 0, row 3 follows 0.75×, 1× and 1.25×, so it is 1.5×.
    QTest::mouseClick(list->rowWidgets().at(3), Qt::LeftButton);
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.first().first().toDouble(), 1.5);
    // The popup has to be deleted, not just hidden, and that may take a turn of the event loop;
    // the QPointer turning null shows it.
    EXPECT_TRUE(processEventsUntil([&] { return list.isNull(); }, 2000));
    EXPECT_FALSE(button->isListOpen());
}

TEST_F(SpeedButtonTest, ASpeedOutsideTheListShowsAsItIsWithNoRowChecked) {
    // 1.1 is none of the five offered speeds. It is shown unrounded, and the nearest row, 1×, must
    // not be checked in its place.
    button->setRate(1.1);
    EXPECT_EQ(button->text(), QString::fromUtf8("1.1×"));
    click();
    ASSERT_NE(button->list(), nullptr);
    EXPECT_TRUE(checked(button->list()).isEmpty());
}

TEST_F(SpeedButtonTest, PressDragOutAndReleaseOutsideOpensNothing) {
    const QPoint centre = button->rect().center();
    // 30 px beyond the right edge at the same height, clearly outside the button.
    const QPoint outside(button->width() + 30, centre.y());
    press(QEvent::MouseButtonPress, centre, Qt::LeftButton);
    press(QEvent::MouseMove, outside, Qt::LeftButton);
    EXPECT_FALSE(button->isPressed()) << "the disc goes out on leaving";
    press(QEvent::MouseMove, centre, Qt::LeftButton);
    EXPECT_TRUE(button->isPressed()) << "and lights again on coming back";
    press(QEvent::MouseMove, outside, Qt::LeftButton);
    press(QEvent::MouseButtonRelease, outside, Qt::NoButton);
    EXPECT_FALSE(button->isPressed());
    EXPECT_EQ(button->list(), nullptr);
    // No list was shown, so no timed release may have been started either.
    EXPECT_EQ(timers->pending(), 0);
}

TEST_F(SpeedButtonTest, AClickWhileTheListIsOpenClosesItWithoutReopeningIt) {
    expectAClickWhileOpenOnlyCloses(
        window, button, [this] { return button->list(); }, *timers);
}

TEST_F(SpeedButtonTest, AClickOnTheOutputButtonWhileItsListIsOpenOnlyClosesIt) {
    OutputRoutes routes(timers);
    // The window gives this button the room above it that its list needs, as it does for the speed
    // button.
    auto* output = new OutputButton(&routes, timers, &window);
    output->move(200, 60);
    output->show();
    expectAClickWhileOpenOnlyCloses(
        window, output, [output] { return output->list(); }, *timers);
}

TEST_F(SpeedButtonTest, WithoutAListTheDiscGoesOutAfterASecond) {
    // The base list button shows no list: its release comes after 1 s.
    ListButtonView bare(timers, &window);
    // `bare` is on the stack with the window as its parent. It is destroyed first, at the end of
    // the test, and so leaves the window's children before the window would delete it.
    bare.show();
    bare.open();
    EXPECT_TRUE(bare.isPressed());
    // With no list to wait for, the release takes 1 s instead of the 0.1 s after a list shows;
    // again both sides of the limit are checked.
    timers->advance(ListButtonView::releaseWithoutList - 1ms);
    EXPECT_TRUE(bare.isPressed());
    timers->advance(1ms);
    EXPECT_FALSE(bare.isPressed());
}

TEST_F(SpeedButtonTest, APendingReleaseNeverReachesAButtonThatIsGone) {
    auto* doomed = new SpeedButton(timers, &window);
    doomed->show();
    doomed->open();
    // open() has left a timed release waiting, otherwise the deletion below would prove nothing.
    EXPECT_GE(timers->pending(), 1);
    delete doomed;
    EXPECT_EQ(timers->pending(), 0);
    // Goes past both release delays, 0.1 s and 1 s; a callback that outlived its button would run
    // here on freed memory.
    timers->advance(2s);
}

TEST_F(SpeedButtonTest, DisabledItTakesNoClicksAndTheKeyboardOpensItWhenEnabled) {
    button->setEnabled(false);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(button->list(), nullptr);
    EXPECT_FALSE(button->isPressed());

    button->setEnabled(true);
    // The key is handled by the button itself: Space must open the list as a click does.
    button->setFocus();
    QTest::keyClick(button, Qt::Key_Space);
    EXPECT_NE(button->list(), nullptr);
}

TEST(SpeedButtonInTheBar, AChosenSpeedIsPlayedAndKeptForTheNextLaunch) {
    KR_REQUIRE_TEST_PULSE();
    kr::test::PulseTurn turn;
    QTemporaryDir dir;
    // Both models of this test get this file, which is how the second one learns the choice of the
    // first.
    const QString settings = dir.filePath(QStringLiteral("Defaults.json"));
    const QString wav = dir.filePath(QStringLiteral("tone.wav"));
    kr::test::player::writeTone(wav, 20);
    auto timers = std::make_shared<ManualTimers>();
    auto model =
        std::make_unique<AudioPlayerModel>(std::make_shared<kr::UserDefaults>(settings), timers);
    // Declared after the model, so the view is destroyed before the model it points to.
    AudioPlayerView view(model.get());
    view.show();
    model->setRecording(wav);
    ASSERT_TRUE(processEventsUntil([&] { return model->hasPlayer(); }));
    SpeedButton* speed = view.speedButton();
    EXPECT_TRUE(speed->isEnabled());
    speed->open();
    ASSERT_NE(speed->list(), nullptr);
    QTest::mouseClick(speed->list()->rowWidgets().at(3), Qt::LeftButton);
    // One click has to reach three places: the model, the player behind it and the button's own
    // text.
    EXPECT_EQ(model->rate(), 1.5);
    EXPECT_EQ(model->mediaPlayer()->playbackRate(), 1.5);
    EXPECT_EQ(speed->text(), QString::fromUtf8("1.5×"));

    // The next launch reads the file again.
    AudioPlayerModel next(std::make_shared<kr::UserDefaults>(settings), timers);
    // The first model still exists, so the speed must have been stored when it was chosen and not
    // on the way out.
    EXPECT_EQ(next.rate(), 1.5);
}

TEST(OutputButtonInTheBar, IsDimmedAndDisabledWithoutARecording) {
    auto model = std::make_unique<AudioPlayerModel>(std::make_shared<kr::UserDefaults>(),
                                                    std::make_shared<ManualTimers>());
    AudioPlayerView view(model.get());
    view.show();
    model->setRecording(std::nullopt);
    OutputButton* output = view.outputButton();
    EXPECT_FALSE(output->isEnabled());
    EXPECT_EQ(output->toolTip(), KestrelRoom::tr("Choose where the recording plays"));
    QAccessibleInterface* button = QAccessible::queryAccessibleInterface(output);
    EXPECT_EQ(button->role(), QAccessible::Button);
    EXPECT_EQ(button->text(QAccessible::Name), KestrelRoom::tr("Output"));
    // A disabled button offers no press action, so assistive technologies cannot get round the
    // disabled state either.
    EXPECT_TRUE(button->actionInterface()->actionNames().isEmpty());
    QTest::mouseClick(output, Qt::LeftButton);
    EXPECT_EQ(output->list(), nullptr);

    // Drawn at 40%: the glyph's darkest pixel is far from full ink.
    view.setPalette(kr::test::kit::palette(kr::test::kit::Look::light));
    const QImage image = kr::test::kit::render(output);
    // Edge pixels of the glyph are only partly covered, so the strongest alpha in the whole image
    // is taken as its true ink.
    int strongest = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            strongest = std::max(strongest, kr::test::kit::pixel(image, x, y).alpha());
    // 255 × 0.87 × 0.4 rounds to 89, so 85 to 93 passes. At full strength the value would be about
    // 222.
    EXPECT_NEAR(strongest, qRound(255 * 0.87 * 0.4), 4);
}

TEST(OutputButtonInTheBar, ListsTheRoutesAndMovesPlaybackToTheChosenOne) {
    KR_REQUIRE_TEST_PULSE();
    kr::test::PulseTurn turn;
    // The process id keeps the sink's name apart from that of another test run on the same server.
    const QString sink =
        QStringLiteral("kr_player_list_%1").arg(QCoreApplication::applicationPid());
    // The sink has two names: the sink name becomes the device id, and the description is the
    // label of its row. The module is declared first and so outlives the view and the model that
    // play on it.
    kr::test::PulseModule second(QStringLiteral("module-null-sink"),
                                 {QStringLiteral("sink_name=") + sink,
                                  QStringLiteral("sink_properties=device.description=Headphones")});
    QTemporaryDir dir;
    const QString wav = dir.filePath(QStringLiteral("tone.wav"));
    kr::test::player::writeTone(wav, 20);
    auto timers = std::make_shared<ManualTimers>();
    auto model = std::make_unique<AudioPlayerModel>(std::make_shared<kr::UserDefaults>(), timers);
    AudioPlayerView view(model.get());
    view.setGeometry(100, 400, 560, view.height());
    view.show();
    model->setRecording(wav);
    ASSERT_TRUE(processEventsUntil([&] { return model->hasPlayer(); }));
    OutputButton* output = view.outputButton();
    ASSERT_TRUE(output->isEnabled());

    // Assistive technologies press it as a click does.
    QAccessible::queryAccessibleInterface(output)->actionInterface()->doAction(
        QAccessibleActionInterface::pressAction());
    QPointer<PlayerListPopup> list = output->list();
    ASSERT_TRUE(list);
    EXPECT_TRUE(output->isPressed());
    const QStringList rows = texts(list);
    // At least three rows: the system default, the server's own sink and the one added here. More
    // are allowed, as other devices may exist.
    ASSERT_GE(rows.size(), 3);
    EXPECT_EQ(rows.first(), KestrelRoom::tr("System default"));
    EXPECT_TRUE(rows.contains(QStringLiteral("Headphones")));
    EXPECT_EQ(checked(list), QStringList{KestrelRoom::tr("System default")});

    // texts() keeps the order of the rows, so a label's index there is also the index of its
    // widget.
    QTest::mouseClick(list->rowWidgets().at(int(rows.indexOf(QStringLiteral("Headphones")))),
                      Qt::LeftButton);
    EXPECT_EQ(model->routes()->chosen(), sink.toUtf8());
    ASSERT_TRUE(processEventsUntil([&] { return list.isNull(); }, 2000));
    // The choice is recorded at once, but playback changes over through the event loop, so the
    // device has to be waited for.
    ASSERT_TRUE(processEventsUntil(
        [&] { return model->mediaPlayer()->audioOutput()->device().id() == sink.toUtf8(); }));

    output->open();
    ASSERT_NE(output->list(), nullptr);
    // The list opened anew must take its check mark from the recorded choice; the old popup is
    // gone.
    EXPECT_EQ(checked(output->list()), QStringList{QStringLiteral("Headphones")});
    output->list()->close();
}
