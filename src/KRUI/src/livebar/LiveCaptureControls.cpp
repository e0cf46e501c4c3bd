#include "livebar/LiveCaptureControls.h"

#include "KRCore/Messages.h"
#include "kit/CaptureButton.h"
#include "kit/Palette.h"

#include <QEvent>
#include <QHBoxLayout>

namespace kr::ui {

LiveCaptureControls::LiveCaptureControls(CaptureRowVariant variant, QWidget* parent)
    : QWidget(parent), variant_(variant) {
    layout_ = new QHBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(kSpacing);
    if (variant_ == CaptureRowVariant::toolbar)
        setFixedSize(kToolbarWidth, kToolbarHeight);
    else
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QColor LiveCaptureControls::color(CaptureTint tint) {
    switch (tint) {
    case CaptureTint::green:
        return Palette::captureGreen();
    case CaptureTint::yellow:
        return Palette::captureYellow();
    case CaptureTint::red:
        return Palette::captureRed();
    case CaptureTint::purple:
        return Palette::capturePurple();
    case CaptureTint::orange:
        return Palette::permissionOrange();
    }
    return Palette::captureGreen();
}

void LiveCaptureControls::setRow(const std::vector<CaptureButtonSpec>& row) {
    if (row == row_ && !buttons_.isEmpty())
        return;
    row_ = row;
    // Buttons are reused in place, so a click that changes only the title
    // (Pause to Resume) keeps the keyboard focus on the same button.
    while (buttons_.size() > qsizetype(row_.size()))
        delete buttons_.takeLast();
    while (buttons_.size() < qsizetype(row_.size())) {
        auto* button = new CaptureButton(this);
        button->setFillWidth(true);
        if (variant_ == CaptureRowVariant::toolbar)
            button->setCapsuleHeight(kToolbarHeight);
        const auto index = buttons_.size();
        connect(button, &QAbstractButton::clicked, this, [this, index] {
            if (index < qsizetype(row_.size()) && !row_[index].inert &&
                row_[index].action != CaptureAction::none)
                emit actionRequested(row_[index].action);
        });
        layout_->addWidget(button, 1);
        buttons_.append(button);
    }
    for (qsizetype i = 0; i < buttons_.size(); ++i) {
        const auto& spec = row_[i];
        auto* button = buttons_[i];
        button->setSystemImage(spec.symbol);
        button->setTint(color(spec.tint));
        button->setInert(spec.inert);
    }
    retitle();
    // The row's height comes from its buttons: tell the enclosing layouts now,
    // not at the next event-loop turn.
    layout_->activate();
    updateGeometry();
}

void LiveCaptureControls::retitle() {
    for (qsizetype i = 0; i < buttons_.size(); ++i) {
        const auto& spec = row_[i];
        buttons_[i]->setTitle(message(spec.titleKey));
        buttons_[i]->setToolTip(spec.helpKey.isEmpty() ? QString() : message(spec.helpKey));
    }
}

void LiveCaptureControls::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        retitle();
    QWidget::changeEvent(event);
}

} // namespace kr::ui
