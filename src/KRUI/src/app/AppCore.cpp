#include "app/AppCore.h"

#include "KRCore/Messages.h"
#include "KRDocuments/ExportSettings.h"
#include "KRDocuments/SessionTitles.h"
#include "KRInference/EngineCoordinator.h"
#include "KRUI/InsightViewModel.h"
#include "KRUI/ModelAdvice.h"
#include "capture/CaptureViewModel.h"
#include "legal/ConsentViewModel.h"
#include "library/LibraryBriefingState.h"
#include "player/AudioPlayerModel.h"
#include "session/SessionFlowModel.h"
#include "settings/SigningKeyStatus.h"
#include "shell/NavigationModel.h"
#include "shell/SystemPermissions.h"
#include "text/BriefingSectionSettings.h"
#include "translation/LibraryTranslationState.h"
#include "translation/LiveTranslationState.h"
#include "updates/AppBuildDate.h"

#include <KRCore/CancellableTask.h>
#include <KRCore/UserDefaults.h>
#include <KRInferenceLocal/LocalInferenceEngine.h>
#include <KRMarks/TextWatermark.h>
#include <KRPersistence/Session.h>
#include <KRTranslation/TranslationService.h>
#include <KRTranslation/TranslationSettings.h>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>

namespace kr::ui {

namespace {

// How long the live briefing and the library's briefings may cut a transcript.
constexpr qsizetype kMaxChunkChars = 40000;

std::optional<QString> detectedTypeOf(const InsightViewModel& insight) {
    if (const auto& type = insight.detectedType())
        return type->rawValue();
    return std::nullopt;
}

// What follows a recording's start. A free coroutine with its arguments
// copied into its frame: a later wiring may replace the connection while this
// still runs. The session does not wait for it.
QCoro::Task<void> readyForNewRecording(QPointer<LibraryBriefingState> briefings,
                                       QPointer<EngineCoordinator> coordinator,
                                       QPointer<InsightViewModel> insight,
                                       QPointer<LiveTranslationState> live) {
    // The library's drafts end first: the engine is the recording's now.
    if (briefings) {
        auto stopping = briefings->stopDrafts();
        co_await std::move(stopping);
    }
    if (coordinator) {
        auto titles = coordinator->cancelTitles();
        co_await std::move(titles);
    }
    if (coordinator) {
        auto refines = coordinator->cancelRefines();
        co_await std::move(refines);
    }
    if (insight)
        insight->reset();
    if (live)
        live->startNewRecording();
}

// Lets the system translation of a finished recording's transcript run to its
// end, whichever view is shown, so the pending session's translation is whole.
QCoro::Task<void> finishSystemTranslation(QPointer<LiveTranslationState> live,
                                          std::stop_token stop) {
    if (!live)
        co_return;
    auto completing = live->completeSystemTranslation(60, std::move(stop));
    co_await std::move(completing);
}

// Names a finished recording's session with a proposed title, unless the
// user named it meanwhile (the library replaces only a default title).
QCoro::Task<void> proposeTitle(QPointer<EngineCoordinator> coordinator,
                               QPointer<LibraryViewModel> library, Session session) {
    const QUuid id = session.id;
    auto request = SessionTitles::propose(std::move(session), coordinator);
    const std::optional<QString> title = co_await std::move(request);
    if (title && library)
        library->setGeneratedTitle(id, *title);
}

} // namespace

struct AppCore::Lazy {
    std::unique_ptr<NavigationModel> nav;
    std::optional<std::shared_ptr<translation::TranslationService>> translationService;
    std::unique_ptr<translation::TranslationSettings> translation;
    std::unique_ptr<BriefingSectionSettings> sectionSettings;
    std::unique_ptr<PermissionsViewModel> permissions;
    std::unique_ptr<ConsentViewModel> consent;
    std::unique_ptr<UpdateViewModel> updates;
    std::unique_ptr<EngineCoordinator> engineCoordinator;
    std::unique_ptr<LibraryBriefingState> libraryBriefings;
    std::unique_ptr<ExportSettings> exportSettings;
    std::unique_ptr<AudioPlayerModel> player;
};

AppCore::AppCore(Options options, QObject* parent)
    : QObject(parent), options_(std::move(options)), lazy_(std::make_unique<Lazy>()) {
    defaults_ = options_.defaults ? options_.defaults : UserDefaults::standard();
    if (!options_.now)
        options_.now = &Date::now;

    capture_ =
        options_.makeCapture ? options_.makeCapture() : std::make_unique<CaptureViewModel>(false);
    sessionLibrary_ = std::make_unique<session::SessionLibrary>(
        options_.openStore ? options_.openStore()
                           : session::SessionLibrary::openStore(
                                 session::SessionLibrary::StoreLocations::defaults()),
        &LibraryViewModel::defaultTitle);
    library_ = std::make_unique<LibraryViewModel>(*sessionLibrary_, options_.now());
    // Found first: the translation service takes the language model's folder
    // as one of its engines.
    makeEngine();
    // Both translation states share the service and the settings, and live as
    // long as the process. Neither starts a translator or loads a model here:
    // that happens at the first request.
    liveTx_ = std::make_unique<LiveTranslationState>(translationService(), &translation());
    libraryTx_ = std::make_unique<LibraryTranslationState>(translationService(), &translation());
    insightLive_ = std::make_unique<InsightViewModel>(engine_, kMaxChunkChars);
    // The recording's road below the interface: the session hands its
    // snapshots to the pending session, which writes them to the store.
    session::PendingSession* pending = &library_->pending();
    capture_->setPendingSession(pending);
    liveTx_->setPendingSession(pending);
    // A new record takes the type the live briefing found.
    connect(insightLive_.get(), &InsightViewModel::detectedTypeChanged, pending,
            [pending, insight = insightLive_.get()] {
                pending->setDetectedType(detectedTypeOf(*insight));
            });

    restoreAndAdopt();
    // The keys that sign PDF statements are read and checked now, on a worker,
    // so the settings can tell a missing or wrong key before any export.
    signingKeys_ = std::make_unique<SigningKeyStatus>();
    signingKeys_->check();
}

AppCore::~AppCore() {
    ModelAdvice::setLanguageModelNotice({});
    // The connections and the session name models about to go.
    for (const auto& connection : wiring_)
        disconnect(connection);
    readying_.cancel();
    systemTranslationWait_.cancel();
    // The end, in this order. The recording reports nothing more: what a
    // quit kept of it (RecordingSession::prepareQuit) is with its pending
    // session already.
    if (capture_)
        capture_->setPendingSession(nullptr);
    // The library closes while every model that changes it still exists: the
    // changes waiting for a read are handed over, the pending session's
    // writer writes the recording's last snapshot, then the store's actor its
    // calls (SessionLibrary::close).
    if (sessionLibrary_)
        sessionLibrary_->close();
    // The states name the settings, the library and each other.
    libraryTx_.reset();
    liveTx_.reset();
    // Then the members, in the reverse of their order: the library's view
    // before its library, and the capture last of all, which stops what
    // still records and ends its file work (the header a quit asked for
    // among it) as it goes.
}

void AppCore::makeEngine() {
    const QString name = folderName(LocalBriefingModel::insight);
    if (options_.modelsFolder) {
        // A test's folder: any "insight" in it is the model.
        languageModel_ = {};
        languageModel_.name = name;
        const QFileInfo insight(QDir(*options_.modelsFolder).filePath(name));
        languageModel_.searched = {insight.absoluteFilePath()};
        if (insight.isDir()) {
            languageModel_.folder = insight.absoluteFilePath();
            languageModel_.problem = ModelFolders::Problem::none;
        }
    } else {
        languageModel_ = ModelFolders::find(name);
    }
    // No model: no briefings and no titles; the briefing panel says why.
    if (!languageModel_.folder) {
        ModelAdvice::setLanguageModelNotice(ModelAdvice::notFound(languageModel_));
        return;
    }
    ModelAdvice::setLanguageModelNotice({});
    const QString folder = *languageModel_.folder;
    if (options_.makeEngine)
        engine_ = options_.makeEngine(folder);
    else
        engine_ =
            std::make_shared<LocalInferenceEngine>(folder.toStdString(), TextWatermark::current());
}

void AppCore::restoreAndAdopt() {
    SessionFlowModel flow(*library_, *capture_, *liveTx_, *insightLive_);
    startupReport_.restoredPendingSession = flow.restorePendingSession();
    const SessionFlowModel::Adoption adoption = flow.adoptOrphanedRecordings(options_.now());
    startupReport_.adoptedRecordings = adoption.adopted;
    startupReport_.deletedRecordings = adoption.deleted;
    startupReport_.unreadableRecordings = adoption.unreadable;
    startupReport_.adoptionSkipped = adoption.skipped;
    // Nothing goes to Recently Deleted, to be removed in 30 days, without a
    // word; nor does it hide what is said of a restored recording.
    if (adoption.adopted > 0)
        capture_->addNotice(adoptionNotice(adoption.adopted));
}

QString AppCore::adoptionNotice(int count) {
    if (count == 1)
        return KestrelRoom::tr("A recording without a session was put in Recently "
                               "Deleted, where it stays for 30 days.");
    return KestrelRoom::tr("%1 recordings without a session were put in "
                           "Recently Deleted, where they stay for 30 days.",
                           nullptr, count)
        .arg(QString::number(count));
}

CaptureViewModel& AppCore::capture() const {
    return *capture_;
}
LibraryViewModel& AppCore::library() const {
    return *library_;
}
InsightViewModel& AppCore::insightLive() const {
    return *insightLive_;
}
const std::shared_ptr<InferenceEngine>& AppCore::engine() const {
    return engine_;
}
session::PendingSession& AppCore::pendingSession() const {
    return sessionLibrary_->pending();
}

NavigationModel& AppCore::nav() {
    if (!lazy_->nav)
        lazy_->nav = std::make_unique<NavigationModel>(SidebarItem::live);
    return *lazy_->nav;
}

const std::shared_ptr<translation::TranslationService>& AppCore::translationService() {
    if (!lazy_->translationService) {
        if (options_.makeTranslationService) {
            lazy_->translationService = options_.makeTranslationService();
        } else {
            std::optional<std::filesystem::path> insight;
            if (languageModel_.folder)
                insight = languageModel_.folder->toStdString();
            lazy_->translationService = translation::TranslationService::standard(insight);
        }
    }
    return *lazy_->translationService;
}

translation::TranslationSettings& AppCore::translation() {
    if (!lazy_->translation) {
        const auto& service = translationService();
        lazy_->translation = std::make_unique<translation::TranslationSettings>(
            defaults_, service && service->isUsable());
    }
    return *lazy_->translation;
}

BriefingSectionSettings& AppCore::sectionSettings() {
    if (!lazy_->sectionSettings)
        lazy_->sectionSettings = std::make_unique<BriefingSectionSettings>(defaults_);
    return *lazy_->sectionSettings;
}

PermissionsViewModel& AppCore::permissions() {
    if (!lazy_->permissions) {
        auto rows = options_.permissionRows
                        ? options_.permissionRows
                        : PermissionsViewModel::RecheckFunction(&systemPermissions);
        lazy_->permissions = std::make_unique<PermissionsViewModel>(std::move(rows), defaults_);
        lazy_->permissions->setRequestAccess(&requestSystemAudioAccess);
    }
    return *lazy_->permissions;
}

ConsentViewModel& AppCore::consent() {
    if (!lazy_->consent)
        lazy_->consent = std::make_unique<ConsentViewModel>(defaults_);
    return *lazy_->consent;
}

UpdateViewModel& AppCore::updates() {
    if (!lazy_->updates) {
        const UpdateCheckClient::Configuration configuration =
            options_.updateConfiguration ? *options_.updateConfiguration
                                         : UpdateCheckClient::Configuration::kestrelRoom();
        lazy_->updates = std::make_unique<UpdateViewModel>(
            UpdateCheckClient(configuration), AppBuildDate::current(), options_.openURL);
    }
    return *lazy_->updates;
}

EngineCoordinator& AppCore::engineCoordinator() {
    if (!lazy_->engineCoordinator)
        lazy_->engineCoordinator = std::make_unique<EngineCoordinator>(engine_);
    return *lazy_->engineCoordinator;
}

LiveTranslationState* AppCore::liveTx() const {
    return liveTx_.get();
}
LibraryTranslationState* AppCore::libraryTx() const {
    return libraryTx_.get();
}
LibraryBriefingState* AppCore::libraryBriefings() {
    if (!lazy_->libraryBriefings)
        lazy_->libraryBriefings = std::make_unique<LibraryBriefingState>(engine_, kMaxChunkChars);
    return lazy_->libraryBriefings.get();
}
SigningKeyStatus& AppCore::signingKeys() const {
    return *signingKeys_;
}

ExportSettings* AppCore::exportSettings() {
    if (!lazy_->exportSettings)
        lazy_->exportSettings = std::make_unique<ExportSettings>(defaults_);
    return lazy_->exportSettings.get();
}
AudioPlayerModel* AppCore::player() {
    if (!lazy_->player)
        lazy_->player = std::make_unique<AudioPlayerModel>(defaults_);
    return lazy_->player.get();
}

std::unique_ptr<SessionFlowModel> AppCore::sessionFlow() const {
    auto flow = std::make_unique<SessionFlowModel>(*library_, *capture_, *liveTx_, *insightLive_);
    flow->setLibraryBusy([tx = QPointer<LibraryTranslationState>(libraryTx_.get())] {
        return tx && tx->hasPassRunning();
    });
    return flow;
}

void AppCore::stopEngineWork() {
    if (lazy_->engineCoordinator)
        lazy_->engineCoordinator->cancelAll();
    insightLive_->cancel();
    if (lazy_->libraryBriefings)
        lazy_->libraryBriefings->cancelDrafts();
    systemTranslationWait_.cancel();
}

void AppCore::wire() {
    ++wireCount_;
    BriefingSectionSettings* sections = &sectionSettings();
    EngineCoordinator* coordinator = &engineCoordinator();
    InsightViewModel* insight = insightLive_.get();
    LibraryViewModel* library = library_.get();
    session::PendingSession* pending = &library_->pending();
    LiveTranslationState* live = liveTx_.get();
    translation::TranslationSettings* settings = &translation();

    insight->setSectionsProvider(
        [sections](RecordingType type) { return sections->sections(type); });
    insight->setCoordinator(coordinator);
    // The library's briefings: sections, then the coordinator, then the library.
    LibraryBriefingState* briefings = libraryBriefings();
    briefings->setSectionsProvider(
        [sections](RecordingType type) { return sections->sections(type); });
    briefings->setCoordinator(coordinator);
    briefings->setLibrary(library);
    live->setPendingSession(pending);
    libraryTx_->setLibrary(library);
    libraryTx_->setLive(live);

    insight->setOnComplete([pending, insight](const QString& kind, const QString& text) {
        pending->briefingCompleted(kind, text, detectedTypeOf(*insight));
    });
    for (const auto& connection : std::exchange(wiring_, {}))
        disconnect(connection);
    wiring_.push_back(connect(capture_.get(), &CaptureViewModel::sessionStarting, this,
                              [this, briefings, coordinator, insight, live] {
                                  QPointer<LibraryBriefingState> b(briefings);
                                  QPointer<EngineCoordinator> c(coordinator);
                                  QPointer<InsightViewModel> i(insight);
                                  QPointer<LiveTranslationState> l(live);
                                  readying_ =
                                      CancellableTask<void>::start([b, c, i, l](std::stop_token) {
                                          return readyForNewRecording(b, c, i, l);
                                      });
                              }));
    wiring_.push_back(connect(
        capture_.get(), &CaptureViewModel::sessionEnded, this,
        [this, pending, coordinator, library, live,
         settings](const session::SessionSnapshot& snapshot) {
            // The pending session took the snapshot first: its identifier
            // names the finished recording's session.
            const std::optional<Session>& record = pending->record();
            if (record && coordinator->engine() && !snapshot.transcript.isEmpty()) {
                QPointer<EngineCoordinator> c(coordinator);
                QPointer<LibraryViewModel> l(library);
                CancellableTask<void>::start([c, l, session = *record](std::stop_token) {
                    return proposeTitle(c, l, session);
                });
            }
            // The result does not matter here: what is translated by then is
            // what a refine starts from.
            if (settings->isActive()) {
                systemTranslationWait_.cancel();
                QPointer<LiveTranslationState> state(live);
                systemTranslationWait_ = CancellableTask<void>::start(
                    [state](std::stop_token stop) { return finishSystemTranslation(state, stop); });
            }
        }));
}

} // namespace kr::ui
