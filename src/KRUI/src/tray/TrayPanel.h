#pragma once

#include "livebar/CaptureRowRule.h"
#include "livebar/StatusPillRule.h"

#include <KRAudioCapture/CaptureTypes.h>
#include <QWidget>
#include <optional>
#include <vector>

class QButtonGroup;
class QLabel;
class QPushButton;

namespace kr::ui {

class CaptureStatusIndicator;
class ImportProgressIndicator;
class LiveCaptureControls;

// The small panel of the tray icon: whether a recording runs and for how long,
// the source choice, the capture buttons of the shared rule (the panel's
// variant), the last error, and three rows: the live session, the settings
// and quit. It only shows what it is given and says what was asked for; the
// tray binding reads the models and acts.
class TrayPanel final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 230;
    static constexpr int kGlyphSize = 8;

    // Everything the panel shows at one moment.
    struct State {
        StatusPillSpec status;
        QString elapsedText;
        std::optional<double> importFraction;
        AudioSource source = AudioSource::system;
        bool sourceEnabled = true;
        std::vector<CaptureButtonSpec> row;
        std::optional<QString> lastError;
    };

    explicit TrayPanel(QWidget* parent = nullptr);

    void show(const State& state);
    using QWidget::show;
    const State& state() const { return state_; }

    // The status colour: the desktop's orange for a caution and red while
    // recording, purple for a refine, the secondary text colour when idle.
    static QColor color(StatusTone tone, const QPalette& palette);

    LiveCaptureControls* controls() const { return controls_; }
    CaptureStatusIndicator* indicator() const { return indicator_; }
    QLabel* statusText() const { return statusText_; }
    QLabel* errorLine() const { return error_; }
    QPushButton* sourceSegment(AudioSource source) const;
    QWidget* viewLiveRow() const { return viewLive_; }
    QWidget* settingsRow() const { return settings_; }
    QWidget* quitRow() const { return quit_; }

signals:
    void actionRequested(CaptureAction action);
    void sourceChosen(AudioSource source);
    void viewLiveSessionRequested();
    void settingsRequested();
    void quitRequested();
    // The panel came on screen: the permission rows are read again.
    void shown();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void retitle();
    void restyle();

    State state_;
    QWidget* region_ = nullptr;
    CaptureStatusIndicator* indicator_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* statusText_ = nullptr;
    ImportProgressIndicator* progress_ = nullptr;
    QButtonGroup* sources_ = nullptr;
    QPushButton* system_ = nullptr;
    QPushButton* microphone_ = nullptr;
    LiveCaptureControls* controls_ = nullptr;
    QLabel* error_ = nullptr;
    QWidget* viewLive_ = nullptr;
    QWidget* settings_ = nullptr;
    QWidget* quit_ = nullptr;
};

} // namespace kr::ui
