#pragma once

// Stand-ins for the recording model's and the export preferences' settings:
// each keeps its values in a user-defaults database under the owners' keys,
// writes a key on every assignment and notifies only on a change, as the
// owners do.

#include "KRCore/UserDefaults.h"
#include "settings/CaptureSettingsSource.h"
#include "settings/ExportSettingsSource.h"

#include <memory>

namespace kr::test {

class StoredCaptureSettings : public kr::ui::CaptureSettingsSource {
public:
    explicit StoredCaptureSettings(std::shared_ptr<UserDefaults> defaults)
        : defaults_(std::move(defaults)) {}

    bool instantRecording() const override { return instant_; }
    void setInstantRecording(bool value) override {
        defaults_->set(QStringLiteral("capture.instantRecording"), value);
        assign(instant_, value, &CaptureSettingsSource::instantRecordingChanged);
    }
    double autoStopSilence() const override { return silence_; }
    void setAutoStopSilence(double seconds) override {
        defaults_->set(QStringLiteral("capture.autoStopSilence"), seconds);
        assign(silence_, seconds, &CaptureSettingsSource::autoStopSilenceChanged);
    }
    bool voiceIsolation() const override { return isolation_; }
    void setVoiceIsolation(bool value) override {
        defaults_->set(QStringLiteral("capture.voiceIsolation"), value);
        assign(isolation_, value, &CaptureSettingsSource::voiceIsolationChanged);
    }
    AudioSource audioSource() const override { return source_; }
    void setAudioSource(AudioSource source) {
        assign(source_, source, &CaptureSettingsSource::audioSourceChanged);
    }

private:
    template <typename T>
    void assign(T& field, T value, void (CaptureSettingsSource::*changed)()) {
        if (field == value)
            return;
        field = value;
        emit(this->*changed)();
    }

    std::shared_ptr<UserDefaults> defaults_;
    bool instant_ = false;
    double silence_ = 60;
    bool isolation_ = false;
    AudioSource source_ = AudioSource::system;
};

class StoredExportSettings : public kr::ui::ExportSettingsSource {
public:
    explicit StoredExportSettings(std::shared_ptr<UserDefaults> defaults)
        : defaults_(std::move(defaults)) {}

    bool includesDisclaimer() const override { return disclaimer_; }
    void setIncludesDisclaimer(bool value) override {
        defaults_->set(QStringLiteral("export.includesDisclaimer"), value);
        if (value != disclaimer_) {
            disclaimer_ = value;
            emit includesDisclaimerChanged();
        }
    }
    double pdfBodySize() const override { return size_; }
    void setPdfBodySize(double points) override {
        defaults_->set(QStringLiteral("export.pdfBodySize"), points);
        if (points != size_) {
            size_ = points;
            emit pdfBodySizeChanged();
        }
    }

private:
    std::shared_ptr<UserDefaults> defaults_;
    bool disclaimer_ = true;
    double size_ = 13;
};

} // namespace kr::test
