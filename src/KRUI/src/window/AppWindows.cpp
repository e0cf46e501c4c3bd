#include "window/AppWindows.h"

#include "KRInference/EngineCoordinator.h"
#include "KRUI/InsightViewModel.h"
#include "app/AppCore.h"
#include "capture/CaptureViewModel.h"
#include "deleted/RecentlyDeletedPane.h"
#include "legal/ConsentView.h"
#include "legal/ConsentViewModel.h"
#include "legal/LegalWindows.h"
#include "librarypane/LibraryPane.h"
#include "live/LivePane.h"
#include "livebar/CaptureBinding.h"
#include "livebar/LiveCaptureControls.h"
#include "livebar/LiveSourcePicker.h"
#include "livebar/LiveStatusPill.h"
#include "livebar/LiveToolbar.h"
#include "session/SessionFlowModel.h"
#include "settings/SettingsPane.h"
#include "settings/TranscriptionPage.h"
#include "shell/NavigationModel.h"
#include "shell/PermissionsViewModel.h"
#include "translation/LanguageManagerView.h"
#include "translation/PackageKitInstaller.h"
#include "tray/TrayIcon.h"
#include "window/ImportFileDialog.h"
#include "window/KestrelRoomCommands.h"
#include "window/LiveMenu.h"
#include "window/MainWindow.h"

#include <KRCore/Messages.h>
#include <KRTranslation/TranslationSettings.h>
#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QListView>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>

namespace kr::ui {

AppWindows::AppWindows(AppCore& core, QObject* parent) : AppWindows(core, Options(), parent) {}

AppWindows::AppWindows(AppCore& core, Options options, QObject* parent)
    : QObject(parent), core_(core), options_(std::move(options)) {
    CaptureBinding::Models models{
        core_.capture(), core_.engineCoordinator(), core_.consent(),     core_.permissions(),
        core_.nav(),     core_.library(),           core_.insightLive(), core_.translation(),
        core_.liveTx()};
    CaptureBinding::PendingSession pending;
    pending.exists = [&core] { return core.sessionFlow()->hasPendingSession(); };
    pending.canSave = [&core] { return core.sessionFlow()->canSave(); };
    pending.save = [&core] { core.sessionFlow()->save(); };
    pending.discard = [&core](Date now) { core.sessionFlow()->discard(now); };
    CaptureBinding::Hooks hooks;
    hooks.openMainWindow = [this] { openMainWindow(); };
    hooks.presentConsent = [this] {
        if (!window_ || window_->consentView() || core_.consent().didAcknowledge())
            return;
        // The Live page carries the terms sheet the toolbar asks for.
        if (auto* live = qobject_cast<LivePane*>(window_->pane(SidebarItem::live)))
            live->setShowConsent(true);
        else
            ConsentView::present(window_.get(), &core_.consent());
    };
    hooks.chooseImportFile = [this](const AudioImport::PickerRequest& request) {
        return options_.chooseImportFile ? options_.chooseImportFile(request) : pickFile(request);
    };
    hooks.now = [] { return Date::now(); };
    binding_ =
        std::make_unique<CaptureBinding>(std::move(models), std::move(pending), std::move(hooks));

    // Each sidebar item's pane, made when the window first shows it.
    auto panes = [this](SidebarItem item, QWidget* parent) -> QWidget* {
        if (item == SidebarItem::live)
            return makeLivePane(parent);
        if (item == SidebarItem::settings)
            return makeSettingsPane(parent);
        if (item == SidebarItem::library)
            return makeLibraryPane(parent);
        if (item != SidebarItem::recentlyDeleted)
            return nullptr;
        auto* pane = new RecentlyDeletedPane(core_.library(), core_.consent().defaults(), parent);
        if (commands_)
            commands_->registerSessionList(pane->table());
        return pane;
    };
    window_ =
        std::make_unique<MainWindow>(core_.nav(), core_.permissions(), core_.consent(), panes);
    // The models are joined every time the window comes on screen, and with
    // instant start on the speech model is loaded then, so that a recording
    // begins without waiting for it.
    connect(window_.get(), &MainWindow::shown, this, [this] {
        core_.wire();
        [[maybe_unused]] auto applying = core_.capture().applyInstantRecording();
        // With consent given, system audio is listened to from now on (and
        // dropped), so that Start records from the click.
        if (core_.consent().didAcknowledge()) {
            [[maybe_unused]] auto warming = core_.capture().warmUp();
        }
    });

    auto* toolbar = new LiveToolbar;
    toolbar_ = toolbar;
    window_->setLiveToolbar(toolbar);
    connect(
        toolbar->controls(), &LiveCaptureControls::actionRequested, this,
        [this](CaptureAction action) { binding_->perform(action, CaptureRowVariant::toolbar); });
    connect(toolbar->sourcePicker(), &LiveSourcePicker::sourceChosen, binding_.get(),
            &CaptureBinding::chooseSource);
    connect(toolbar, &LiveToolbar::importRequested, binding_.get(), &CaptureBinding::importFile);

    KestrelRoomCommands::Hooks commandHooks;
    commandHooks.showMainWindow = [this] { openMainWindow(); };
    commandHooks.quit = [this] { quit(); };
    commandHooks.openURL = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    commandHooks.openLegal = [](LegalDocument document) { LegalWindows::shared().open(document); };
    commands_ = std::make_unique<KestrelRoomCommands>(core_.library(), core_.nav(), core_.updates(),
                                                      core_.consent().defaults(), commandHooks);
    commands_->install(window_->menuBar());
    // Close Window closes the window it is chosen in; the legal documents'
    // windows have no menu bar of their own to carry its key.
    LegalWindows::shared().setWindowCommands({commands_->action(QStringLiteral("Close Window"))});
    liveMenu_ = std::make_unique<LiveMenu>(*commands_->liveMenu(), *binding_);

    tray_ = std::make_unique<TrayIcon>(options_.useTray);
    connect(tray_.get(), &TrayIcon::actionRequested, this,
            [this](CaptureAction action) { binding_->perform(action, CaptureRowVariant::panel); });
    connect(tray_.get(), &TrayIcon::sourceChosen, binding_.get(), &CaptureBinding::chooseSource);
    connect(tray_.get(), &TrayIcon::viewLiveSessionRequested, this, [this] {
        core_.nav().setSelection(SidebarItem::live);
        openMainWindow();
    });
    connect(tray_.get(), &TrayIcon::settingsRequested, this, [this] {
        // The settings page last chosen stays.
        core_.nav().setSelection(SidebarItem::settings);
        openMainWindow();
    });
    connect(tray_.get(), &TrayIcon::quitRequested, this, &AppWindows::quit);
    connect(tray_.get(), &TrayIcon::shown, &core_.permissions(), &PermissionsViewModel::recheck);

    // Without a tray the panel window keeps the application open; with one,
    // closing every window leaves it running in the tray.
    qApp->setQuitOnLastWindowClosed(!tray_->hasTray());
    connect(qApp, &QCoreApplication::aboutToQuit, this, &AppWindows::saveRunningRecording);

    connect(binding_.get(), &CaptureBinding::changed, this, &AppWindows::refresh);
    refresh();
}

AppWindows::~AppWindows() = default;

QWidget* AppWindows::makeLivePane(QWidget* parent) {
    LivePane::Inputs in;
    in.capture = &core_.capture();
    in.insight = &core_.insightLive();
    in.liveTx = core_.liveTx();
    in.translation = &core_.translation();
    in.permissions = &core_.permissions();
    in.consent = &core_.consent();
    in.engineCoordinator = &core_.engineCoordinator();
    in.defaults = core_.consent().defaults();
    return new LivePane(std::move(in), parent);
}

QWidget* AppWindows::makeSettingsPane(QWidget* parent) {
    SettingsPane::Models models;
    models.nav = &core_.nav();
    models.translation = &core_.translation();
    models.sectionSettings = &core_.sectionSettings();
    models.exportSettings = core_.exportSettings();
    models.permissions = &core_.permissions();
    models.capture = &core_.capture();
    models.updates = &core_.updates();
    models.signingKeys = &core_.signingKeys();
    SettingsPane::Environment environment;
    // One installer for every sheet: it answers a second request for a
    // package it is still installing at once.
    environment.makeLanguageManager =
        [service = core_.translationService(), supported = core_.translation().isSupported(),
         installer = std::shared_ptr<PackageKitInstaller>()](QWidget* parent) mutable -> QDialog* {
        if (!installer)
            installer = std::make_shared<PackageKitInstaller>();
        auto* sheet =
            new LanguageManagerView(LanguageManagerModel::askingService(service), installer,
                                    LanguageManagerModel::apertiumPackage, parent);
        // The sheet's parent is the settings pane.
        auto* pane = qobject_cast<SettingsPane*>(parent);
        QPointer<TranscriptionPage> page(pane ? pane->transcriptionPage() : nullptr);
        // A pair installed or removed here is offered (or no longer) by the
        // panes at once, without a restart. Only whether translation is on
        // offer at all was decided at start-up: the row says what a restart
        // brings.
        sheet->model().setOnPairsChanged([service, supported, page] {
            if (service)
                service->notifyPairsChanged();
            if (!supported && page)
                page->showPairAddedNeedsRestart();
        });
        return sheet;
    };
    return new SettingsPane(std::move(models), std::move(environment), parent);
}

QWidget* AppWindows::makeLibraryPane(QWidget* parent) {
    LibraryPane::Models m;
    m.library = &core_.library();
    m.briefings = core_.libraryBriefings();
    m.libraryTx = core_.libraryTx();
    m.capture = &core_.capture();
    m.coordinator = &core_.engineCoordinator();
    m.translation = &core_.translation();
    m.exportSettings = core_.exportSettings();
    m.recordingsFolder = core_.capture().recordingsDirectoryPath();
    m.defaults = core_.consent().defaults();
    m.player = core_.player();
    auto* pane = new LibraryPane(std::move(m), parent);
    if (commands_) {
        // The player switch and the View menu's command share one setting,
        // which each observes.
        commands_->registerLibraryList(pane->list());
    }
    return pane;
}

void AppWindows::refresh() {
    const auto row = binding_->rowInputs();
    const auto pill = StatusPillRule::decide(binding_->pillInputs());
    const QString elapsed = core_.capture().elapsedText();
    const auto fraction = binding_->importFraction();
    if (toolbar_) {
        toolbar_->controls()->setRow(CaptureRowRule::decide(row, CaptureRowVariant::toolbar));
        toolbar_->pill()->show(pill, elapsed, fraction);
        toolbar_->importButton()->setEnabled(binding_->importAvailable());
        toolbar_->sourcePicker()->setSource(core_.capture().audioSource());
        toolbar_->sourcePicker()->setEnabled(binding_->sourceChoiceEnabled());
    }
    window_->setPermissionNeedsAttention(binding_->permissionNeedsAttention());

    TrayPanel::State state;
    state.status = pill;
    state.elapsedText = elapsed;
    state.importFraction = fraction;
    state.source = core_.capture().audioSource();
    state.sourceEnabled = binding_->sourceChoiceEnabled();
    state.row = CaptureRowRule::decide(row, CaptureRowVariant::panel);
    state.lastError = core_.capture().lastError();
    tray_->show(state, binding_->isRecording());
}

std::optional<QString> AppWindows::pickFile(const AudioImport::PickerRequest& request) {
    ImportFileDialog dialog(request, window_.get());
    dialog.exec();
    return dialog.chosenFile();
}

void AppWindows::show() {
    window_->show();
    if (!tray_->hasTray())
        tray_->openPanel();
    window_->raise();
    window_->activateWindow();
}

void AppWindows::openMainWindow() {
    window_->show();
    window_->setWindowState(window_->windowState() & ~Qt::WindowMinimized);
    window_->raise();
    window_->activateWindow();
}

void AppWindows::saveRunningRecording() {
    // The recording session keeps what a quit keeps, once, whichever way
    // the application ends.
    core_.capture().session().prepareQuit();
}

bool AppWindows::confirmQuit() {
    CaptureViewModel& capture = core_.capture();
    using Kind = session::TranscriptLag::Kind;
    const Kind lag = capture.transcriptLag().kind;
    if (!capture.isActive() || capture.isImporting() ||
        (!capture.isWrappingUp() && lag != Kind::behind && lag != Kind::finishing))
        return true;
    if (options_.confirmQuit)
        return options_.confirmQuit();
    QMessageBox box(QMessageBox::Question, KestrelRoom::tr("Quit Kestrel Room?"),
                    KestrelRoom::tr("The transcript isn't finished yet."), QMessageBox::NoButton,
                    window_.get());
    box.setInformativeText(
        KestrelRoom::tr("If you quit now, the recording is kept and the rest of it is "
                        "transcribed the next time Kestrel Room starts."));
    QPushButton* quit = box.addButton(KestrelRoom::tr("Quit"), QMessageBox::AcceptRole);
    QPushButton* stay =
        box.addButton(KestrelRoom::tr("Keep Transcribing"), QMessageBox::RejectRole);
    box.setDefaultButton(stay);
    box.exec();
    return box.clickedButton() == quit;
}

void AppWindows::quit() {
    if (!confirmQuit())
        return;
    end(Ending::asked);
}

void AppWindows::terminate() {
    end(Ending::atOnce);
}

void AppWindows::end(Ending how) {
    saveRunningRecording();
    // A title or a refine being written would otherwise keep the model busy
    // while the process ends.
    core_.stopEngineWork();
    if (options_.quit)
        options_.quit();
    else if (how == Ending::atOnce)
        // Every event loop ends, a question or a sheet open in a nested one
        // included, and no window is asked whether it may close: a logout
        // or a shutdown does not wait for an answer.
        QCoreApplication::exit(0);
    else
        QCoreApplication::quit();
}

} // namespace kr::ui
