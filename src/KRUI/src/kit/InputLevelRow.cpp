/*
 * Binds an AudioInputMonitor to a level meter and a note beside it. Each connected signal leads to
 * refresh(), which reads the monitor's whole state and hands it to showReading(), so it does not
 * matter which signal came or in what order. The monitor is not owned, and a deleted one reads as
 * none.
 */
#include "kit/InputLevelRow.h"

#include "KRCore/Messages.h"
#include "kit/InputLevelMeter.h"
#include "kit/Palette.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>

namespace kr::ui {

InputLevelRow::InputLevelRow(QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kSpacing);
    meter_ = new InputLevelMeter(this);
    row->addWidget(meter_, 0, Qt::AlignVCenter);
    note_ = new QLabel(this);
    QFont f = note_->font();
    // One point smaller than the default, but not below 6.
    f.setPointSizeF(qMax(6.0, f.pointSizeF() - 1)); // footnote
    note_->setFont(f);
    Palette::useSecondaryText(note_, palette());
    note_->hide();
    row->addWidget(note_, 0, Qt::AlignVCenter);
    row->addStretch(1);
}

// Delegates first so that the meter and the label exist when setMonitor() refreshes them.
InputLevelRow::InputLevelRow(AudioInputMonitor* monitor, QWidget* parent) : InputLevelRow(parent) {
    setMonitor(monitor);
}

void InputLevelRow::setMonitor(AudioInputMonitor* monitor) {
    // Setting the same monitor again must not connect its signals a second time.
    if (monitor_ == monitor)
        return;
    // Without this the previous monitor would go on triggering refreshes.
    if (monitor_)
        disconnect(monitor_, nullptr, this, nullptr);
    monitor_ = monitor;
    if (monitor_) {
        connect(monitor_, &AudioInputMonitor::levelChanged, this, &InputLevelRow::refresh);
        connect(monitor_, &AudioInputMonitor::peakChanged, this, &InputLevelRow::refresh);
        connect(monitor_, &AudioInputMonitor::runningChanged, this, &InputLevelRow::refresh);
        connect(monitor_, &AudioInputMonitor::unavailableChanged, this, &InputLevelRow::refresh);
        // Queued, so that refresh() runs in a later turn, when monitor_ is already null, and shows
        // a stopped meter.
        connect(monitor_, &QObject::destroyed, this, &InputLevelRow::refresh, Qt::QueuedConnection);
    }
    refresh();
}

void InputLevelRow::refresh() {
    if (!monitor_) {
        showReading(0, 0, false, std::nullopt);
        return;
    }
    showReading(monitor_->level(), monitor_->peak(), monitor_->isRunning(),
                monitor_->unavailable());
}

void InputLevelRow::showReading(float level, float peak, bool isRunning,
                                std::optional<Unavailable> unavailable) {
    meter_->setReading(level, peak, isRunning);
    const std::optional<QString> note = unavailableNote(unavailable);
    note_->setText(note.value_or(QString()));
    // A hidden label takes no room in the layout, so the meter then stands alone.
    note_->setVisible(note.has_value());
}

std::optional<QString> InputLevelRow::unavailableNote(std::optional<Unavailable> reason) {
    if (!reason)
        return std::nullopt;
    switch (*reason) {
    case Unavailable::microphoneAccess:
        return KestrelRoom::tr("Microphone access needed");
    case Unavailable::noInputDevice:
        return KestrelRoom::tr("No input device");
    case Unavailable::engineFailed:
        return KestrelRoom::tr("Input unavailable");
    }
    // Reached only by a value outside the listed reasons, which then gives no note.
    return std::nullopt;
}

void InputLevelRow::changeEvent(QEvent* event) {
    // The label was coloured from the row's palette at construction, so a new palette has to be
    // applied to it again.
    if (event->type() == QEvent::PaletteChange)
        Palette::useSecondaryText(note_, palette());
    QWidget::changeEvent(event);
}

} // namespace kr::ui
