#pragma once

#include "legal/LegalSection.h"
#include "settings/RecordingsSummary.h"

#include <KRAudioCapture/InputLevelMeter.h>
#include <QFutureWatcher>
#include <QPointer>
#include <QUrl>
#include <QWidget>
#include <functional>

class QDialog;
class QScrollArea;
class QStackedWidget;

namespace kr::translation {
class TranslationSettings;
}

namespace kr {
class ExportSettings;
}

namespace kr::ui {

class AboutPage;
class AudioInputPage;
class BriefingPage;
class BriefingSectionSettings;
class CaptureViewModel;
class SigningKeyStatus;
class FileExportPage;
class NavigationModel;
class PermissionsViewModel;
class PrivacyPage;
class SettingsTabList;
class TranscriptionPage;
class UpdateViewModel;

// The settings, a page of the main window: the list of pages on the left,
// the chosen page's form on the right. The page shown is the navigation
// model's, so menu commands and other panes can open the pane on a page.
//
// The pane refers to the application's models and changes them only through
// their own operations; it stores nothing itself. What it keeps while it is on
// screen (the microphone test's monitor, the recordings summary, the Briefing
// page's type, the language sheet) starts over each time it is shown anew:
// a hide that is not the window being minimised ends the showing.
class SettingsPane : public QWidget {
    Q_OBJECT

public:
    // The application's models; all but the update model and the signing key
    // status are required.
    struct Models {
        NavigationModel* nav = nullptr;
        // The folder the recordings are written to; empty: the recording
        // model's.
        QString recordingsFolder;
        translation::TranslationSettings* translation = nullptr;
        BriefingSectionSettings* sectionSettings = nullptr;
        ExportSettings* exportSettings = nullptr;
        PermissionsViewModel* permissions = nullptr;
        CaptureViewModel* capture = nullptr;
        UpdateViewModel* updates = nullptr;
        // Whether exported PDFs carry the signed statement; none: the File
        // Export page does not say.
        SigningKeyStatus* signingKeys = nullptr;
    };

    // How the pane reaches the desktop and the other windows; every part has
    // the application's default.
    struct Environment {
        // Makes the translation languages sheet for a parent; none: the
        // Transcription page offers no "Manage Languages…".
        std::function<QDialog*(QWidget* parent)> makeLanguageManager;
        // Opens a legal document's window (default: the application's legal
        // windows).
        LegalSection::Opener openLegal;
        // Opens a folder in the file manager (default: QDesktopServices).
        std::function<bool(const QUrl&)> openUrl;
        // Starts the desktop's sound settings; false when none could be
        // started (default: the installed sound settings program).
        std::function<bool()> openSoundSettings;
    };

    explicit SettingsPane(Models models, Environment environment = {}, QWidget* parent = nullptr);
    ~SettingsPane() override;

    // The summary of the recordings folder as the Transcription page shows it,
    // measured now. The pane itself measures off the GUI thread each time it
    // comes on screen (the folder may be large, or on a slow disk) and keeps
    // the previous text until the new one is there.
    QString measureRecordings() const;
    const QString& recordingsSummary() const { return recordingsSummary_; }

    // The monitor of the microphone test; made idle when the Audio Input page
    // first needs it, dropped when the showing ends.
    kr::AudioInputMonitor* inputMonitor() const { return inputMonitor_; }
    // The language sheet while it is open.
    QDialog* languageManager() const { return languageManager_; }

    SettingsTabList* tabList() const { return tabList_; }
    QStackedWidget* pages() const { return pages_; }
    TranscriptionPage* transcriptionPage() const { return transcription_; }
    AudioInputPage* audioInputPage() const { return audioInput_; }
    BriefingPage* briefingPage() const { return briefing_; }
    FileExportPage* fileExportPage() const { return fileExport_; }
    PrivacyPage* privacyPage() const { return privacy_; }
    AboutPage* aboutPage() const { return about_; }

signals:
    void recordingsSummaryChanged();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void appear();
    void disappear();
    void showPage();
    void stopInputMonitor();
    void followAttention();
    void openLanguageManager();
    void showRecordings();
    void measureRecordingsInBackground();
    QScrollArea* addPage(QWidget* page);

    Models models_;
    Environment environment_;
    bool onScreen_ = false;
    QString recordingsSummary_;
    QPointer<QFutureWatcher<RecordingsSummary>> summaryWatcher_;
    QPointer<kr::AudioInputMonitor> inputMonitor_;
    QPointer<QDialog> languageManager_;

    SettingsTabList* tabList_;
    QStackedWidget* pages_;
    TranscriptionPage* transcription_;
    AudioInputPage* audioInput_;
    BriefingPage* briefing_;
    FileExportPage* fileExport_;
    PrivacyPage* privacy_;
    AboutPage* about_;
};

} // namespace kr::ui
