// The player model over a real Qt Multimedia player, playing generated
// recordings into the private sound server; the poll and the hover delay run
// on timers the tests move.
#include "KRCore/Settings.h"
#include "KRCore/UserDefaults.h"
#include "KRTestSupport.h"
#include "PlayerTestSupport.h"
#include "PulseTestSupport.h"
#include "player/AudioPlayerModel.h"
#include "player/OutputRoutes.h"
#include "player/PlaybackSpeed.h"

#include <QAudioOutput>
#include <QFile>
#include <QMediaPlayer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kr::ui;
using namespace std::chrono_literals;
using kr::test::processEventsUntil;
using kr::test::player::ManualTimers;
using kr::test::player::writeTone;

namespace {

class PlayerModel : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        defaults = std::make_shared<kr::UserDefaults>();
        timers = std::make_shared<ManualTimers>();
    }

    QString tone(const QString& name, double seconds) {
        const QString path = dir.filePath(name);
        writeTone(path, seconds);
        return path;
    }

    std::unique_ptr<AudioPlayerModel> makeModel() {
        return std::make_unique<AudioPlayerModel>(defaults, timers);
    }

    // Loads a recording and waits until it can play.
    static bool loadInto(AudioPlayerModel& model, const QString& path) {
        model.setRecording(path);
        return processEventsUntil([&] { return model.hasPlayer() || model.loadFailed(); }, 10000) &&
               model.hasPlayer();
    }

    static bool playerHasReached(AudioPlayerModel& model, double seconds) {
        return processEventsUntil(
            [&] { return model.mediaPlayer()->position() >= qint64(seconds * 1000); }, 15000);
    }

    QTemporaryDir dir;
    std::shared_ptr<kr::UserDefaults> defaults;
    std::shared_ptr<ManualTimers> timers;
};

} // namespace

TEST_F(PlayerModel, LoadsARecordingAndPlaysItAtTheStoredSpeed) {
    KR_REQUIRE_TEST_PULSE();
    kr::test::PulseTurn turn;
    defaults->set(kr::settings::playbackRate.key(), 1.5);
    auto model = makeModel();
    EXPECT_EQ(model->rate(), 1.5);
    ASSERT_TRUE(loadInto(*model, tone("twenty.wav", 20)));
    EXPECT_EQ(model->duration(), 20.0);
    EXPECT_EQ(model->current(), 0.0);
    EXPECT_FALSE(model->isPlaying());
    EXPECT_EQ(timers->pending(), 0) << "nothing is polled while paused";

    model->toggle();
    EXPECT_TRUE(model->isPlaying());
    QMediaPlayer* player = model->mediaPlayer();
    EXPECT_EQ(player->playbackRate(), 1.5);
    EXPECT_EQ(player->playbackState(), QMediaPlayer::PlayingState);
    EXPECT_EQ(timers->pending(), 1) << "one poll waits while playing";

    ASSERT_TRUE(playerHasReached(*model, 0.5));
    timers->advance(AudioPlayerModel::pollInterval);
    EXPECT_GE(model->current(), 0.5) << "the poll shows where the player is";
    EXPECT_TRUE(model->isPlaying());

    model->toggle();
    EXPECT_FALSE(model->isPlaying());
    EXPECT_EQ(player->playbackState(), QMediaPlayer::PausedState);
    EXPECT_EQ(timers->pending(), 0) << "pausing ends the poll";
}

TEST_F(PlayerModel, TheSoundItselfPlaysAtTheStoredSpeed) {
    KR_REQUIRE_TEST_PULSE();
    kr::test::PulseTurn turn;
    // Qt 6.4 changes the speed by resampling, so a steady 440 Hz tone is heard
    // at 440 Hz times the speed: the pitch on the sink tells how fast the
    // sound plays, whatever the position reports.
    const QString path = tone("heard.wav", 20);
    const QString sink = kr::test::pactl({QStringLiteral("get-default-sink")});
    const struct {
        const char* name;
        double stored;
        double speed;
    } cases[] = {
        {"the stored 1.5", 1.5, 1.5},
        {"a stored 0 plays at 1", 0.0, 1.0},
        {"a stored 2", 2.0, 2.0},
    };
    for (const auto& c : cases) {
        defaults->set(kr::settings::playbackRate.key(), c.stored);
        auto model = makeModel();
        ASSERT_TRUE(loadInto(*model, path)) << c.name;
        kr::test::player::SinkRecorder recorder(sink);
        ASSERT_TRUE(recorder.isRecording());
        model->toggle();
        // Real time: the sound has to play to be heard.
        processEventsUntil([] { return false; }, 2500);
        const double hertz = kr::test::player::heardFrequency(recorder.take());
        // Closer than the neighbouring speeds (a quarter apart at least).
        EXPECT_NEAR(hertz, 440 * c.speed, 440 * c.speed * 0.05) << c.name;
        model->toggle();
    }
}

TEST_F(PlayerModel, AStoredSpeedItCannotPlayFallsBackToOne) {
    KR_REQUIRE_TEST_PULSE();
    kr::test::PulseTurn turn;
    defaults->set(kr::settings::playbackRate.key(), 0.0);
    auto model = makeModel();
    EXPECT_EQ(model->rate(), 1.0);
    ASSERT_TRUE(loadInto(*model, tone("zero-rate.wav", 20)));
    model->toggle();
    EXPECT_EQ(model->mediaPlayer()->playbackRate(), 1.0);
    ASSERT_TRUE(playerHasReached(*model, 0.3)) << "a stored 0 must not stall playback";
    timers->advance(AudioPlayerModel::pollInterval);
    EXPECT_TRUE(model->isPlaying());
}

TEST_F(PlayerModel, SkipsStayWithinTheRecordingAndKeepThePlayState) {
    KR_REQUIRE_TEST_PULSE();
    kr::test::PulseTurn turn;
    auto model = makeModel();
    ASSERT_TRUE(loadInto(*model, tone("skips.wav", 20)));
    QMediaPlayer* player = model->mediaPlayer();
    const struct {
        const char* name;
        double from;
        bool forward;
        double to;
    } cases[] = {
        {"back from 10 s stops at the start", 10, false, 0},
        {"back from 16 s", 16, false, 1},
        {"forward from 2 s", 2, true, 17},
        {"forward 5 s before the end stops at the end", 15, true, 20},
        {"back from the end", 20, false, 5},
    };
    for (const auto& c : cases) {
        model->seek(c.from);
        c.forward ? model->skipForward() : model->skipBack();
        EXPECT_EQ(model->current(), c.to) << c.name;
        EXPECT_EQ(player->position(), qint64(c.to * 1000)) << c.name << ": the seek lands exactly";
        EXPECT_FALSE(model->isPlaying()) << c.name << ": a skip does not start playback";
    }
    EXPECT_EQ(model->backSkips(), 3);
    EXPECT_EQ(model->forwardSkips(), 2);

    // While playing, a skip keeps playing.
    model->seek(4);
    model->toggle();
    model->skipForward();
    EXPECT_GE(model->current(), 19.0);
    EXPECT_TRUE(model->isPlaying());
    EXPECT_EQ(player->playbackState(), QMediaPlayer::PlayingState);
}

TEST_F(PlayerModel, ADragMovesOnlyTheShownPositionUntilItsRelease) {
    KR_REQUIRE_TEST_PULSE();
    kr::test::PulseTurn turn;
    auto model = makeModel();
    ASSERT_TRUE(loadInto(*model, tone("drag.wav", 20)));
    QMediaPlayer* player = model->mediaPlayer();
    QSignalSpy seeks(player, &QMediaPlayer::positionChanged);

    for (double f : {0.1, 0.3, 0.55, 1.7, -0.4, 0.25}) {
        model->scrub(f, false);
        EXPECT_TRUE(model->isScrubbing());
        EXPECT_TRUE(model->isOpen()) << "a drag keeps the bar open";
    }
    EXPECT_EQ(model->current(), 5.0) << "the shown position follows the pointer";
    EXPECT_EQ(player->position(), 0) << "the player has not moved";
    QCoreApplication::processEvents();
    EXPECT_EQ(seeks.count(), 0);

    model->scrub(0.625, true);
    EXPECT_FALSE(model->isScrubbing());
    EXPECT_EQ(model->current(), 12.5);
    EXPECT_EQ(player->position(), 12500);
    QCoreApplication::processEvents();
    EXPECT_EQ(seeks.count(), 1) << "exactly one seek, at the release";

    // Beyond the ends a drag reads as the ends.
    model->scrub(3, true);
    EXPECT_EQ(model->current(), 20.0);
    model->scrub(-1, true);
    EXPECT_EQ(model->current(), 0.0);
}

TEST_F(PlayerModel, DraggingWhilePlayingLetsPlaybackGoOnAndThePollLeavesTheDragAlone) {
    KR_REQUIRE_TEST_PULSE();
    kr::test::PulseTurn turn;
    auto model = makeModel();
    ASSERT_TRUE(loadInto(*model, tone("drag-playing.wav", 20)));
    model->toggle();
    ASSERT_TRUE(playerHasReached(*model, 0.2));
    model->scrub(0.75, false);
    timers->advance(AudioPlayerModel::pollInterval);
    EXPECT_EQ(model->current(), 15.0) << "the poll does not overwrite the dragged position";
    EXPECT_TRUE(model->isPlaying());
    EXPECT_LT(model->mediaPlayer()->position(), 15000);
    model->scrub(0.75, true);
    EXPECT_EQ(model->mediaPlayer()->position(), 15000);
    EXPECT_TRUE(model->isPlaying());
}

TEST_F(PlayerModel, TheEndPausesWithTheClockAtTheLengthAndPlayStartsAgainFromZero) {
    KR_REQUIRE_TEST_PULSE();
    kr::test::PulseTurn turn;
    defaults->set(kr::settings::playbackRate.key(), 1.5);
    auto model = makeModel();
    ASSERT_TRUE(loadInto(*model, tone("end.wav", 20)));
    model->scrub(19.4 / 20, true);
    model->toggle();
    QMediaPlayer* player = model->mediaPlayer();
    ASSERT_TRUE(processEventsUntil(
        [&] { return player->mediaStatus() == QMediaPlayer::EndOfMedia; }, 15000));
    EXPECT_TRUE(model->isPlaying()) << "the model learns of the end from its poll";

    timers->advance(AudioPlayerModel::pollInterval);
    EXPECT_FALSE(model->isPlaying());
    EXPECT_EQ(model->current(), 20.0);
    EXPECT_EQ(timers->pending(), 0);

    model->toggle();
    EXPECT_TRUE(model->isPlaying());
    EXPECT_EQ(model->current(), 0.0);
    EXPECT_LT(player->position(), 1000);
    ASSERT_TRUE(playerHasReached(*model, 0.2)) << "it plays again";
}

TEST_F(PlayerModel, PlayRightBeforeTheEndStartsOverOnlyWithinFiftyMilliseconds) {
    KR_REQUIRE_TEST_PULSE();
    kr::test::PulseTurn turn;
    auto model = makeModel();
    ASSERT_TRUE(loadInto(*model, tone("near-end.wav", 20)));
    QMediaPlayer* player = model->mediaPlayer();

    model->seek(19.96);
    model->toggle();
    EXPECT_EQ(model->current(), 0.0) << "0.04 s before the end counts as the end";
    EXPECT_LT(player->position(), 1000);
    model->toggle();

    model->seek(19.94);
    model->toggle();
    EXPECT_EQ(model->current(), 19.94) << "0.06 s before the end plays the rest";
    EXPECT_GE(player->position(), 19940);
    model->toggle();
}

TEST_F(PlayerModel, ASpeedChangeAppliesAtOnceAndIsKept) {
    KR_REQUIRE_TEST_PULSE();
    kr::test::PulseTurn turn;
    auto model = makeModel();
    ASSERT_TRUE(loadInto(*model, tone("speed.wav", 20)));
    QSignalSpy changes(model.get(), &AudioPlayerModel::rateChanged);
    model->toggle();
    model->setRate(2.0);
    EXPECT_EQ(model->mediaPlayer()->playbackRate(), 2.0) << "while playing, at once";
    model->toggle();
    model->setRate(0.75);
    EXPECT_EQ(model->mediaPlayer()->playbackRate(), 0.75) << "while paused, for the next play";
    model->setRate(0.75);
    EXPECT_EQ(changes.count(), 2) << "an equal value notifies nobody";
    EXPECT_EQ(defaults->doubleValue(kr::settings::playbackRate.key()), 0.75);

    auto next = makeModel();
    EXPECT_EQ(next->rate(), 0.75) << "the next launch keeps the speed";
}

TEST_F(PlayerModel, AMissingOrUnplayableRecordingFailsWithoutAPlayer) {
    auto model = makeModel();
    QFile junk(dir.filePath("junk.wav"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(4096, '\x5a'));
    junk.close();

    const struct {
        const char* name;
        std::optional<QString> path;
    } cases[] = {
        {"no recording named", std::nullopt},
        {"a deleted file", dir.filePath("gone.wav")},
        {"a folder", dir.path()},
        {"not audio", junk.fileName()},
    };
    for (const auto& c : cases) {
        model->setRecording(c.path);
        ASSERT_TRUE(processEventsUntil([&] { return !model->isLoading(); }, 10000)) << c.name;
        EXPECT_TRUE(model->loadFailed()) << c.name;
        EXPECT_FALSE(model->hasPlayer()) << c.name;
        EXPECT_EQ(model->mediaPlayer(), nullptr) << c.name;
        model->toggle();
        model->skipForward();
        model->scrub(0.5, true);
        EXPECT_FALSE(model->isPlaying()) << c.name;
        model->hoverBar(true);
        timers->advance(AudioPlayerModel::hoverDelay);
        EXPECT_FALSE(model->isOpen()) << c.name << ": a failed load keeps the bar closed";
        model->hoverBar(false);
    }
}

TEST_F(PlayerModel, AFailureShowsOnlyForTheRecordingThatIsReallyMissing) {
    KR_REQUIRE_TEST_PULSE();
    kr::test::PulseTurn turn;
    auto model = makeModel();
    QSignalSpy failures(model.get(), &AudioPlayerModel::loadFailedChanged);
    const QString back = tone("back.wav", 3);
    for (const std::optional<QString>& before :
         {std::optional<QString>(dir.filePath("gone.wav")), std::optional<QString>()}) {
        model->setRecording(before);
        ASSERT_TRUE(model->loadFailed());
        // The next recording is there: nothing says it is unavailable while
        // it loads.
        model->setRecording(back);
        EXPECT_FALSE(model->loadFailed());
        EXPECT_FALSE(model->hasPlayer());
        ASSERT_TRUE(processEventsUntil([&] { return model->hasPlayer(); }));
        EXPECT_FALSE(model->loadFailed());
        EXPECT_EQ(model->duration(), 3.0);
    }
    EXPECT_EQ(failures.count(), 4) << "on and off once per missing recording";

    // A file that is there but is no recording fails when its load says so.
    QFile junk(dir.filePath("junk.wav"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(4096, '\x5a'));
    junk.close();
    model->setRecording(junk.fileName());
    EXPECT_FALSE(model->loadFailed());
    ASSERT_TRUE(processEventsUntil([&] { return model->loadFailed(); }, 10000));
    EXPECT_FALSE(model->hasPlayer());
}

TEST_F(PlayerModel, SwitchingRecordingsStopsTheOldOneAndOnlyTheLastLoadApplies) {
    KR_REQUIRE_TEST_PULSE();
    kr::test::PulseTurn turn;
    auto model = makeModel();
    ASSERT_TRUE(loadInto(*model, tone("first.wav", 20)));
    QPointer<QMediaPlayer> first = model->mediaPlayer();
    model->toggle();
    ASSERT_TRUE(playerHasReached(*model, 0.3));
    timers->advance(AudioPlayerModel::pollInterval);
    ASSERT_GT(model->current(), 0.0);

    // Two switches in a row: the first load is overtaken.
    const QString second = tone("second.wav", 7);
    const QString third = tone("third.wav", 5);
    model->setRecording(second);
    EXPECT_FALSE(model->isPlaying());
    EXPECT_FALSE(model->hasPlayer());
    EXPECT_EQ(model->current(), 0.0);
    EXPECT_EQ(model->duration(), 20.0) << "the old length shows while loading";
    EXPECT_EQ(timers->pending(), 0);
    model->setRecording(third);
    ASSERT_TRUE(processEventsUntil([&] { return model->hasPlayer(); }));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull()) << "the old player is gone";
    // Give a late answer for the overtaken load time to arrive; none may apply.
    processEventsUntil([] { return false; }, 300);
    EXPECT_EQ(model->duration(), 5.0);
    EXPECT_EQ(model->recording(), third);
}

TEST_F(PlayerModel, TheBarOpensAfterThePointerRestsAndClosesAsItLeaves) {
    KR_REQUIRE_TEST_PULSE();
    kr::test::PulseTurn turn;
    auto model = makeModel();
    ASSERT_TRUE(loadInto(*model, tone("hover.wav", 4)));
    QSignalSpy opens(model.get(), &AudioPlayerModel::openChanged);

    model->hoverBar(true);
    timers->advance(200ms);
    model->hoverBar(false);
    timers->advance(500ms);
    EXPECT_FALSE(model->isOpen()) << "0.2 s on the bar is too short";

    model->hoverBar(true);
    timers->advance(299ms);
    EXPECT_FALSE(model->isOpen());
    timers->advance(1ms);
    EXPECT_TRUE(model->isOpen()) << "0.3 s on the bar opens it";

    model->scrub(0.5, false);
    model->hoverBar(false);
    EXPECT_TRUE(model->isOpen()) << "leaving during a drag keeps it open";
    model->scrub(0.5, true);
    EXPECT_FALSE(model->isOpen()) << "the release outside closes it";
    EXPECT_EQ(opens.count(), 2);
}

TEST_F(PlayerModel, DisappearingPausesAndForgetsThePendingHover) {
    KR_REQUIRE_TEST_PULSE();
    kr::test::PulseTurn turn;
    auto model = makeModel();
    ASSERT_TRUE(loadInto(*model, tone("away.wav", 20)));
    model->toggle();
    model->hoverBar(true);
    model->viewDisappeared();
    EXPECT_FALSE(model->isPlaying());
    EXPECT_EQ(model->mediaPlayer()->playbackState(), QMediaPlayer::PausedState);
    EXPECT_EQ(timers->pending(), 0);
    timers->advance(1s);
    EXPECT_FALSE(model->isOpen());
}

TEST_F(PlayerModel, APauseFromElsewhereReachesTheModelThroughThePoll) {
    KR_REQUIRE_TEST_PULSE();
    kr::test::PulseTurn turn;
    auto model = makeModel();
    ASSERT_TRUE(loadInto(*model, tone("elsewhere.wav", 20)));
    model->toggle();
    model->mediaPlayer()->pause();
    EXPECT_TRUE(model->isPlaying());
    timers->advance(AudioPlayerModel::pollInterval);
    EXPECT_FALSE(model->isPlaying());
}
