#pragma once

#include <KRAudioCapture/CaptureTypes.h>
#include <QWidget>

class QButtonGroup;
class QToolButton;

namespace kr::ui {

// The segmented choice of what to record: system audio or the microphone, one
// symbol each ("speaker.wave.2", "mic"), spoken by the source's name. The help
// text names the current source, also while the choice is locked.
class LiveSourcePicker final : public QWidget {
    Q_OBJECT
public:
    explicit LiveSourcePicker(QWidget* parent = nullptr);

    void setSource(AudioSource source);
    AudioSource source() const { return source_; }
    // "Recording from %1 — the source can be changed only while idle".
    static QString help(AudioSource source);
    QToolButton* segment(AudioSource source) const;

signals:
    // The user chose a source other than the shown one.
    void sourceChosen(AudioSource source);

protected:
    void changeEvent(QEvent* event) override;

private:
    void retitle();

    AudioSource source_ = AudioSource::system;
    QButtonGroup* group_ = nullptr;
    QToolButton* system_ = nullptr;
    QToolButton* microphone_ = nullptr;
};

} // namespace kr::ui
