#pragma once

#include <QPointer>
#include <QWidget>

class QVariantAnimation;

namespace kr::ui {

class AudioPlayerModel;
class OutputButton;
class PlayerButton;
class PlayerScrubber;
class SpeedButton;

// The capsule-shaped player bar under a stored session: back 15 s, play or
// pause, forward 15 s; the title (and "Recording unavailable" when the
// recording cannot be played) over a thin position bar that opens into a
// draggable bar with elapsed and remaining time; the speed and output
// buttons. It shows its model and forwards the user's actions to it.
//
// The capsule is 54 px tall; the widget keeps a margin around it for the
// capsule's shadow.
class AudioPlayerView final : public QWidget {
    Q_OBJECT

public:
    static constexpr int barHeight = 54;
    static constexpr int shadowMargin = 10;
    static constexpr int openMs = 120;
    static constexpr int closeMs = 300;

    explicit AudioPlayerView(AudioPlayerModel* model, QWidget* parent = nullptr);
    ~AudioPlayerView() override;

    AudioPlayerModel* model() const { return model_; }
    PlayerButton* backButton() const { return back_; }
    PlayerButton* playButton() const { return play_; }
    PlayerButton* forwardButton() const { return forward_; }
    SpeedButton* speedButton() const { return speed_; }
    OutputButton* outputButton() const { return output_; }
    PlayerScrubber* scrubber() const { return scrubber_; }
    // The title block (the title, and the unavailable note under it).
    QWidget* titleBlock() const { return title_; }
    // The middle of the bar, which shows the time row while the bar is open.
    QWidget* middle() const { return middle_; }
    // The time row: elapsed, and remaining with a minus sign.
    QString elapsedText() const;
    QString remainingText() const;

    // How open the bar is now, 0 to 1 (it animates towards the model's state).
    qreal openness() const { return openness_; }
    QVariantAnimation* openAnimation() const { return openAnimation_; }
    // The capsule's rectangle inside the widget.
    QRect capsuleRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void sync();
    void syncPosition();
    void animateOpen();
    void setOpenness(qreal openness);
    void turn(PlayerButton* button, bool clockwise);

    QPointer<AudioPlayerModel> model_;
    PlayerButton* back_ = nullptr;
    PlayerButton* play_ = nullptr;
    PlayerButton* forward_ = nullptr;
    QWidget* transport_ = nullptr;
    QWidget* middle_ = nullptr;
    QWidget* title_ = nullptr;
    PlayerScrubber* scrubber_ = nullptr;
    SpeedButton* speed_ = nullptr;
    OutputButton* output_ = nullptr;
    qreal openness_ = 0;
    QVariantAnimation* openAnimation_ = nullptr;
    QImage shadow_;
};

} // namespace kr::ui
