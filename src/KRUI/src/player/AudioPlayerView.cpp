/*
 * Lays out and paints the library's player bar, a capsule with a soft shadow, and connects it to
 * the playback model. Clicks, drags and hovers go straight to the model's slots; the view changes
 * its own display only when the model signals back through sync, syncPosition or animateOpen. One
 * number, the openness from 0 (closed) to 1 (open), drives the title, the time row and the
 * position bar together. The shadow is costly to compute, so it is kept as an image until the size
 * changes.
 */
#include "player/AudioPlayerView.h"

#include "KRCore/Messages.h"
#include "kit/Curves.h"
#include "kit/Icons.h"
#include "kit/Palette.h"
#include "kit/PlayerButton.h"
#include "kit/PlayerInk.h"
#include "kit/ReduceMotion.h"
#include "player/AudioPlayerModel.h"
#include "player/LibraryPlayer.h"
#include "player/OutputButton.h"
#include "player/PlayerScrubber.h"
#include "player/SpeedButton.h"

#include <QEvent>
#include <QGraphicsBlurEffect>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <cmath>
#include <numbers>

namespace kr::ui {

namespace {

constexpr int leadingPadding = 12;
constexpr int trailingPadding = 10;
constexpr int groupSpacing = 14;
constexpr int middleLeading = 10;
// At full openness the title sits 12 px higher, at 16% opacity and with a blur radius of 4; in
// between, each value follows the openness in proportion.
constexpr qreal titleLift = 12;
constexpr qreal titleFadedOpacity = 0.16;
constexpr qreal titleBlur = 4;
constexpr int turnMs = 380;
constexpr qreal turnDegrees = 40;

// Linear blend from closed at t = 0 to open at t = 1. For the title's opacity, mix(1, 0.16, 0.5)
// gives 0.58.
qreal mix(qreal closed, qreal open, qreal t) {
    return closed + (open - closed) * t;
}

// The title, and under it, after a failed load, "Recording unavailable" with
// its symbol. It rises, fades and blurs as the bar opens.
class TitleBlock final : public QWidget {
public:
    explicit TitleBlock(QWidget* parent) : QWidget(parent) {
        blur_ = new QGraphicsBlurEffect(this);
        blur_->setBlurRadius(0);
        blur_->setEnabled(false);
        setGraphicsEffect(blur_);
        // The title's geometry covers the whole middle area, so without this it could take mouse
        // events meant for the widgets it overlaps.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    void setTitle(const QString& title) {
        if (title == title_)
            return;
        title_ = title;
        setAccessibleName(title);
        update();
    }
    void setUnavailable(bool unavailable) {
        if (unavailable == unavailable_)
            return;
        unavailable_ = unavailable;
        setAccessibleDescription(unavailable ? KestrelRoom::tr("Recording unavailable")
                                             : QString());
        update();
    }
    bool isUnavailable() const { return unavailable_; }
    void setOpenness(qreal t) {
        // The effect is switched off entirely when closed, so the resting title is drawn directly
        // and not through an offscreen blur.
        blur_->setEnabled(t > 0);
        blur_->setBlurRadius(titleBlur * t);
        opacity_ = mix(1, titleFadedOpacity, t);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setOpacity(opacity_);
        QFont titleFont = font();
        titleFont.setPixelSize(14);
        titleFont.setWeight(QFont::DemiBold);
        const QFontMetrics tm(titleFont);
        QFont noteFont = font();
        noteFont.setPixelSize(10);
        const QFontMetrics nm(noteFont);
        // The note counts towards the height only when it is shown, so title and note are centred
        // as one block. With a height of 50, a title of 18 and a note of 13, noteHeight is 14 and
        // y is (50 - 18 - 14) / 2 = 9; the note then starts at 9 + 18 + 1 = 28.
        const int noteHeight = unavailable_ ? 1 + nm.height() : 0;
        int y = (height() - tm.height() - noteHeight) / 2;
        p.setFont(titleFont);
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(QRect(0, y, width(), tm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   tm.elidedText(title_, Qt::ElideRight, width()));
        if (!unavailable_)
            return;
        y += tm.height() + 1;
        const QColor secondary = Palette::secondaryLabel(palette());
        const int icon = nm.height() - 2;
        p.drawPixmap(0, y + 1,
                     Icons::pixmap(QStringLiteral("waveform.slash"), QSize(icon, icon), secondary,
                                   Icons::pixelRatio(p)));
        p.setFont(noteFont);
        p.setPen(secondary);
        const int x = icon + 4;
        p.drawText(
            QRect(x, y, width() - x, nm.height()), Qt::AlignLeft | Qt::AlignVCenter,
            nm.elidedText(KestrelRoom::tr("Recording unavailable"), Qt::ElideRight, width() - x));
    }

private:
    QGraphicsBlurEffect* blur_ = nullptr;
    QString title_;
    bool unavailable_ = false;
    qreal opacity_ = 1;
};

// The middle of the bar: the title block, the time row (drawn here) and the
// position bar, stacked over one another along the bottom edge.
class Middle final : public QWidget {
public:
    explicit Middle(QWidget* parent) : QWidget(parent) {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }

    // Both are filled in by AudioPlayerView after construction, which is why place checks them for
    // null. They are children of this widget, so Qt's parent ownership deletes them.
    TitleBlock* title = nullptr;
    PlayerScrubber* scrubber = nullptr;

    void setTimes(const QString& elapsed, const QString& remaining) {
        // The model's position changes several times a second while playing, and successive
        // positions can give the same texts; those calls cost no repaint.
        if (elapsed == elapsed_ && remaining == remaining_)
            return;
        elapsed_ = elapsed;
        remaining_ = remaining;
        describe();
        update();
    }
    void setOpenness(qreal t) {
        openness_ = t;
        place();
        describe();
        update();
    }
    QString elapsed() const { return elapsed_; }
    QString remaining() const { return remaining_; }

    // Sets the children's geometry by hand, since they overlap and no layout manages them. It runs
    // on a resize and on each openness step, because the title's lift depends on both the area and
    // the openness.
    void place() {
        // A width below 1 is raised to 1, so a very narrow bar still gives the children a valid
        // rectangle.
        const QRect area(middleLeading, 0, std::max(1, width() - middleLeading), height());
        if (title)
            title->setGeometry(area.translated(0, -qRound(titleLift * openness_)));
        if (scrubber)
            scrubber->setGeometry(area.left(), area.bottom() + 1 - PlayerScrubber::regionHeight,
                                  area.width(), PlayerScrubber::regionHeight);
    }

protected:
    void resizeEvent(QResizeEvent*) override { place(); }

    void paintEvent(QPaintEvent*) override {
        // When closed, the title alone occupies this space. As the bar opens, the times fade in
        // over the same area while the title lifts and fades away.
        if (openness_ <= 0)
            return;
        QPainter p(this);
        p.setOpacity(openness_);
        QFont f = font();
        f.setPixelSize(13);
        f.setWeight(QFont::Medium);
        p.setFont(f);
        p.setPen(PlayerInk::of(palette()).color(1.0));
        const QRect area(middleLeading, 0, std::max(1, width() - middleLeading), height());
        p.drawText(area, Qt::AlignLeft | Qt::AlignVCenter, elapsed_);
        p.drawText(area, Qt::AlignRight | Qt::AlignVCenter, remaining_);
    }

private:
    // Assistive technologies read the times only while the bar shows them.
    void describe() {
        const QString text = openness_ > 0 ? elapsed_ + QLatin1Char(' ') + remaining_ : QString();
        if (text != accessibleDescription())
            setAccessibleDescription(text);
    }

    QString elapsed_;
    QString remaining_;
    qreal openness_ = 0;
};

// A soft shadow of a capsule: its shape, blurred (three box passes come
// close to a Gaussian), in black at the given strength.
QImage capsuleShadow(QSize capsule, int margin, qreal strength, int radius) {
    // The margin leaves room on each side for the blur to spread. Each pass reaches radius pixels
    // further, so three passes of radius 3 carry the shadow up to 9 pixels past the capsule.
    const int w = capsule.width() + 2 * margin;
    const int h = capsule.height() + 2 * margin;
    if (w <= 0 || h <= 0)
        return {};
    QImage shape(w, h, QImage::Format_Alpha8);
    shape.fill(0);
    {
        QPainter p(&shape);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 255));
        const QRectF r(margin, margin, capsule.width(), capsule.height());
        p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    }
    // The blur works on floats, so six passes do not pile up the rounding that 8-bit alpha would
    // bring.
    std::vector<float> a(size_t(w) * size_t(h)), tmp(a.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            a[size_t(y) * w + x] = shape.constScanLine(y)[x] / 255.0f;
    // Blurs along one axis; at and out hide whether i walks a row or a column. Results go to tmp
    // and are swapped in only once all lines are done, since writing in place would feed already
    // averaged pixels into their neighbours' sums.
    const auto pass = [&](bool horizontal) {
        const int n = horizontal ? w : h;
        const int lines = horizontal ? h : w;
        for (int line = 0; line < lines; ++line) {
            auto at = [&](int i) -> float& {
                return horizontal ? a[size_t(line) * w + i] : a[size_t(i) * w + line];
            };
            auto out = [&](int i) -> float& {
                return horizontal ? tmp[size_t(line) * w + i] : tmp[size_t(i) * w + line];
            };
            for (int i = 0; i < n; ++i) {
                float sum = 0;
                for (int k = -radius; k <= radius; ++k) {
                    const int j = i + k;
                    if (j >= 0 && j < n)
                        sum += at(j);
                }
                // Samples outside the image count as zero but the divisor stays the same, so the
                // shadow fades towards the border. With radius 3, the first pixel of a line of
                // ones becomes 4 / 7.
                out(i) = sum / float(2 * radius + 1);
            }
        }
        a.swap(tmp);
    };
    for (int i = 0; i < 3; ++i) {
        // A horizontal pass followed by a vertical one equals a square box blur, at the cost of
        // two line sums per pixel instead of a full square.
        pass(true);
        pass(false);
    }
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            // Full coverage at strength 0.12 gives 30.6, rounded to an alpha of 31. Black has zero
            // colour channels at any alpha, so the value is already valid in the premultiplied
            // format.
            const int alpha = qRound(a[size_t(y) * w + x] * strength * 255);
            line[x] = qRgba(0, 0, 0, alpha);
        }
    }
    return image;
}

} // namespace

AudioPlayerView::AudioPlayerView(AudioPlayerModel* model, QWidget* parent)
    : QWidget(parent), model_(model) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The widget is larger than the visible capsule by shadowMargin on each side, because it can
    // paint its shadow only within its own rectangle. The layout margins below repeat that offset
    // to keep the controls inside the capsule.
    setFixedHeight(barHeight + 2 * shadowMargin);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(shadowMargin + leadingPadding, shadowMargin,
                            shadowMargin + trailingPadding, shadowMargin);
    row->setSpacing(groupSpacing);

    transport_ = new QWidget(this);
    auto* transport = new QHBoxLayout(transport_);
    transport->setContentsMargins(0, 0, 0, 0);
    transport->setSpacing(0);
    back_ = new PlayerButton(QStringLiteral("gobackward.15"), 31, 20, transport_);
    play_ = new PlayerButton(QStringLiteral("play.fill"), 40, 26, transport_);
    forward_ = new PlayerButton(QStringLiteral("goforward.15"), 31, 20, transport_);
    back_->setToolTip(KestrelRoom::tr("Back 15 seconds"));
    back_->setAccessibleName(back_->toolTip());
    forward_->setToolTip(KestrelRoom::tr("Forward 15 seconds"));
    forward_->setAccessibleName(forward_->toolTip());
    for (PlayerButton* b : {back_, play_, forward_})
        transport->addWidget(b, 0, Qt::AlignVCenter);
    row->addWidget(transport_, 0, Qt::AlignVCenter);

    // Middle and TitleBlock are local to this file, and the later methods cast middle_ and title_
    // back to them with static_cast. These members must therefore keep pointing at exactly these
    // types.
    auto* middle = new Middle(this);
    middle->title = new TitleBlock(middle);
    middle->scrubber = new PlayerScrubber(middle);
    middle_ = middle;
    title_ = middle->title;
    scrubber_ = middle->scrubber;
    row->addWidget(middle_, 1);

    auto* pair = new QWidget(this);
    auto* pairRow = new QHBoxLayout(pair);
    pairRow->setContentsMargins(0, 0, 0, 0);
    pairRow->setSpacing(4);
    speed_ = new SpeedButton(model->timers(), pair);
    output_ = new OutputButton(model->routes(), model->timers(), pair);
    pairRow->addWidget(speed_, 0, Qt::AlignVCenter);
    pairRow->addWidget(output_, 0, Qt::AlignVCenter);
    row->addWidget(pair, 0, Qt::AlignVCenter);

    openAnimation_ = new QVariantAnimation(this);
    openAnimation_->setEasingCurve(curves::easeOut());
    connect(openAnimation_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { setOpenness(v.toReal()); });

    // The user's actions go to the model.
    connect(back_, &QAbstractButton::clicked, model, &AudioPlayerModel::skipBack);
    connect(play_, &QAbstractButton::clicked, model, &AudioPlayerModel::toggle);
    connect(forward_, &QAbstractButton::clicked, model, &AudioPlayerModel::skipForward);
    connect(scrubber_, &PlayerScrubber::scrubbed, model, &AudioPlayerModel::scrub);
    connect(scrubber_, &PlayerScrubber::hovered, model, &AudioPlayerModel::hoverBar);
    connect(scrubber_, &PlayerScrubber::accessibleSeek, model, &AudioPlayerModel::seek);
    connect(speed_, &SpeedButton::rateChosen, model, &AudioPlayerModel::setRate);

    // The model's state comes back.
    for (auto signal : {&AudioPlayerModel::titleChanged, &AudioPlayerModel::playerChanged,
                        &AudioPlayerModel::playingChanged, &AudioPlayerModel::loadFailedChanged,
                        &AudioPlayerModel::rateChanged})
        connect(model, signal, this, &AudioPlayerView::sync);
    connect(model, &AudioPlayerModel::currentChanged, this, &AudioPlayerView::syncPosition);
    connect(model, &AudioPlayerModel::durationChanged, this, &AudioPlayerView::syncPosition);
    connect(model, &AudioPlayerModel::openChanged, this, &AudioPlayerView::animateOpen);
    // The turn follows the skip counter and not the position, so a press is acknowledged even when
    // the position cannot move, as with a skip back at 0.
    connect(model, &AudioPlayerModel::backSkipsChanged, this, [this] { turn(back_, false); });
    connect(model, &AudioPlayerModel::forwardSkipsChanged, this, [this] { turn(forward_, true); });

    // Signals report changes only, so a model that already has a title, a recording or an open bar
    // is read once here. The openness is set directly, without an animation.
    sync();
    syncPosition();
    setOpenness(model->isOpen() ? 1 : 0);
}

AudioPlayerView::~AudioPlayerView() = default;

QString AudioPlayerView::elapsedText() const {
    return static_cast<Middle*>(middle_)->elapsed();
}

QString AudioPlayerView::remainingText() const {
    return static_cast<Middle*>(middle_)->remaining();
}

QRect AudioPlayerView::capsuleRect() const {
    return rect().adjusted(shadowMargin, shadowMargin, -shadowMargin, -shadowMargin);
}

QSize AudioPlayerView::sizeHint() const {
    return {520, barHeight + 2 * shadowMargin};
}

QSize AudioPlayerView::minimumSizeHint() const {
    // The width comes from the layout's own minimum; only the height is fixed.
    return {QWidget::minimumSizeHint().width(), barHeight + 2 * shadowMargin};
}

void AudioPlayerView::sync() {
    if (!model_)
        return;
    // While a recording loads there is no player, so the transport, speed and output stay disabled
    // until playerChanged brings sync back here.
    const bool loaded = model_->hasPlayer();
    transport_->setEnabled(loaded);
    speed_->setEnabled(loaded);
    output_->setEnabled(loaded);
    const bool playing = model_->isPlaying();
    play_->setSystemImage(playing ? QStringLiteral("pause.fill") : QStringLiteral("play.fill"));
    // QT_TRANSLATE_NOOP only marks the two words for extraction by the translation tools;
    // message() is given the one chosen at run time.
    play_->setToolTip(message(playing ? QStringLiteral(QT_TRANSLATE_NOOP("KestrelRoom", "Pause"))
                                      : QStringLiteral(QT_TRANSLATE_NOOP("KestrelRoom", "Play"))));
    play_->setAccessibleName(play_->toolTip());
    speed_->setRate(model_->rate());
    auto* title = static_cast<TitleBlock*>(title_);
    title->setTitle(model_->title());
    title->setUnavailable(model_->loadFailed());
    // After a failed load there is no position bar and no time row.
    scrubber_->setVisible(!model_->loadFailed());
}

void AudioPlayerView::syncPosition() {
    if (!model_)
        return;
    const double current = model_->current();
    const double duration = model_->duration();
    scrubber_->setFraction(model_->fraction());
    scrubber_->setAccessibleValue(current, duration);
    // The remaining time is clamped at zero, since the position and the length arrive in separate
    // signals and may briefly disagree. At 65 s of 180 s, the two texts are made from 65 and 115,
    // the second with a true minus sign in front.
    static_cast<Middle*>(middle_)->setTimes(
        LibraryPlayer::clock(current),
        QChar(0x2212) + LibraryPlayer::clock(std::max(0.0, duration - current)));
}

void AudioPlayerView::animateOpen() {
    if (!model_)
        return;
    const bool open = model_->isOpen();
    // Stopping first and starting from the current openness lets a reversal continue where the bar
    // is. If it is closed again at 0.3, it runs from 0.3 to 0 over the full closeMs, without a
    // jump to 1.
    openAnimation_->stop();
    // Nobody sees the movement of a hidden bar, so it takes its final state at once and is correct
    // when shown again.
    if (!isVisible()) {
        setOpenness(open ? 1 : 0);
        return;
    }
    openAnimation_->setStartValue(openness_);
    openAnimation_->setEndValue(open ? 1.0 : 0.0);
    openAnimation_->setDuration(open ? openMs : closeMs);
    openAnimation_->start();
}

// The single place where the openness changes, so the stored value and the three parts stay in
// step.
void AudioPlayerView::setOpenness(qreal openness) {
    openness_ = openness;
    static_cast<TitleBlock*>(title_)->setOpenness(openness);
    static_cast<Middle*>(middle_)->setOpenness(openness);
    scrubber_->setOpenness(openness);
}

// Swings the button's glyph out and back. The angle follows half a sine wave: 0 at the start, 40
// degrees at the midpoint, 0 again at the end, negative for the back button.
void AudioPlayerView::turn(PlayerButton* button, bool clockwise) {
    if (ReduceMotion::shared().isOn() || !isVisible())
        return;
    // The button is the parent, so an animation still running is deleted with it; otherwise it
    // deletes itself when it stops.
    auto* animation = new QVariantAnimation(button);
    animation->setObjectName(QStringLiteral("turn"));
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setDuration(turnMs);
    animation->setEasingCurve(curves::easeInOut());
    const qreal direction = clockwise ? 1 : -1;
    connect(animation, &QVariantAnimation::valueChanged, button,
            [button, direction](const QVariant& v) {
                button->setGlyphAngle(direction * turnDegrees *
                                      std::sin(std::numbers::pi * v.toReal()));
            });
    connect(animation, &QVariantAnimation::finished, button,
            [button] { button->setGlyphAngle(0); });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void AudioPlayerView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRect capsule = capsuleRect();
    // Rebuilt only when the image is missing or no longer fits the capsule; other repaints, such
    // as those for a palette change, reuse it.
    if (shadow_.isNull() ||
        shadow_.size() != capsule.size() + QSize(2 * shadowMargin, 2 * shadowMargin))
        shadow_ = capsuleShadow(capsule.size(), shadowMargin, 0.12, 3);
    // Black at 12%, blurred by 8, 2 px downwards.
    p.drawImage(QPoint(capsule.left() - shadowMargin, capsule.top() - shadowMargin + 2), shadow_);

    const bool dark = Palette::isDark(palette());
    const QColor window = palette().color(QPalette::Window);
    // QColor::lighter takes a percentage: 135 raises an HSV value of 40 to 54. The dark theme gets
    // the larger step, the light one only 6%.
    const QColor fill = dark ? window.lighter(135) : window.lighter(106);
    QPainterPath path;
    const QRectF r = QRectF(capsule);
    path.addRoundedRect(r, r.height() / 2, r.height() / 2);
    p.fillPath(path, fill);
    // The separator line, inside the border.
    const QRectF inner = r.adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath stroke;
    stroke.addRoundedRect(inner, inner.height() / 2, inner.height() / 2);
    p.setPen(QPen(PlayerInk::of(palette()).color(0.1), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(stroke);
}

void AudioPlayerView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // The pane hid the bar (a minimised window hides it spontaneously and
    // keeps playing, as a desktop player does).
    if (!event->spontaneous() && model_) {
        model_->viewDisappeared();
        // viewDisappeared drops only a hover still waiting for its delay. This call also clears
        // one that has already taken effect, which would otherwise leave the bar open when it is
        // shown again.
        model_->hoverBar(false);
    }
}

void AudioPlayerView::changeEvent(QEvent* event) {
    // The colours are read from the palette during painting, so a repaint is enough to pick up a
    // new theme.
    if (event->type() == QEvent::PaletteChange)
        update();
    QWidget::changeEvent(event);
}

void AudioPlayerView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Dropping the image here makes the next paint compute a shadow for the new size.
    shadow_ = QImage();
}

} // namespace kr::ui
