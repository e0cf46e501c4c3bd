#include "settings/SettingsPane.h"

#include "KRCore/Messages.h"
#include "capture/CaptureViewModel.h"
#include "settings/AboutPage.h"
#include "settings/AudioInputPage.h"
#include "settings/BriefingPage.h"
#include "settings/FileExportPage.h"
#include "settings/PrivacyPage.h"
#include "settings/SettingsTabList.h"
#include "settings/TranscriptionPage.h"
#include "shell/NavigationModel.h"
#include "shell/PermissionsViewModel.h"
#include "text/BriefingSectionSettings.h"

#include <KRAudioCapture/CapturePermissions.h>
#include <KRAudioCapture/InputLevelMeter.h>
#include <KRCore/AppFolders.h>
#include <KRCore/SerialExecutor.h>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFrame>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QScrollArea>
#include <QShowEvent>
#include <QStackedWidget>

namespace kr::ui {

namespace {

SettingsPane::Environment withDefaults(SettingsPane::Environment environment) {
    if (!environment.openUrl)
        environment.openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    if (!environment.openSoundSettings)
        environment.openSoundSettings = &MicrophonePermission::openSettings;
    return environment;
}

// One listing at a time for the whole process: a folder on a slow disk makes
// later showings wait behind the first, not pile up.
kr::SerialExecutor& recordingsExecutor() {
    static kr::SerialExecutor executor(QStringLiteral("recordings summary"));
    return executor;
}

} // namespace

namespace {

SettingsPane::Models withFolder(SettingsPane::Models models) {
    if (models.recordingsFolder.isEmpty() && models.capture)
        models.recordingsFolder = models.capture->recordingsDirectoryPath();
    return models;
}

} // namespace

SettingsPane::SettingsPane(Models models, Environment environment, QWidget* parent)
    : QWidget(parent), models_(withFolder(std::move(models))),
      environment_(withDefaults(std::move(environment))),
      tabList_(new SettingsTabList(models_.nav, this)), pages_(new QStackedWidget(this)),
      transcription_(new TranscriptionPage(models_.capture, models_.translation,
                                           bool(environment_.makeLanguageManager))),
      audioInput_(new AudioInputPage(models_.capture, environment_.openSoundSettings)),
      briefing_(new BriefingPage(models_.sectionSettings)),
      fileExport_(new FileExportPage(models_.exportSettings, models_.signingKeys)),
      privacy_(new PrivacyPage(models_.permissions)),
      about_(new AboutPage(models_.updates, environment_.openLegal)) {
    setWindowTitle(KestrelRoom::tr("Settings"));

    // The pages in the order of the list.
    addPage(transcription_);
    addPage(audioInput_);
    addPage(briefing_);
    addPage(fileExport_);
    addPage(privacy_);
    addPage(about_);

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::VLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setForegroundRole(QPalette::Mid);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(tabList_);
    row->addWidget(divider);
    row->addWidget(pages_, 1);

    connect(models_.nav, &NavigationModel::settingsTabChanged, this, [this] {
        // The microphone test never runs behind another page.
        stopInputMonitor();
        showPage();
    });
    connect(models_.permissions, &PermissionsViewModel::itemsChanged, this,
            &SettingsPane::followAttention);
    onCapture(models_.capture, this, {CaptureViewModel::Field::audioSource},
              [this] { followAttention(); });
    connect(transcription_, &TranscriptionPage::manageLanguagesRequested, this,
            &SettingsPane::openLanguageManager);
    connect(transcription_, &TranscriptionPage::showRecordingsRequested, this,
            &SettingsPane::showRecordings);
    followAttention();
    showPage();
}

SettingsPane::~SettingsPane() {
    stopInputMonitor();
}

QScrollArea* SettingsPane::addPage(QWidget* page) {
    auto* scroll = new QScrollArea(pages_);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Forms wrap their texts to the width they get; they never scroll sideways.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(page);
    pages_->addWidget(scroll);
    return scroll;
}

QString SettingsPane::measureRecordings() const {
    return RecordingsSummary::measure(models_.recordingsFolder).text();
}

// A minimised window hides and shows its widgets too; only a hide of the pane
// or of the window itself (another sidebar item, the window closed) ends the
// showing. Either way the microphone test stops at once.
void SettingsPane::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!onScreen_)
        appear();
}

void SettingsPane::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    stopInputMonitor();
    if (!event->spontaneous())
        disappear();
}

void SettingsPane::appear() {
    onScreen_ = true;
    // A new showing starts over: a fresh idle monitor (made when the Audio
    // Input page needs it), Meeting on the Briefing page, the summary measured
    // anew. This is done here rather than when the last showing ended, which
    // may be the window being torn down.
    if (inputMonitor_) {
        audioInput_->setMonitor(nullptr);
        delete inputMonitor_.data();
    }
    briefing_->setEditType(RecordingType::meeting);
    models_.permissions->recheck();
    measureRecordingsInBackground();
    transcription_->setRecordingsProblem(QString());
    showPage();
}

// Measured once per showing, on a worker: the GUI thread never waits on the
// folder. The text is made here, in the interface language's tables.
void SettingsPane::measureRecordingsInBackground() {
    // A measurement still running for an earlier showing no longer counts.
    delete summaryWatcher_.data();
    auto* watcher = new QFutureWatcher<RecordingsSummary>(this);
    summaryWatcher_ = watcher;
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        watcher->deleteLater();
        if (watcher->future().resultCount() == 0)
            return;
        recordingsSummary_ = watcher->result().text();
        transcription_->setRecordingsSummary(recordingsSummary_);
        emit recordingsSummaryChanged();
    });
    watcher->setFuture(recordingsExecutor().run(
        [folder = models_.recordingsFolder] { return RecordingsSummary::measure(folder); }));
}

void SettingsPane::disappear() {
    onScreen_ = false;
    if (languageManager_)
        languageManager_->close();
}

void SettingsPane::showPage() {
    const SettingsTab tab = models_.nav->settingsTab();
    pages_->setCurrentIndex(SettingsTabList::rowOf(tab));
    if (tab == SettingsTab::audioInput && !inputMonitor_) {
        inputMonitor_ = new kr::AudioInputMonitor(this);
        audioInput_->setMonitor(inputMonitor_);
    }
}

void SettingsPane::stopInputMonitor() {
    if (inputMonitor_)
        inputMonitor_->stop();
}

void SettingsPane::followAttention() {
    tabList_->setAttention(!models_.permissions->isGranted(models_.capture->audioSource()));
}

void SettingsPane::openLanguageManager() {
    if (languageManager_) {
        languageManager_->raise();
        languageManager_->activateWindow();
        return;
    }
    if (!environment_.makeLanguageManager)
        return;
    QDialog* sheet = environment_.makeLanguageManager(this);
    if (!sheet)
        return;
    languageManager_ = sheet;
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    sheet->open();
}

// The folder may not exist before the first recording; it is made first so
// the file manager has something to show.
void SettingsPane::showRecordings() {
    const QString folder = models_.recordingsFolder;
    if (folder.isEmpty() || AppFolders::makePrivateFolder(folder)) {
        transcription_->setRecordingsProblem(
            KestrelRoom::tr("The recordings folder couldn't be created."));
        return;
    }
    if (!environment_.openUrl(QUrl::fromLocalFile(folder))) {
        transcription_->setRecordingsProblem(
            KestrelRoom::tr("No file manager could open the recordings folder."));
        return;
    }
    transcription_->setRecordingsProblem(QString());
}

} // namespace kr::ui
