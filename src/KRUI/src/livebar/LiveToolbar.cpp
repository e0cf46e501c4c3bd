/*
 * Builds the live page's toolbar as one row inside a single widget and passes a click on the
 * import button on as importRequested. The constructor creates the capture controls, the pill, the
 * button and the picker, then hands over to retitle for the texts. A language change runs retitle
 * again, so translated strings are set in one place only.
 */
#include "livebar/LiveToolbar.h"

#include "KRCore/Messages.h"
#include "kit/Icons.h"
#include "livebar/LiveCaptureControls.h"
#include "livebar/LiveSourcePicker.h"
#include "livebar/LiveStatusPill.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QToolButton>

namespace kr::ui {

LiveToolbar::LiveToolbar(QWidget* parent) : QToolBar(parent) {
    setObjectName(QStringLiteral("liveToolbar"));
    setMovable(false);
    setFloatable(false);
    // With this policy a right click is not deferred to the parent, so a main window does not
    // offer its menu for hiding toolbars.
    setContextMenuPolicy(Qt::PreventContextMenu);

    // Equal stretch on both sides of the controls keeps them in the middle of
    // the window, whatever the trailing items take.
    auto* band = new QWidget(this);
    auto* layout = new QHBoxLayout(band);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->setSpacing(8);
    auto* leading = new QWidget(band);
    auto* trailing = new QWidget(band);
    auto* trailingLayout = new QHBoxLayout(trailing);
    trailingLayout->setContentsMargins(0, 0, 0, 0);
    trailingLayout->setSpacing(8);
    // The stretch comes before the three items and takes the spare width, which pushes them to the
    // trailing edge.
    trailingLayout->addStretch(1);

    controls_ = new LiveCaptureControls(CaptureRowVariant::toolbar, band);
    pill_ = new LiveStatusPill(trailing);
    import_ = new QToolButton(trailing);
    import_->setIcon(Icons::get(QStringLiteral("arrow.down.doc")));
    import_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    import_->setFocusPolicy(Qt::TabFocus);
    picker_ = new LiveSourcePicker(trailing);
    trailingLayout->addWidget(pill_);
    trailingLayout->addWidget(import_);
    trailingLayout->addWidget(picker_);

    layout->addWidget(leading, 1);
    layout->addWidget(controls_, 0, Qt::AlignCenter);
    layout->addWidget(trailing, 1);
    addWidget(band);
    connect(import_, &QToolButton::clicked, this, &LiveToolbar::importRequested);
    // Must follow the creation of import_, which retitle uses without a null check.
    retitle();
}

void LiveToolbar::retitle() {
    setWindowTitle(KestrelRoom::tr("Live"));
    import_->setText(KestrelRoom::tr("Import…"));
    import_->setToolTip(KestrelRoom::tr("Transcribe an audio or video file on this device"));
}

void LiveToolbar::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        retitle();
    QToolBar::changeEvent(event);
}

} // namespace kr::ui
