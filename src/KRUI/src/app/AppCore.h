#pragma once

#include "KRCore/CancellableTask.h"
#include "KRCore/Identifiers.h"
#include "KRCore/ModelFolders.h"
#include "library/LibraryViewModel.h"
#include "shell/PermissionsViewModel.h"
#include "updates/UpdateCheckClient.h"
#include "updates/UpdateViewModel.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kr {
class ExportSettings;
class EngineCoordinator;
class InferenceEngine;
class UserDefaults;
namespace translation {
class TranslationService;
class TranslationSettings;
} // namespace translation
} // namespace kr

namespace kr::ui {

class AudioPlayerModel;
class BriefingSectionSettings;
class CaptureViewModel;
class ConsentViewModel;
class InsightViewModel;
class LibraryBriefingState;
class LibraryTranslationState;
class LiveTranslationState;
class NavigationModel;
class SessionFlowModel;
class SigningKeyStatus;

// The running application without its windows: every long-lived model, made
// once and kept until the process ends, and the wiring that joins them. The
// main window shows these models; the tests and their harnesses run the same
// core without any window.
//
// Construction is the start-up: the capture model, the library (which opens
// its store and purges what was deleted 30 days or more ago), the live and
// library translation states (over the translation service and settings, which
// start no translator and load no model until something is translated), the
// shared language-model engine and the live briefing
// model are made in that order; then a pending session left by an earlier run
// is put back on show (its recording's header repaired) and recordings that no
// session names are adopted, all before any window exists. The other models
// are made on their first read. Only the keys that sign PDF AI statements are
// checked at start-up (on a worker); nothing else is loaded, checked or asked:
// no speech or language model, no update check, no permission request.
//
// GUI thread only. The process must hold the single-instance lock before it
// makes a core: start-up touches the recordings folder.
class AppCore : public QObject {
    Q_OBJECT

public:
    // What the core is made of besides its models; every part has the
    // application's default, so `AppCore core;` is the application's core.
    // Tests and their harnesses replace parts.
    struct Options {
        // The settings database; UserDefaults::standard() when absent.
        std::shared_ptr<UserDefaults> defaults;
        // The current date for the start-up purge, restore and adoption;
        // Date::now when absent.
        std::function<Date()> now;
        // Makes the capture model; the application's model
        // (CaptureViewModel(preferProcessTap: false)) when absent. A test or
        // a harness makes its own with another recordings folder,
        // transcriber or snapshot interval.
        std::function<std::unique_ptr<CaptureViewModel>()> makeCapture;
        // Opens the library's store; the default store
        // (LibraryViewModel::openStore over the default locations) when
        // absent.
        std::function<LibraryViewModel::StoreChoice()> openStore;
        // The folder that holds the language model "insight"; absent: the
        // places ModelFolders looks in. No complete "insight" means no engine;
        // the briefing panel then says which model is missing, where it was
        // looked for and how to install it.
        std::optional<QString> modelsFolder;
        // Makes the engine over an existing "insight" folder; the local engine
        // with the current text watermark when absent. Making it loads nothing.
        std::function<std::shared_ptr<InferenceEngine>(const QString& insightFolder)> makeEngine;
        // The translation service of the translation settings' isSupported;
        // TranslationService::standard over the "insight" folder when absent.
        std::function<std::shared_ptr<translation::TranslationService>()> makeTranslationService;
        // The permission rows; systemPermissions() when absent.
        PermissionsViewModel::RecheckFunction permissionRows;
        // The update check's configuration; the product's when absent.
        std::optional<UpdateCheckClient::Configuration> updateConfiguration;
        // Opens a web address for the update model; the desktop's handler when
        // absent.
        UpdateViewModel::Opener openURL;
    };

    // What start-up did with what an earlier run left behind.
    struct StartupReport {
        // A pending session was put back on show.
        bool restoredPendingSession = false;
        // Recordings that no session named, adopted into Recently Deleted.
        int adoptedRecordings = 0;
        // Recordings that no session names and that held no audio, deleted.
        QStringList deletedRecordings;
        // Recordings that no session names and that could not be read: left
        // in place, never deleted.
        QStringList unreadableRecordings;
        // Adoption did not run because the library is on its stand-in store.
        bool adoptionSkipped = false;
    };

    explicit AppCore(Options options = {}, QObject* parent = nullptr);
    ~AppCore() override;

    AppCore(const AppCore&) = delete;
    AppCore& operator=(const AppCore&) = delete;

    // The language model "insight": in Options::modelsFolder when given, else
    // where ModelFolders finds it (the installation's "Models" folder, then
    // the user's). Looked up once, at construction.
    const ModelFolders::Lookup& languageModel() const { return languageModel_; }

    // --- made at construction, in this order ---
    CaptureViewModel& capture() const;
    LibraryViewModel& library() const;
    // The session library under it: the store, the pending session, the
    // records' writes.
    session::SessionLibrary& sessionLibrary() const { return *sessionLibrary_; }
    // The live briefing model.
    InsightViewModel& insightLive() const;
    // The shared language-model engine; null when there is no "insight" model.
    const std::shared_ptr<InferenceEngine>& engine() const;
    // The pending session (the library's): it takes the capture model's
    // snapshots, the live briefing and the live translations, and holds back
    // what comes before it can be stored. One for the process, so a second
    // wiring while a recording runs keeps what it holds back.
    session::PendingSession& pendingSession() const;
    // The translations of the recording in progress (or of the pending
    // session it left) and of the session the library shows; one each for
    // the life of the process.
    LiveTranslationState* liveTx() const;
    LibraryTranslationState* libraryTx() const;

    // --- made on first read ---
    NavigationModel& nav();
    // This computer's translation service (also what decides whether
    // translation is supported at all).
    const std::shared_ptr<translation::TranslationService>& translationService();
    translation::TranslationSettings& translation();
    BriefingSectionSettings& sectionSettings();
    PermissionsViewModel& permissions();
    ConsentViewModel& consent();
    UpdateViewModel& updates();
    EngineCoordinator& engineCoordinator();
    // The export choices, over the application's defaults; never null.
    ExportSettings* exportSettings();
    // Whether exported PDFs can carry the signed AI statement, checked at
    // start-up.
    SigningKeyStatus& signingKeys() const;

    // The per-session briefing models of the library, over the shared engine.
    LibraryBriefingState* libraryBriefings();
    // The library's recording player, over the application's defaults.
    AudioPlayerModel* player();

    // A new session-flow model over the capture model, the library, the live
    // translation side and the live briefing model at every call; each acts on
    // the same models.
    std::unique_ptr<SessionFlowModel> sessionFlow() const;

    // Joins the models: section providers and the coordinator for the briefing
    // models (and the library for the library's), the library and the live
    // state for the library's translation state, the live briefing's
    // completion, and what follows the capture model's reports (a start, an
    // end). Run each time the main window is shown; every run replaces what
    // earlier runs installed. The snapshots themselves go from the session to
    // the pending session, wired once, at construction.
    void wire();
    int wireCount() const { return wireCount_; }

    // Quitting: every use of the language model is asked to stop (titles,
    // translation refines, the live briefing and the library's drafts), so
    // the engine stops generating at once; nothing is waited for.
    void stopEngineWork();

    const StartupReport& startupReport() const { return startupReport_; }
    // The wait for the last recording's system translation still runs; for
    // tests and diagnostics.
    bool isFinishingSystemTranslation() const {
        return systemTranslationWait_.isValid() && !systemTranslationWait_.isFinished();
    }
    // What follows a recording's start (the engine's other work ends, the
    // live briefing and translations are emptied); nobody waits for it but
    // tests and diagnostics.
    const CancellableTask<void>& readyingForRecording() const { return readying_; }
    // The line start-up shows when it put recordings in Recently Deleted.
    static QString adoptionNotice(int count);

private:
    struct Lazy;

    void makeEngine();
    void restoreAndAdopt();

    Options options_;
    std::shared_ptr<UserDefaults> defaults_;
    std::unique_ptr<CaptureViewModel> capture_;
    // The session library below the interface, and its view.
    std::unique_ptr<session::SessionLibrary> sessionLibrary_;
    std::unique_ptr<LibraryViewModel> library_;
    std::unique_ptr<LiveTranslationState> liveTx_;
    std::unique_ptr<LibraryTranslationState> libraryTx_;
    ModelFolders::Lookup languageModel_;
    std::shared_ptr<InferenceEngine> engine_;
    std::unique_ptr<InsightViewModel> insightLive_;
    std::unique_ptr<Lazy> lazy_;
    std::unique_ptr<SigningKeyStatus> signingKeys_;
    StartupReport startupReport_;
    int wireCount_ = 0;
    // The connections of the latest wiring.
    std::vector<QMetaObject::Connection> wiring_;
    CancellableTask<void> readying_;
    // The wait for the system translation of the last recording's transcript.
    CancellableTask<void> systemTranslationWait_;
};

} // namespace kr::ui
