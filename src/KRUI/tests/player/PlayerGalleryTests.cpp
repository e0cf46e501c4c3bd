// The player bar drawn in its states under a light and a dark palette (written
// as PNG files when KR_GALLERY_DIR names a folder), with the pixels it
// promises.
#include "../kit/KitTestSupport.h"
#include "KRCore/UserDefaults.h"
#include "KRTestSupport.h"
#include "PlayerTestSupport.h"
#include "PulseTestSupport.h"
#include "player/AudioPlayerModel.h"
#include "player/AudioPlayerView.h"
#include "player/PlayerScrubber.h"

#include <QTemporaryDir>
#include <QVariantAnimation>
#include <gtest/gtest.h>

using namespace kr::ui;
using namespace kr::test::kit;
using kr::test::processEventsUntil;
using kr::test::player::ManualTimers;

TEST(PlayerGallery, BarInItsStates) {
    KR_REQUIRE_TEST_PULSE();
    kr::test::PulseTurn turn;
    QTemporaryDir dir;
    const QString wav = dir.filePath("tone.wav");
    kr::test::player::writeTone(wav, 754.4);
    for (const Look look : {Look::light, Look::dark}) {
        GallerySheet sheet(QStringLiteral("player"), look);
        auto timers = std::make_shared<ManualTimers>();
        auto defaults = std::make_shared<kr::UserDefaults>();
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
        auto [failed, failedView] = bar(QStringLiteral("unavailable"), dir.filePath("gone.wav"));
        sheet.show();
        ASSERT_TRUE(processEventsUntil([&] { return closed->hasPlayer() && open->hasPlayer(); }));
        closed->seek(200);
        open->seek(500);
        open->hoverBar(true);
        timers->advance(AudioPlayerModel::hoverDelay);
        openView->openAnimation()->setCurrentTime(AudioPlayerView::openMs);
        EXPECT_EQ(openView->openness(), 1.0);
        sheet.write();
        (void)closedView;
        (void)failedView;
        (void)failed;
    }
}
