/*
 * Shows one of three faces from the inputs handed to present: a start button, a stop button with
 * progress, or nothing. All child widgets exist from construction, and present only switches their
 * visibility and values. The latest controls are kept, and clicks are forwarded to their
 * callbacks.
 */
#include "translation/RefineControlView.h"

#include "KRCore/Messages.h"
#include "KRUI/DisplayNames.h"
#include "kit/Palette.h"
#include "translation/CapsuleLabel.h"
#include "translation/TranslationColumns.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace kr::ui {

namespace {

QPushButton* smallButton(const QString& key) {
    auto* button = new QPushButton(message(key));
    button->setFont(CapsuleLabel::captionFont(button->font()));
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Inside a dialog, Qt would otherwise let the Enter key press this button.
    button->setAutoDefault(false);
    return button;
}

} // namespace

RefineControlView::RefineControlView(QWidget* parent)
    : QWidget(parent),
      refine_(smallButton(QStringLiteral(QT_TRANSLATE_NOOP("KestrelRoom", "Refine")))),
      stop_(smallButton(QStringLiteral(QT_TRANSLATE_NOOP("KestrelRoom", "Stop")))),
      busy_(new QProgressBar), busyCaption_(new QLabel(KestrelRoom::tr("Refining…"))),
      bar_(new QProgressBar), percent_(new QLabel) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    stop_->setToolTip(KestrelRoom::tr("Stop refining and keep the translation currently shown"));
    // An empty range makes Qt draw a bar without a definite amount.
    busy_->setRange(0, 0);
    busy_->setTextVisible(false);
    busy_->setFixedSize(32, 8);
    bar_->setRange(0, 1000);
    bar_->setTextVisible(false);
    bar_->setFixedSize(60, 8);
    // The children are created without a parent; adding them to the row's layout gives them to
    // this widget, which then owns them.
    for (QWidget* w : {static_cast<QWidget*>(refine_), static_cast<QWidget*>(stop_),
                       static_cast<QWidget*>(busy_), static_cast<QWidget*>(busyCaption_),
                       static_cast<QWidget*>(bar_), static_cast<QWidget*>(percent_)})
        row->addWidget(w, 0, Qt::AlignVCenter);
    // The callback is looked up at the click, so it belongs to the controls presented last, and an
    // unset one is skipped.
    connect(refine_, &QPushButton::clicked, this, [this] {
        if (controls_ && controls_->start)
            controls_->start();
    });
    connect(stop_, &QPushButton::clicked, this, [this] {
        if (controls_ && controls_->stop)
            controls_->stop();
    });
    restyle();
    // Nothing has been presented yet, so the control starts out hidden.
    present(std::nullopt, std::nullopt);
}

void RefineControlView::present(
    const std::optional<RefineControls>& controls,
    const std::optional<translation::TranslationModel::RefineProgress>& progress) {
    controls_ = controls;
    const bool running = controls && controls->isRunning;
    // Running wins over available, so the two buttons are never shown together.
    const bool available = controls && !running && controls->isAvailable;
    refine_->setVisible(available);
    if (available)
        refine_->setToolTip(controls->help);
    stop_->setVisible(running);
    const std::optional<int> percent = running ? refinePercent(progress) : std::nullopt;
    busy_->setVisible(running && !percent);
    busyCaption_->setVisible(running && !percent);
    bar_->setVisible(percent.has_value());
    percent_->setVisible(percent.has_value());
    // This branch relies on refinePercent giving a value only when progress is present with a
    // total other than zero.
    if (percent) {
        const double fraction = static_cast<double>(progress->done) / progress->total;
        // The bar has 1000 steps: 3 of 7 parts gives 428. Clamping keeps a done count above the
        // total at the full bar.
        bar_->setValue(static_cast<int>(std::clamp(fraction, 0.0, 1.0) * 1000));
        percent_->setText(percentInInterface(*percent));
        percent_->setToolTip(refinedText(controls->progressUnit, progress->done, progress->total));
    }
    setVisible(running || available);
}

void RefineControlView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The labels' font and colour are derived from this widget's own, so they are worked out again
    // when either changes.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange)
        restyle();
}

void RefineControlView::restyle() {
    for (QLabel* label : {busyCaption_, percent_}) {
        label->setFont(CapsuleLabel::captionFont(font()));
        Palette::useSecondaryText(label, palette());
    }
}

} // namespace kr::ui
