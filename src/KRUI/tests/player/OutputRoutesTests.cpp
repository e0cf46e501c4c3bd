// The output list and the switch of playback between devices, against the
// private sound server with a second null sink loaded for the test.
#include "KRCore/Messages.h"
#include "KRCore/UserDefaults.h"
#include "KRTestSupport.h"
#include "PlayerTestSupport.h"
#include "PulseTestSupport.h"
#include "player/AudioPlayerModel.h"
#include "player/OutputRoutes.h"

#include <QAudioOutput>
#include <QCoreApplication>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kr;
using namespace kr::ui;
using namespace std::chrono_literals;
using kr::test::processEventsUntil;
using kr::test::player::hears;
using kr::test::player::listen;
using kr::test::player::loudest;
using kr::test::player::ManualTimers;
using kr::test::player::writeTone;

namespace {

// A second output device for the test, gone at the end of the scope.
struct SecondSink {
    SecondSink()
        : name(QStringLiteral("kr_player_second_%1").arg(QCoreApplication::applicationPid())),
          module(QStringLiteral("module-null-sink"),
                 {QStringLiteral("sink_name=") + name,
                  QStringLiteral("sink_properties=device.description=Second")}) {}
    // Must stay above `module`: members are initialised in the order of declaration, and the
    // module's arguments are built from this name.
    QString name;
    kr::test::PulseModule module;
};

// Looks for the id and not for the shown name; for these devices the id is the sink name as UTF-8
// bytes.
bool lists(const OutputRoutes& routes, const QString& id) {
    for (const auto& r : routes.routes())
        if (r.id == id.toUtf8())
            return true;
    return false;
}

// Asks the server through pactl instead of Qt, so the expected value does not come from the code
// under test.
QString defaultSink() {
    return kr::test::pactl({QStringLiteral("get-default-sink")});
}

class PlayerOutput : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        recording = dir.filePath("tone.wav");
        // 20 s is long enough that the recording does not run out during the waits of up to 5 s
        // for sound.
        writeTone(recording, 20);
        model = std::make_unique<AudioPlayerModel>(std::make_shared<kr::UserDefaults>(), timers);
    }

    // Loads the recording and plays it.
    bool play() {
        model->setRecording(recording);
        // Leaves before toggle() when no player came, so that the position below is never read
        // through a missing one.
        if (!processEventsUntil([&] { return model->hasPlayer(); }))
            return false;
        model->toggle();
        // A position past 100 ms proves that playback really moves, which the playing state alone
        // would not.
        return processEventsUntil([&] { return model->mediaPlayer()->position() > 100; });
    }

    // Needs a player: call it only once hasPlayer() is true.
    QByteArray outputId() const { return model->mediaPlayer()->audioOutput()->device().id(); }
    // The player on the chosen route has taken over.
    bool playsOn(const QByteArray& id) {
        // hasPlayer() stands first because a change of route may leave the model without a player
        // for a while, and outputId() reads through it.
        return processEventsUntil([&] { return model->hasPlayer() && outputId() == id; });
    }

    QTemporaryDir dir;
    QString recording;
    std::shared_ptr<ManualTimers> timers = std::make_shared<ManualTimers>();
    std::unique_ptr<AudioPlayerModel> model;
};

} // namespace

TEST_F(PlayerOutput, ListsTheSystemDefaultFirstThenEveryDevice) {
    KR_REQUIRE_TEST_PULSE();
    kr::test::PulseTurn turn;
    OutputRoutes* routes = model->routes();
    ASSERT_FALSE(routes->routes().isEmpty());
    // The empty id stands for the system default; choosing `{}` further down means the same entry.
    EXPECT_EQ(routes->routes().first().id, QByteArray());
    EXPECT_EQ(routes->routes().first().name, KestrelRoom::tr("System default"));
    EXPECT_TRUE(routes->isChosen(routes->routes().first()));
    EXPECT_TRUE(lists(*routes, defaultSink()));

    QSignalSpy changes(routes, &OutputRoutes::routesChanged);
    // Showing the list starts the watch over the devices, and it must be on before the second sink
    // appears.
    routes->setListShown(true);
    // An optional, so that reset() can unplug the device in the middle of the test.
    std::optional<SecondSink> second;
    second.emplace();
    // A copy, because the sink's own string is destroyed by the reset() below while the name is
    // still needed.
    const QString name = second->name;
    // While the list shows, it follows the devices as they come and go.
    ASSERT_TRUE(processEventsUntil([&] {
        // Each round needs both: the wait lets the news of the device in through the event loop,
        // and the manual clock has to be moved for the watch to look again.
        timers->advance(OutputRoutes::watchInterval);
        return lists(*routes, name);
    }));
    for (const auto& r : routes->routes()) {
        if (r.id == name.toUtf8()) {
            EXPECT_EQ(r.name, QStringLiteral("Second"));
        }
    }
    second.reset();
    ASSERT_TRUE(processEventsUntil([&] {
        timers->advance(OutputRoutes::watchInterval);
        return !lists(*routes, name);
    }));
    // One change for the arrival and one for the removal; further ones are allowed, since the
    // count of notices from the server is not fixed.
    EXPECT_GE(changes.count(), 2);

    routes->setListShown(false);
    EXPECT_EQ(timers->pending(), 0)
        << "nothing is watched with the list closed and no device chosen";
}

TEST_F(PlayerOutput, ChoosingTheSecondSinkMovesPlaybackThere) {
    KR_REQUIRE_TEST_PULSE();
    kr::test::PulseTurn turn;
    SecondSink second;
    ASSERT_TRUE(play());
    const QByteArray before = outputId();
    EXPECT_EQ(before, defaultSink().toUtf8());

    OutputRoutes* routes = model->routes();
    QSignalSpy chosen(routes, &OutputRoutes::chosenChanged);
    // Read before the switch, as the lower limit for where the new output has to go on.
    const qint64 position = model->mediaPlayer()->position();
    routes->choose(second.name.toUtf8());
    EXPECT_EQ(chosen.count(), 1);
    EXPECT_EQ(routes->chosen(), second.name.toUtf8());
    ASSERT_TRUE(playsOn(second.name.toUtf8())) << "the device changed";
    EXPECT_TRUE(model->isPlaying());
    EXPECT_EQ(model->mediaPlayer()->playbackState(), QMediaPlayer::PlayingState);
    EXPECT_GE(model->mediaPlayer()->position(), position) << "it goes on where it was";

    // Sound on the second sink is awaited first, so the changeover is complete before the default
    // sink is tested for silence.
    EXPECT_TRUE(hears(second.name, 5s)) << "the second sink hears the recording";
    EXPECT_LT(loudest(listen(defaultSink(), 500ms)), 0.01) << "and the default one no longer does";

    // A recording loaded later plays on the chosen device too.
    model->setRecording(recording);
    ASSERT_TRUE(processEventsUntil([&] { return model->hasPlayer(); }));
    // The choice belongs to the routes and not to one player, so it must survive the loading of a
    // recording.
    EXPECT_EQ(outputId(), second.name.toUtf8());

    // Switching while paused works as well, and keeps the player paused.
    model->seek(7);
    // The empty id goes back to the system default. The 7 s set just before must turn up as 7000
    // ms in the player that takes over.
    routes->choose({});
    ASSERT_TRUE(playsOn(QMediaDevices::defaultAudioOutput().id()));
    EXPECT_FALSE(model->isPlaying());
    EXPECT_EQ(model->mediaPlayer()->position(), 7000);
    EXPECT_NE(model->mediaPlayer()->playbackState(), QMediaPlayer::PlayingState);
}

TEST_F(PlayerOutput, TheSystemDefaultFollowsTheServersDefaultOutput) {
    KR_REQUIRE_TEST_PULSE();
    kr::test::PulseTurn turn;
    SecondSink second;
    ASSERT_TRUE(play());
    ASSERT_TRUE(model->routes()->chosen().isEmpty());
    // Sound on the old default comes first; without it, the later check would not show that
    // playback moved.
    ASSERT_TRUE(hears(defaultSink(), 5s));

    // The user makes another output the system's default (headphones plugged
    // in): what plays on "System default" goes there, without a new player.
    QMediaPlayer* player = model->mediaPlayer();
    kr::test::DefaultDevice headphones(kr::test::DefaultDevice::sink, second.name);
    EXPECT_TRUE(hears(second.name, 5s)) << "playback followed the default";
    // Unlike choose(), a change of the server's default must not replace the player: the very same
    // object goes on.
    EXPECT_EQ(model->mediaPlayer(), player);
    EXPECT_TRUE(model->isPlaying());
}

TEST_F(PlayerOutput, ARemovedDeviceFallsBackToTheDefaultAndPlaybackGoesOn) {
    KR_REQUIRE_TEST_PULSE();
    kr::test::PulseTurn turn;
    std::optional<SecondSink> second;
    second.emplace();
    ASSERT_TRUE(play());
    OutputRoutes* routes = model->routes();
    routes->choose(second->name.toUtf8());
    ASSERT_TRUE(playsOn(second->name.toUtf8()));
    // The list is closed here, but a chosen device is watched all the same, so that its removal is
    // noticed.
    EXPECT_EQ(timers->pending(), 2) << "the poll and the watch over the chosen device";

    QSignalSpy chosen(routes, &OutputRoutes::chosenChanged);
    second.reset();
    // The fallback comes from the watch, so the clock has to move until the choice has turned
    // empty.
    ASSERT_TRUE(processEventsUntil([&] {
        timers->advance(OutputRoutes::watchInterval);
        return routes->chosen().isEmpty();
    }));
    // Losing the device is reported once, as a single change to the default.
    EXPECT_EQ(chosen.count(), 1);
    ASSERT_TRUE(playsOn(QMediaDevices::defaultAudioOutput().id()));
    EXPECT_TRUE(routes->isChosen(routes->routes().first()));

    // The interface goes on: the player still plays, and the default hears it.
    EXPECT_TRUE(model->isPlaying());
    // Read before the listening, which takes time; a player that only claims to play would still
    // be at this position afterwards.
    const qint64 position = model->mediaPlayer()->position();
    EXPECT_TRUE(hears(defaultSink(), 5s));
    EXPECT_GT(model->mediaPlayer()->position(), position);
    // The controls must still reach the player that took over after the removal.
    model->toggle();
    EXPECT_FALSE(model->isPlaying());
}

TEST_F(PlayerOutput, AnUnknownDeviceChoosesTheDefault) {
    OutputRoutes* routes = model->routes();
    QSignalSpy chosen(routes, &OutputRoutes::chosenChanged);
    routes->choose("no-such-device");
    EXPECT_TRUE(routes->chosen().isEmpty());
    // The choice was the default before and stays so, and nothing is signalled when nothing
    // changes.
    EXPECT_EQ(chosen.count(), 0);
}
