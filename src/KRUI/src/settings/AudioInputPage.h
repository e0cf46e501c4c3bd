#pragma once

#include <KRAudioCapture/InputLevelMeter.h>
#include <QPointer>
#include <QWidget>
#include <functional>

class QCheckBox;
class QPushButton;

namespace kr::ui {

class CaptureViewModel;
class Footnote;
class InputLevelRow;

// The Audio Input page: the microphone test over a level monitor, the way to
// the desktop's sound settings, and voice isolation. Nothing on it is ever
// disabled: the test and the switch work whatever the source and the
// recorder's state.
class AudioInputPage : public QWidget {
    Q_OBJECT

public:
    // `openSoundSettings` starts the desktop's sound settings and says whether
    // it could.
    AudioInputPage(CaptureViewModel* capture, std::function<bool()> openSoundSettings,
                   QWidget* parent = nullptr);

    // The monitor the test drives and the meter shows; the page neither owns
    // nor stops it (the pane does, on every page change).
    void setMonitor(kr::AudioInputMonitor* monitor);
    kr::AudioInputMonitor* monitor() const { return monitor_; }

    static QString noSoundSettingsMessage();

    InputLevelRow* levelRow() const { return levelRow_; }
    QPushButton* testButton() const { return test_; }
    QPushButton* soundSettingsButton() const { return soundSettings_; }
    Footnote* soundSettingsProblem() const { return problem_; }
    QCheckBox* voiceIsolationSwitch() const { return voiceIsolation_; }

private:
    void toggleTest();
    void followMonitor();

    CaptureViewModel* capture_;
    std::function<bool()> openSoundSettings_;
    QPointer<kr::AudioInputMonitor> monitor_;
    QMetaObject::Connection runningConnection_;
    QMetaObject::Connection unavailableConnection_;
    InputLevelRow* levelRow_;
    QPushButton* test_;
    QPushButton* soundSettings_;
    Footnote* problem_;
    QCheckBox* voiceIsolation_;
};

} // namespace kr::ui
