#pragma once

#include "KRAudioCapture/InputLevelMeter.h"

#include <QPointer>
#include <QWidget>
#include <optional>

class QLabel;

namespace kr::ui {

class InputLevelMeter;

// The microphone's level meter with, beside it, the reason no level can be
// measured. Follows a shared AudioInputMonitor, which it neither starts nor
// stops: whoever shows the row does that.
class InputLevelRow final : public QWidget {
    Q_OBJECT

public:
    using Unavailable = AudioInputMonitor::Unavailable;
    static constexpr int kSpacing = 8;

    explicit InputLevelRow(QWidget* parent = nullptr);
    explicit InputLevelRow(AudioInputMonitor* monitor, QWidget* parent = nullptr);

    // Follows the monitor's level, peak, running state and unavailability
    // (none: shows a stopped meter).
    void setMonitor(AudioInputMonitor* monitor);
    AudioInputMonitor* monitor() const { return monitor_; }

    // The state the row shows; the monitor binding calls this on every change.
    void showReading(float level, float peak, bool isRunning,
                     std::optional<Unavailable> unavailable);

    // The localized note for an unavailable reason, or none.
    static std::optional<QString> unavailableNote(std::optional<Unavailable> reason);

    InputLevelMeter* meter() const { return meter_; }
    QLabel* noteLabel() const { return note_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void refresh();

    QPointer<AudioInputMonitor> monitor_;
    InputLevelMeter* meter_ = nullptr;
    QLabel* note_ = nullptr;
};

} // namespace kr::ui
