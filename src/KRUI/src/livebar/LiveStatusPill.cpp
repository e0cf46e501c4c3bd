#include "livebar/LiveStatusPill.h"

#include "kit/CaptureStatusIndicator.h"
#include "kit/ImportProgressIndicator.h"
#include "kit/Palette.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace kr::ui {

namespace {

QFont headline(QFont f) {
    f.setWeight(QFont::DemiBold);
    return f;
}

} // namespace

LiveStatusPill::LiveStatusPill(QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(kHorizontalPadding, 0, kHorizontalPadding, 0);
    layout->setSpacing(kSpacing);
    indicator_ = new CaptureStatusIndicator(StatusGlyph::dot, Palette::secondaryLabel(palette()),
                                            kGlyphSize, QString(), this);
    word_ = new QLabel(this);
    word_->setFont(headline(word_->font()));
    progress_ = new ImportProgressIndicator(false, this);
    elapsed_ = new QLabel(this);
    // The desktop sans fonts set digits at one width, so the time does not
    // twitch every second (Qt 6.4 cannot ask a font for tabular figures).
    elapsed_->setFont(headline(elapsed_->font()));
    layout->addWidget(indicator_, 0, Qt::AlignVCenter);
    layout->addWidget(word_, 0, Qt::AlignVCenter);
    layout->addWidget(progress_, 0, Qt::AlignVCenter);
    layout->addWidget(elapsed_, 0, Qt::AlignVCenter);
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    word_->hide();
    restyle();
}

QColor LiveStatusPill::color(StatusTone tone, const QPalette& palette) {
    switch (tone) {
    case StatusTone::caution:
        return Palette::captureYellow();
    case StatusTone::active:
        return Palette::captureRed();
    case StatusTone::refining:
        return Palette::capturePurple();
    case StatusTone::quiet:
        return Palette::secondaryLabel(palette);
    }
    return Palette::secondaryLabel(palette);
}

QColor LiveStatusPill::statusColor() const {
    return color(spec_.tone, palette());
}

void LiveStatusPill::show(const StatusPillSpec& spec, const QString& elapsedText,
                          std::optional<double> importFraction) {
    spec_ = spec;
    indicator_->setGlyph(spec.glyph);
    indicator_->setLabel(spec.description);
    word_->setText(spec.word.value_or(QString()));
    word_->setVisible(spec.word.has_value());
    progress_->setFraction(importFraction);
    elapsed_->setText(elapsedText);
    elapsed_->setVisible(spec.showsElapsed);
    setAccessibleName(spec.word           ? spec.description + QLatin1Char(' ') + *spec.word
                      : spec.showsElapsed ? spec.description + QLatin1Char(' ') + elapsedText
                                          : spec.description);
    restyle();
    adjustSize();
    update();
}

void LiveStatusPill::restyle() {
    const QColor c = statusColor();
    indicator_->setColor(c);
    QPalette wordPalette = word_->palette();
    wordPalette.setColor(QPalette::WindowText, c);
    word_->setPalette(wordPalette);
    Palette::useSecondaryText(elapsed_, palette());
}

void LiveStatusPill::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = statusColor();
    fill.setAlphaF(kCapsuleOpacity);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = r.height() / 2;
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(r, radius, radius);
}

void LiveStatusPill::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange)
        restyle();
    QWidget::changeEvent(event);
}

} // namespace kr::ui
