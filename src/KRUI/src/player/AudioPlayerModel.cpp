#include "player/AudioPlayerModel.h"

#include "KRCore/UserDefaults.h"
#include "player/OutputRoutes.h"
#include "player/PlaybackSpeed.h"

#include <QAudioOutput>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QTimer>
#include <QUrl>
#include <cmath>

namespace kr::ui {

AudioPlayerModel::AudioPlayerModel(std::shared_ptr<UserDefaults> defaults,
                                   std::shared_ptr<PlayerTimers> timers, QObject* parent)
    : QObject(parent), defaults_(defaults ? std::move(defaults) : UserDefaults::standard()),
      timers_(timers ? std::move(timers) : PlayerTimers::system()) {
    routes_ = new OutputRoutes(timers_, this);
    connect(routes_, &OutputRoutes::chosenChanged, this, &AudioPlayerModel::outputChosen);
    rate_ = PlaybackSpeed::stored(*defaults_);
}

AudioPlayerModel::~AudioPlayerModel() {
    // The waits call back into this model; they go first.
    pollWait_.reset();
    hoverWait_.reset();
}

double AudioPlayerModel::fraction() const {
    return duration_ > 0 ? current_ / duration_ : 0;
}

void AudioPlayerModel::setTitle(const QString& title) {
    if (title == title_)
        return;
    title_ = title;
    emit titleChanged();
}

void AudioPlayerModel::setRecording(const std::optional<QString>& path) {
    recording_ = path;
    load();
}

void AudioPlayerModel::load() {
    const quint64 generation = ++generation_;
    if (player_)
        player_->pause();
    dropPlayer();
    setPlaying(false);
    setCurrent(0);
    // The length shown before stays until this load completes. A failure
    // does not: it belonged to another recording, and this one is missing
    // only once the load says so (a session chosen after one without a
    // recording would otherwise open with "Recording unavailable").
    if (!recording_ || !QFileInfo(*recording_).isFile()) {
        setLoadFailed(true);
        return;
    }
    setLoadFailed(false);
    QMediaPlayer* player = makePlayer();
    connect(player, &QMediaPlayer::mediaStatusChanged, this,
            [this, generation](QMediaPlayer::MediaStatus status) {
                if (status == QMediaPlayer::LoadedMedia)
                    loaded(generation);
                else if (status == QMediaPlayer::InvalidMedia)
                    failed(generation);
            });
    connect(player, &QMediaPlayer::errorOccurred, this, [this, generation] {
        // Only the load watches for errors; during playback the poll notices
        // a player that stopped.
        if (loading_)
            failed(generation);
    });
    // Later changes of the length (a backend that learns it late) are shown.
    connect(player, &QMediaPlayer::durationChanged, this, [this, generation](qint64 ms) {
        if (generation == generation_ && player_)
            setDuration(double(ms) / 1000.0);
    });
    loading_ = player;
    player->setSource(QUrl::fromLocalFile(*recording_));
}

QMediaPlayer* AudioPlayerModel::makePlayer() {
    auto* player = new QMediaPlayer(this);
    auto* output = new QAudioOutput(player);
    // Qt 6.4 can hang for good when the device of a running pipeline changes,
    // so an output gets its device before it joins its player, and a new
    // choice gets a new player. Without a device it follows the system's
    // default output by itself.
    if (const auto device = routes_->device())
        output->setDevice(*device);
    player->setAudioOutput(output);
    return player;
}

void AudioPlayerModel::outputChosen() {
    if (loading_) {
        load(); // nothing was shown of it yet
        return;
    }
    if (!player_ || !recording_)
        return;
    // The new route gets a player of its own, which takes over where the
    // current one is once it is ready; until then the current one plays on.
    const quint64 generation = generation_;
    dropHandover();
    QMediaPlayer* next = makePlayer();
    connect(next, &QMediaPlayer::mediaStatusChanged, this,
            [this, generation, next](QMediaPlayer::MediaStatus status) {
                // Qt 6.4 drops a seek made while it reports the load; the
                // takeover waits for the next turn of the event loop.
                if (status == QMediaPlayer::LoadedMedia)
                    QTimer::singleShot(0, next,
                                       [this, generation, next] { handOver(generation, next); });
                else if (status == QMediaPlayer::InvalidMedia && next == handover_)
                    dropHandover();
            });
    connect(next, &QMediaPlayer::errorOccurred, this, [this, next] {
        if (next == handover_)
            dropHandover();
    });
    handover_ = next;
    next->setSource(QUrl::fromLocalFile(*recording_));
}

void AudioPlayerModel::handOver(quint64 generation, QMediaPlayer* next) {
    if (generation != generation_ || next != handover_ || !player_)
        return;
    handover_ = nullptr;
    QMediaPlayer* old = player_;
    const bool wasPlaying = old->playbackState() == QMediaPlayer::PlayingState;
    const qint64 position = old->mediaStatus() == QMediaPlayer::EndOfMedia
                                ? std::llround(duration_ * 1000.0)
                                : old->position();
    old->disconnect(this);
    old->pause();
    old->deleteLater();
    next->setPlaybackRate(rate_);
    next->setPosition(position);
    player_ = next;
    if (wasPlaying)
        next->play();
    emit playerChanged();
}

void AudioPlayerModel::dropHandover() {
    if (!handover_)
        return;
    handover_->disconnect(this);
    handover_->deleteLater();
    handover_ = nullptr;
}

void AudioPlayerModel::loaded(quint64 generation) {
    if (generation != generation_ || !loading_)
        return;
    QMediaPlayer* player = loading_;
    loading_ = nullptr;
    player->setPlaybackRate(rate_);
    player_ = player;
    setDuration(double(std::max<qint64>(0, player->duration())) / 1000.0);
    setLoadFailed(false);
    emit playerChanged();
}

void AudioPlayerModel::failed(quint64 generation) {
    if (generation != generation_ || !loading_)
        return;
    dropPlayer();
    setLoadFailed(true);
}

void AudioPlayerModel::dropPlayer() {
    dropHandover();
    const bool had = player_ != nullptr;
    for (QMediaPlayer* p : {loading_.data(), player_.data()}) {
        if (!p)
            continue;
        p->disconnect(this);
        // Often called from the player's own signals.
        p->deleteLater();
    }
    loading_ = nullptr;
    player_ = nullptr;
    if (had)
        emit playerChanged();
}

void AudioPlayerModel::seekPlayer(double seconds) {
    if (player_)
        player_->setPosition(std::llround(seconds * 1000.0));
}

void AudioPlayerModel::toggle() {
    if (!player_)
        return;
    if (playing_) {
        player_->pause();
        setPlaying(false);
        return;
    }
    if (current_ >= duration_ - endTolerance) {
        setCurrent(0);
        seekPlayer(0);
    }
    player_->play();
    setPlaying(true);
}

void AudioPlayerModel::skip(double seconds) {
    if (!player_)
        return;
    const double now = double(player_->position()) / 1000.0;
    double target = now + seconds;
    if (!(target >= 0)) // below zero, or not a number
        target = 0;
    target = std::min(duration_, target);
    setCurrent(target);
    seekPlayer(target);
}

void AudioPlayerModel::skipBack() {
    ++backSkips_;
    emit backSkipsChanged();
    skip(-skipSeconds);
}

void AudioPlayerModel::skipForward() {
    ++forwardSkips_;
    emit forwardSkipsChanged();
    skip(skipSeconds);
}

void AudioPlayerModel::scrub(double fraction, bool ended) {
    const double f = std::isnan(fraction) ? 0 : std::clamp(fraction, 0.0, 1.0);
    setScrubbing(!ended);
    setCurrent(f * duration_);
    if (ended)
        seekPlayer(current_);
}

void AudioPlayerModel::hoverBar(bool inside) {
    hoverWait_.reset();
    if (!inside) {
        setBarHovered(false);
        return;
    }
    hoverWait_ = timers_->after(hoverDelay, [this] {
        hoverWait_.reset();
        setBarHovered(true);
    });
}

void AudioPlayerModel::seek(double seconds) {
    const double s = std::isnan(seconds) ? 0 : std::clamp(seconds, 0.0, std::max(0.0, duration_));
    setCurrent(s);
    seekPlayer(s);
}

void AudioPlayerModel::setRate(double rate) {
    const double r = PlaybackSpeed::usable(rate);
    PlaybackSpeed::store(*defaults_, r);
    // Qt keeps one rate: it applies at once while playing, and to the next
    // play while paused.
    if (player_)
        player_->setPlaybackRate(r);
    if (r == rate_)
        return;
    rate_ = r;
    emit rateChanged();
}

void AudioPlayerModel::viewDisappeared() {
    hoverWait_.reset();
    if (player_)
        player_->pause();
    setPlaying(false);
}

void AudioPlayerModel::poll() {
    pollWait_.reset();
    if (!playing_)
        return;
    if (player_ && !scrubbing_) {
        // At the end the backend may already report 0; the end is where it
        // stopped.
        if (player_->mediaStatus() == QMediaPlayer::EndOfMedia)
            setCurrent(duration_);
        else
            setCurrent(double(player_->position()) / 1000.0);
        // The end of the recording, or a pause from elsewhere.
        if (player_->playbackState() != QMediaPlayer::PlayingState) {
            setPlaying(false);
            return;
        }
    }
    schedulePoll();
}

void AudioPlayerModel::schedulePoll() {
    pollWait_ = timers_->after(pollInterval, [this] { poll(); });
}

void AudioPlayerModel::setPlaying(bool playing) {
    if (playing == playing_)
        return;
    playing_ = playing;
    // The poll runs exactly while playing.
    if (playing)
        schedulePoll();
    else
        pollWait_.reset();
    emit playingChanged();
}

void AudioPlayerModel::setCurrent(double seconds) {
    if (seconds == current_)
        return;
    current_ = seconds;
    emit currentChanged();
}

void AudioPlayerModel::setDuration(double seconds) {
    if (seconds == duration_)
        return;
    duration_ = seconds;
    emit durationChanged();
}

void AudioPlayerModel::setScrubbing(bool scrubbing) {
    if (scrubbing == scrubbing_)
        return;
    const bool wasOpen = isOpen();
    scrubbing_ = scrubbing;
    emit scrubbingChanged();
    updateOpen(wasOpen);
}

void AudioPlayerModel::setLoadFailed(bool failed) {
    if (failed == loadFailed_)
        return;
    const bool wasOpen = isOpen();
    loadFailed_ = failed;
    emit loadFailedChanged();
    updateOpen(wasOpen);
}

void AudioPlayerModel::setBarHovered(bool hovered) {
    if (hovered == barHovered_)
        return;
    const bool wasOpen = isOpen();
    barHovered_ = hovered;
    updateOpen(wasOpen);
}

void AudioPlayerModel::updateOpen(bool wasOpen) {
    if (isOpen() != wasOpen)
        emit openChanged();
}

} // namespace kr::ui
