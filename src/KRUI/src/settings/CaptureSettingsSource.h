#pragma once

#include <KRAudioCapture/CaptureTypes.h>
#include <QObject>

namespace kr::ui {

// What the settings pane reads and edits of the recording model: the three
// recording settings and the selected input source. The owner stores each
// setting when it is assigned and notifies only on a change.
class CaptureSettingsSource : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    virtual bool instantRecording() const = 0;
    virtual void setInstantRecording(bool value) = 0;
    // Seconds of silence after which a recording stops; 0 never.
    virtual double autoStopSilence() const = 0;
    virtual void setAutoStopSilence(double seconds) = 0;
    virtual bool voiceIsolation() const = 0;
    virtual void setVoiceIsolation(bool value) = 0;
    virtual AudioSource audioSource() const = 0;

signals:
    void instantRecordingChanged();
    void autoStopSilenceChanged();
    void voiceIsolationChanged();
    void audioSourceChanged();
};

} // namespace kr::ui
