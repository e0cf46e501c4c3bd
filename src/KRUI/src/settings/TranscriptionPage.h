#pragma once

#include "settings/Footnote.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;

namespace kr::translation {
class TranslationSettings;
}

namespace kr::ui {

class CaptureViewModel;

// The Transcription page: instant start, the silence limit, the side-by-side
// translation with its refresh interval and its languages, and the stored
// recordings. Every control is bound to the value its owner keeps; the page
// stores nothing.
class TranscriptionPage : public QWidget {
    Q_OBJECT

public:
    // Without a language manager there is no "Manage Languages…" button.
    TranscriptionPage(CaptureViewModel* capture, translation::TranslationSettings* translation,
                      bool hasLanguageManager, QWidget* parent = nullptr);

    void setRecordingsSummary(const QString& text);
    // A failure of "Show in Files"; an empty text hides it.
    void setRecordingsProblem(const QString& text);
    // Whether translation is on offer is decided at start-up: when this
    // computer could not translate then and a language pair was added since,
    // the row says that a restart makes it available. Nothing without the
    // row (translation already on offer).
    void showPairAddedNeedsRestart();

    QCheckBox* instantStartToggle() const { return instantStart_; }
    QComboBox* silencePicker() const { return silence_; }
    QCheckBox* translationToggle() const { return translationToggle_; }
    QSpinBox* intervalStepper() const { return interval_; }
    QWidget* intervalGroup() const { return intervalGroup_; }
    QLabel* translationUnavailableLabel() const { return unavailable_; }
    QPushButton* manageLanguagesButton() const { return manageLanguages_; }
    QLabel* recordingsSummaryLabel() const { return summary_; }
    QPushButton* showInFilesButton() const { return showInFiles_; }
    QLabel* recordingsProblemLabel() const { return problem_; }

signals:
    void manageLanguagesRequested();
    void showRecordingsRequested();

protected:
    void changeEvent(QEvent* event) override;

private:
    void followCapture();
    void followTranslation();
    void restyle();

    CaptureViewModel* capture_;
    translation::TranslationSettings* translation_;
    QCheckBox* instantStart_ = nullptr;
    QComboBox* silence_ = nullptr;
    QCheckBox* translationToggle_ = nullptr;
    QWidget* intervalGroup_ = nullptr;
    QSpinBox* interval_ = nullptr;
    QLabel* unavailable_ = nullptr;
    QPushButton* manageLanguages_ = nullptr;
    QLabel* summary_ = nullptr;
    QPushButton* showInFiles_ = nullptr;
    Footnote* problem_ = nullptr;
};

} // namespace kr::ui
