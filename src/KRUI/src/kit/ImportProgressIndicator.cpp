/*
 * Shows a fraction as a bar with a percentage, or as the percentage alone, and hides when there is
 * no fraction. setFraction() stores the value, updates bar, text and accessible name, then leaves
 * showing or hiding to syncVisibility(). changeEvent() repeats that decision when the parent
 * changes and reapplies the text colour when the palette does.
 */
#include "kit/ImportProgressIndicator.h"

#include "KRCore/Messages.h"
#include "KRUI/DisplayNames.h"
#include "kit/Palette.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <cmath>

namespace kr::ui {

namespace {
// Thousandths are finer than the bar's 56 pixels, so it moves between whole percents too.
constexpr int kBarSteps = 1000;
}

ImportProgressIndicator::ImportProgressIndicator(bool compact, QWidget* parent)
    : QWidget(parent), compact_(compact) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kSpacing);
    if (!compact_) {
        bar_ = new QProgressBar(this);
        bar_->setRange(0, kBarSteps);
        bar_->setTextVisible(false);
        bar_->setFixedSize(kBarWidth, kBarHeight);
        bar_->setAccessibleName(QString());
        row->addWidget(bar_, 0, Qt::AlignVCenter);
    }
    label_ = new QLabel(this);
    label_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont f = label_->font();
    if (compact_)
        f.setPointSizeF(qMax(6.0, f.pointSizeF() - 2)); // caption
    else
        f.setWeight(QFont::DemiBold); // headline
    label_->setFont(f);
    Palette::useSecondaryText(label_, palette());
    if (!compact_)
        label_->setMinimumWidth(kMinimumTextWidth);
    row->addWidget(label_, 0, Qt::AlignVCenter);

    // Always at its ideal size: never squeezed or stretched by its container.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::NoFocus);
    hide();
}

int ImportProgressIndicator::wholePercent(double fraction) {
    if (!std::isfinite(fraction))
        return 0;
    const double f = std::clamp(fraction, 0.0, 1.0);
    // Truncated so that unfinished work does not read as complete: 0.999 gives 99.
    return static_cast<int>(f * 100.0);
}

QString ImportProgressIndicator::percentText(double fraction) {
    return percentInInterface(wholePercent(fraction));
}

void ImportProgressIndicator::setFraction(std::optional<double> fraction) {
    // An infinite or not-a-number value counts as 0, not as none, so the indicator stays visible.
    if (fraction && !std::isfinite(*fraction))
        fraction = 0.0;
    fraction_ = fraction;
    if (!fraction_) {
        syncVisibility();
        return;
    }
    // Clamps only what is drawn: 1.2 shows as 100 percent while fraction() still returns 1.2. The
    // bar rounds where the text truncates, so 0.4567 sets the bar to 457 and the text to 45.
    const double f = std::clamp(*fraction_, 0.0, 1.0);
    if (bar_)
        bar_->setValue(static_cast<int>(std::lround(f * kBarSteps)));
    const QString text = percentText(f);
    label_->setText(text);
    setAccessibleName(KestrelRoom::tr("%1 imported").arg(text));
    syncVisibility();
}

void ImportProgressIndicator::syncVisibility() {
    // Shown within its container, never opened as a window of its own; an
    // indicator given its progress before its container is shown when it gets
    // one.
    if (!fraction_)
        hide();
    else if (!isWindow())
        show();
}

void ImportProgressIndicator::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange)
        Palette::useSecondaryText(label_, palette());
    if (event->type() == QEvent::ParentChange)
        syncVisibility();
    QWidget::changeEvent(event);
}

} // namespace kr::ui
