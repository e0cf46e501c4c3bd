#pragma once

#include "player/PlayerTimers.h"

#include <QMediaPlayer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>
#include <optional>

namespace kr {
class UserDefaults;
}

namespace kr::ui {

class OutputRoutes;

// The model of the library's player bar: it loads a session's recording,
// plays and pauses it, skips, follows a drag on the position bar, keeps the
// speed setting, and knows when the position bar is open. The bar only shows
// it and forwards the user's actions.
//
// Playback runs in Qt Multimedia; the model reads the position every 0.2 s
// while playing, and only then. Every seek lands on the exact millisecond.
class AudioPlayerModel final : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds pollInterval{200};
    static constexpr std::chrono::milliseconds hoverDelay{300};
    static constexpr double skipSeconds = 15;
    // Play within this much of the end starts again from the beginning.
    static constexpr double endTolerance = 0.05;

    // defaults holds the speed setting (the standard defaults when none is
    // given); timers time the poll and the hover delay.
    explicit AudioPlayerModel(std::shared_ptr<UserDefaults> defaults = {},
                              std::shared_ptr<PlayerTimers> timers = {}, QObject* parent = nullptr);
    ~AudioPlayerModel() override;

    // The recording file, or none when the session names none. Each change
    // stops and drops the loaded recording and loads the new one; a load that
    // is overtaken by the next never applies its result. A file that is there
    // clears an earlier failure at once; a missing one fails at once.
    void setRecording(const std::optional<QString>& path);
    std::optional<QString> recording() const { return recording_; }
    // The session title, shown as it is.
    void setTitle(const QString& title);
    QString title() const { return title_; }

    // A recording is loaded and playable: the transport, the speed and the
    // output follow this.
    bool hasPlayer() const { return player_ != nullptr; }
    // A load is under way (there is no player meanwhile).
    bool isLoading() const { return loading_ != nullptr; }
    // Told to play and not seen paused since.
    bool isPlaying() const { return playing_; }
    // Shown position and length, in seconds.
    double current() const { return current_; }
    double duration() const { return duration_; }
    // The position as a share of the length (0 while the length is 0).
    double fraction() const;
    bool isScrubbing() const { return scrubbing_; }
    // The last completed load found no playable recording.
    bool loadFailed() const { return loadFailed_; }
    // The pointer has rested on the position bar for the hover delay.
    bool isBarHovered() const { return barHovered_; }
    // The position bar is open (hovered or dragged), never after a failed load.
    bool isOpen() const { return (barHovered_ || scrubbing_) && !loadFailed_; }
    // The playback speed (see PlaybackSpeed); kept in the user defaults.
    double rate() const { return rate_; }
    // How often each skip was used; each change turns its glyph.
    int backSkips() const { return backSkips_; }
    int forwardSkips() const { return forwardSkips_; }

    OutputRoutes* routes() const { return routes_; }
    // The timers of this player's waits; its controls time theirs on them too.
    std::shared_ptr<PlayerTimers> timers() const { return timers_; }
    // The loaded player (none while loading or after a failed load). A new
    // output route brings a new player, announced by playerChanged.
    QMediaPlayer* mediaPlayer() const { return player_; }

    // Play or pause; play at the end starts again from 0.
    void toggle();
    // By `seconds` (negative for back), within [0, duration]; playing goes on,
    // paused stays paused.
    void skip(double seconds);
    void skipBack();
    void skipForward();
    // A drag on the position bar at a share of the length: the shown position
    // follows; the player seeks once, when the drag ends.
    void scrub(double fraction, bool ended);
    // The pointer entered or left the position bar.
    void hoverBar(bool inside);
    // Sets the position at once (assistive technologies).
    void seek(double seconds);
    void setRate(double rate);
    // The bar went away: pause and forget a pending hover.
    void viewDisappeared();

signals:
    void titleChanged();
    void playerChanged();
    void playingChanged();
    void currentChanged();
    void durationChanged();
    void scrubbingChanged();
    void loadFailedChanged();
    void openChanged();
    void rateChanged();
    void backSkipsChanged();
    void forwardSkipsChanged();

private:
    void load();
    QMediaPlayer* makePlayer();
    void outputChosen();
    void handOver(quint64 generation, QMediaPlayer* next);
    void dropHandover();
    void loaded(quint64 generation);
    void failed(quint64 generation);
    void dropPlayer();
    void seekPlayer(double seconds);
    void poll();
    void schedulePoll();

    void setPlaying(bool playing);
    void setCurrent(double seconds);
    void setDuration(double seconds);
    void setScrubbing(bool scrubbing);
    void setLoadFailed(bool failed);
    void setBarHovered(bool hovered);
    void updateOpen(bool wasOpen);

    std::shared_ptr<UserDefaults> defaults_;
    std::shared_ptr<PlayerTimers> timers_;
    OutputRoutes* routes_ = nullptr;

    std::optional<QString> recording_;
    QString title_;
    // The player being loaded, then the loaded one.
    QPointer<QMediaPlayer> loading_;
    QPointer<QMediaPlayer> player_;
    // A player on a newly chosen output, loading to take over from player_.
    QPointer<QMediaPlayer> handover_;
    quint64 generation_ = 0;

    bool playing_ = false;
    double current_ = 0;
    double duration_ = 0;
    bool scrubbing_ = false;
    bool loadFailed_ = false;
    bool barHovered_ = false;
    double rate_ = 1.0;
    int backSkips_ = 0;
    int forwardSkips_ = 0;

    std::unique_ptr<PlayerTimers::Pending> pollWait_;
    std::unique_ptr<PlayerTimers::Pending> hoverWait_;
};

} // namespace kr::ui
