// The player bar drawn in its states under a light and a dark palette (written
// as PNG files when KR_GALLERY_DIR names a folder), with the pixels it
// promises.
#include "../kit/KitTestSupport.h"
#include "KRCore/UserDefaults.h"
#include "KRTestSupport.h"
#include "PlayerTestSupport.h"
#include "PulseTestSupport.h"
#include "kit/PressDisc.h"
#include "player/AudioPlayerModel.h"
#include "player/AudioPlayerView.h"
#include "player/OutputButton.h"
#include "player/OutputRoutes.h"
#include "player/PlayerListPopup.h"
#include "player/PlayerScrubber.h"
#include "player/SpeedButton.h"

#include <QDir>
#include <QHBoxLayout>
#include <QTemporaryDir>
#include <QVariantAnimation>
#include <gtest/gtest.h>

using namespace kr::ui;
using namespace kr::test::kit;
using kr::test::processEventsUntil;
using kr::test::player::ManualTimers;

// Both looks run the same steps, with a sheet, timers, defaults and models made anew inside the
// loop, so that nothing set up for the light pass carries over into the dark one. The tone file is
// shared, as it is written once and then just read. Time in the bars is set by hand (the timers'
// clock, the animation's current time), so the picture does not hang on how fast the machine is.
TEST(PlayerGallery, BarInItsStates) {
    KR_REQUIRE_TEST_PULSE();
    kr::test::PulseTurn turn;
    QTemporaryDir dir;
    const QString wav = dir.filePath("tone.wav");
    // By the rounding that LibraryPlayer::clock keeps, 754.4 s counts as 754 s, which reads 12:34.
    // The length also leaves room for the seeks to 200 and 500 below.
    kr::test::player::writeTone(wav, 754.4);
    for (const Look look : {Look::light, Look::dark}) {
        GallerySheet sheet(QStringLiteral("player"), look);
        auto timers = std::make_shared<ManualTimers>();
        auto defaults = std::make_shared<kr::UserDefaults>();
        // The vector may move its pointers as it grows, but the models they own stay where they
        // are, so a raw pointer handed out for an earlier bar stays valid when a later one is
        // added.
        std::vector<std::unique_ptr<AudioPlayerModel>> models;
        auto bar = [&](const QString& caption, std::optional<QString> path) {
            models.push_back(std::make_unique<AudioPlayerModel>(defaults, timers));
            AudioPlayerModel* m = models.back().get();
            m->setTitle(QStringLiteral("Quarterly planning with the design team"));
            m->setRecording(path);
            auto* view = new AudioPlayerView(m);
            view->setFixedWidth(560);
            sheet.add(caption, view);
            return std::pair{m, view};
        };
        auto [closed, closedView] = bar(QStringLiteral("closed"), wav);
        auto [open, openView] = bar(QStringLiteral("open"), wav);
        // No file is ever written under this name, so the path points at nothing inside a folder
        // that does exist.
        auto [failed, failedView] = bar(QStringLiteral("unavailable"), dir.filePath("gone.wav"));
        sheet.show();
        // Only the two bars with a real file are waited for. The init captures give the structured
        // bindings names of their own, because not every compiler lets a lambda capture a binding
        // directly.
        ASSERT_TRUE(processEventsUntil(
            [&c = closed, &o = open] { return c->hasPlayer() && o->hasPlayer(); }));
        // The seeks come after the wait, when both models have a player. 200 s and 500 s differ,
        // so the two bars stand at different places.
        closed->seek(200);
        open->seek(500);
        open->hoverBar(true);
        // ManualTimers also runs an action that is due exactly at the new time, so moving on by
        // the delay itself is enough.
        timers->advance(AudioPlayerModel::hoverDelay);
        // Setting the animation's time to its full length puts the bar in its final state at once,
        // without waiting for real frames; that is why the openness can be compared with exactly
        // 1.0.
        openView->openAnimation()->setCurrentTime(AudioPlayerView::openMs);
        EXPECT_EQ(openView->openness(), 1.0);
        sheet.write();
        (void)closedView;
        (void)failedView;
        (void)failed;
    }
}

TEST(PlayerGallery, ListsAndListButtons) {
    for (const Look look : {Look::light, Look::dark}) {
        auto timers = std::make_shared<ManualTimers>();
        QWidget window;
        window.setPalette(palette(look));
        window.setAutoFillBackground(true);
        window.setGeometry(100, 400, 200, 60);
        auto* row = new QHBoxLayout(&window);
        auto* speed = new SpeedButton(timers, &window);
        auto* pressedSpeed = new SpeedButton(timers, &window);
        auto* disabledSpeed = new SpeedButton(timers, &window);
        OutputRoutes routes(timers);
        auto* output = new OutputButton(&routes, timers, &window);
        // Two rates with different texts ("1.25×" and "0.75×"); the third button keeps the rate it
        // was made with.
        speed->setRate(1.25);
        pressedSpeed->setRate(0.75);
        disabledSpeed->setEnabled(false);
        for (QWidget* w :
             std::initializer_list<QWidget*>{speed, pressedSpeed, disabledSpeed, output})
            row->addWidget(w);
        window.show();

        speed->open();
        ASSERT_NE(speed->list(), nullptr);
        // The press is set on the disc itself, with the disc's present colour, and its animation
        // is then moved to the end. No mouse event is needed, and the picture shows the finished
        // press.
        pressedSpeed->pressDisc()->update(true, pressedSpeed->pressDisc()->color());
        pressedSpeed->pressDisc()->animation()->setCurrentTime(PressDisc::kPressMs);
        const QImage buttons = render(&window, 2.0);
        const QImage speeds = render(speed->list(), 2.0);
        // The frame adds its width on both sides and the picture is drawn at scale 2. With rows of
        // 140 and a frame of 1, for example, that makes (140 + 2) * 2 = 284 pixels.
        EXPECT_EQ(speeds.width(), (SpeedButton::listWidth + 2 * speed->list()->frameWidth()) * 2)
            << "rows 140 wide inside the list's frame";
        // The picture of the list is already taken, so the list can go before the second button
        // opens its own.
        speed->list()->close();
        output->open();
        ASSERT_NE(output->list(), nullptr);
        const QImage outputs = render(output->list(), 2.0);
        output->list()->close();

        const QString dir = qEnvironmentVariable("KR_GALLERY_DIR");
        // Without the folder's name the pictures are still drawn and checked; they are just not
        // saved.
        if (!dir.isEmpty()) {
            QDir().mkpath(dir);
            // The look's name is part of the file name, so the dark pass does not overwrite the
            // pictures of the light one.
            const QString suffix =
                QLatin1Char('-') + QLatin1String(lookName(look)) + QStringLiteral(".png");
            buttons.save(QDir(dir).filePath(QStringLiteral("player-buttons") + suffix));
            speeds.save(QDir(dir).filePath(QStringLiteral("player-speeds") + suffix));
            outputs.save(QDir(dir).filePath(QStringLiteral("player-outputs") + suffix));
        }
    }
}
