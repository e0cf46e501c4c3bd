// The application core in process: what start-up makes and restores, what the
// wiring joins, and how a recording's reports (started, advanced, ended)
// become a library session with a proposed title. The recording itself is the
// recording session's (its own tests); here its reports are made as it makes
// them: to its pending session first, then to its signals.
#include "../library/LibrarySettling.h"
#include "../translation/TranslationStateTestSupport.h"
#include "AppCoreTestSupport.h"
#include "EngineCoordinatorTestSupport.h"
#include "KRCore/Settings.h"
#include "KRDocuments/ExportSettings.h"
#include "KRDocuments/TranscriptParagraphs.h"
#include "KRInference/EngineCoordinator.h"
#include "KRUI/InsightViewModel.h"
#include "KRUI/ModelAdvice.h"
#include "TinyModels.h"
#include "session/SessionFlowModel.h"
#include "settings/SigningKeyStatus.h"
#include "shell/NavigationModel.h"
#include "translation/LibraryTranslationState.h"
#include "translation/LiveTranslationState.h"

#include <KRAudioCapture/WAVFile.h>
#include <KRPersistence/Sqlite.h>
#include <KRTranslation/TranslationSettings.h>
#include <QFile>

using namespace kr;
using namespace kr::test;
using namespace kr::ui;

namespace {

class AppCoreTest : public AppCoreFixture {
protected:
    void TearDown() override {
        core.reset();
        CaptureFixture::TearDown();
    }

    AppCore& start(bool withModel) {
        core = std::make_unique<AppCore>(coreOptions(withModel));
        return *core;
    }

    // What follows a recording's start, to its end.
    static QCoro::Task<void> untilReady(CancellableTask<void> readying) {
        co_await readying.result();
    }
    // The recording session's reports: its pending session takes each, then
    // its observers hear of it.
    static void starting(AppCore& c) {
        c.pendingSession().recordingStarted();
        emit c.capture().session().sessionStarting();
    }
    static void recordingStarts(AppCore& c) {
        starting(c);
        run(untilReady(c.readyingForRecording()));
    }
    static void recordingAdvances(AppCore& c, const kr::session::SessionSnapshot& s) {
        c.pendingSession().recordingAdvanced(s);
        emit c.capture().session().sessionAdvanced(s);
    }
    static void recordingEnds(AppCore& c, const kr::session::SessionSnapshot& s) {
        c.pendingSession().recordingEnded(s);
        emit c.capture().session().sessionEnded(s);
    }

    kr::session::SessionSnapshot snapshot(const QString& transcript, double duration) const {
        return kr::session::SessionSnapshot{
            transcript, {0},      QDir(recordingsDir).filePath("take.wav"),
            Date{9000}, duration, QStringLiteral("en")};
    }
    // A title reply that arrives only when the test moves the engine's clock.
    void scriptSlowTitle(const QString& title) {
        FakeInferenceEngine::Reply slow;
        slow.pieces.push_back({title, 5});
        engine->script(slow);
    }
    bool titlesDone() const {
        return core->engineCoordinator().titleTaskCount() == 0 && engine->activeCount() == 0 &&
               !core->engineCoordinator().busy();
    }
    QString titleOf(const QUuid& id) const {
        return kr::test::readSession(core->library(), id).value().title;
    }
};

} // namespace

TEST_F(AppCoreTest, WithoutALanguageModelItStartsAndNeverAsksForATitle) {
    AppCore& c = start(false);
    EXPECT_FALSE(c.engine());
    EXPECT_TRUE(engineFolder.isEmpty()) << "no engine is made without the model folder";
    EXPECT_FALSE(c.insightLive().isAvailable());
    EXPECT_FALSE(c.engineCoordinator().engine());
    // The briefing panel says which model, where it was looked for and what
    // installs it.
    const QString looked = QDir(dir.filePath("Models")).filePath("insight");
    EXPECT_EQ(c.languageModel().searched, QStringList{looked});
    EXPECT_EQ(ModelAdvice::languageModelNotice(),
              "The language model (“insight”) is not installed; it was looked for in " + looked +
                  ". Run scripts/models to install it.");

    c.wire();
    recordingStarts(c);
    recordingEnds(c, snapshot(QStringLiteral("We went through the budget."), 4));
    settle();
    const auto pending = c.library().pendingSession();
    ASSERT_TRUE(pending);
    EXPECT_EQ(pending->title, LibraryViewModel::defaultTitle(Date{9000}));
    EXPECT_EQ(c.engineCoordinator().titleTaskCount(), 0u);
    EXPECT_TRUE(engine->requests().empty());
}

TEST_F(AppCoreTest, StartUpChecksTheKeyThatSignsPdfStatements) {
    // No packaged key, no key file of the user's: the core says so by itself,
    // with no export asked for.
    const MarkKeys::Files saved = MarkKeys::files();
    MarkKeys::setFiles({});
    AppCore& c = start(false);
    EXPECT_TRUE(kr::test::processEventsUntil([&] { return c.signingKeys().status().has_value(); }));
    ASSERT_TRUE(c.signingKeys().status().has_value());
    EXPECT_EQ(c.signingKeys().status()->state, MarkKeys::PdfKeyState::noKey);
    MarkKeys::setFiles(saved);
}

TEST_F(AppCoreTest, TheEngineIsMadeOnceOverTheModelFolderAndShared) {
    AppCore& c = start(true);
    EXPECT_EQ(c.engine(), engine);
    EXPECT_EQ(engineFolder, QDir(dir.filePath("Models")).filePath("insight"));
    EXPECT_EQ(c.insightLive().engine(), engine);
    EXPECT_EQ(c.engineCoordinator().engine(), engine);
    EXPECT_EQ(engine->loadCount(), 0) << "making it loads nothing";
    EXPECT_EQ(ModelAdvice::languageModelNotice(), "No briefing model is bundled.")
        << "with a model the panel never shows the notice; it stays the plain one";
}

// The service of this computer translates with the language model found at
// start-up as well as with Apertium; made before the model was looked for, it
// had Apertium alone, and a pair only the model has was never offered.
TEST_F(AppCoreTest, TheTranslationServiceTakesTheLanguageModelFoundAtStartUp) {
    ASSERT_TRUE(
        writeTinyModel(dir.filePath("Models/insight").toStdString(),
                       "--family qwen3 --chat-template qwen3 --seed 3 --tied 0 --letters 1"));
    AppCore::Options options = coreOptions(true);
    options.makeTranslationService = nullptr;
    core = std::make_unique<AppCore>(std::move(options));
    const auto& service = core->translationService();
    ASSERT_TRUE(service);
    int modelBackends = 0;
    for (const auto& backend : service->backends())
        modelBackends += backend->takesUnknownSource() ? 1 : 0;
    EXPECT_EQ(modelBackends, 1);
    EXPECT_EQ(service->availability(TranslationLanguage::automatic(),
                                    TranslationLanguage::matching(QStringLiteral("fr"))),
              translation::PairAvailability::installed);
    EXPECT_EQ(engine->loadCount(), 0) << "finding the model loads nothing";
}

TEST_F(AppCoreTest, ModelsAreMadeOnceAndEveryWiringKeepsThemAndTheSink) {
    AppCore& c = start(false);
    NavigationModel* nav = &c.nav();
    EXPECT_EQ(nav->selection(), SidebarItem(SidebarItem::live));
    EXPECT_EQ(&c.nav(), nav);
    EXPECT_EQ(&c.translation(), &c.translation());
    EXPECT_FALSE(c.translation().isSupported()) << "no translation service";
    EXPECT_EQ(&c.permissions(), &c.permissions());
    EXPECT_EQ(&c.consent(), &c.consent());
    EXPECT_EQ(&c.updates(), &c.updates());
    EXPECT_EQ(&c.sectionSettings(), &c.sectionSettings());
    ASSERT_NE(c.exportSettings(), nullptr);
    EXPECT_EQ(c.exportSettings(), c.exportSettings());
    // The export choices are the application's defaults, read and written.
    c.exportSettings()->setPdfBodySize(18);
    EXPECT_EQ(defaults->doubleValue(settings::exportPdfBodySize.key()), 18.0);
    kr::session::PendingSession* pending = &c.pendingSession();
    EXPECT_EQ(c.capture().session().pendingSession(), pending)
        << "the session's snapshots go to the pending session";
    EXPECT_EQ(c.liveTx()->pendingSession(), pending);

    c.wire();
    c.wire();
    EXPECT_EQ(c.wireCount(), 2);
    EXPECT_EQ(&c.pendingSession(), pending);
    EXPECT_EQ(&c.nav(), nav);

    const auto one = c.sessionFlow();
    const auto two = c.sessionFlow();
    EXPECT_NE(one.get(), two.get());
    recordingAdvances(c, snapshot(QStringLiteral("Hello"), 1));
    EXPECT_TRUE(one->hasPendingSession());
    EXPECT_TRUE(two->hasPendingSession());
    EXPECT_TRUE(c.pendingSession().waits()) << "a new recording waits for Save or Discard";
    two->discard(Date{10'000});
    EXPECT_FALSE(one->hasPendingSession());
    EXPECT_FALSE(c.pendingSession().waits());
}

TEST_F(AppCoreTest, RewiringWhileARecordingRunsKeepsWhatThePendingSessionHoldsBack) {
    AppCore& c = start(false);
    c.wire();
    recordingStarts(c);
    EXPECT_TRUE(c.pendingSession().isRecording());
    c.pendingSession().briefingCompleted(QStringLiteral("auto"),
                                         QStringLiteral("## Summary\n\nEarly"), std::nullopt);

    // The window was closed and shown again mid-recording.
    c.wire();
    EXPECT_TRUE(c.pendingSession().isRecording());
    recordingAdvances(c, snapshot(QStringLiteral("Hello"), 1));
    const auto stored = c.pendingSession().record();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->briefings.at(QStringLiteral("auto")), QStringLiteral("## Summary\n\nEarly"));
}

TEST_F(AppCoreTest, AnEmptyTranscriptAsksForNoTitle) {
    AppCore& c = start(true);
    c.wire();
    recordingStarts(c);
    recordingEnds(c, snapshot(QString(), 4));
    settle();
    ASSERT_TRUE(c.library().pendingSession());
    EXPECT_EQ(c.engineCoordinator().titleTaskCount(), 0u);
    EXPECT_TRUE(engine->requests().empty());
}

TEST_F(AppCoreTest, AProposedTitleNamesTheSessionUnlessTheUserNamedItFirst) {
    for (const bool userRenames : {false, true}) {
        SCOPED_TRACE(userRenames ? "renamed by the user" : "default title");
        engine = std::make_shared<FakeInferenceEngine>();
        AppCore& c = start(true);
        for (const auto& row : c.library().sessions())
            kr::test::settledStore(c.library()).deleteSession(row.id);
        c.library().reload();
        kr::test::settleLibrary(c.library());
        c.wire();
        recordingStarts(c);
        scriptSlowTitle(QStringLiteral("Quarterly Budget Review"));
        recordingEnds(c, snapshot(QStringLiteral("We went through the budget."), 4));
        const QUuid id = c.library().pendingSession()->id;
        ASSERT_TRUE(processEventsUntil([&] { return engine->requests().size() == 1; }));
        EXPECT_EQ(engine->requests()[0].kind, FakeInferenceEngine::Kind::label);

        if (userRenames) {
            ASSERT_TRUE(c.library().rename(id, QStringLiteral("Budget talk")));
        }
        engine->advance(5);
        ASSERT_TRUE(processEventsUntil([&] { return titlesDone(); }));
        settle();
        EXPECT_EQ(titleOf(id), userRenames ? QStringLiteral("Budget talk")
                                           : QStringLiteral("Quarterly Budget Review"));
        core.reset();
    }
}

TEST_F(AppCoreTest, ANewRecordingCancelsATitleStillBeingDrafted) {
    AppCore& c = start(true);
    c.wire();
    recordingStarts(c);
    scriptSlowTitle(QStringLiteral("Quarterly Budget Review"));
    recordingEnds(c, snapshot(QStringLiteral("We went through the budget."), 4));
    const QUuid previous = c.library().pendingSession()->id;
    ASSERT_TRUE(processEventsUntil([&] { return engine->requests().size() == 1; }));
    c.sessionFlow()->save();

    // The next recording's speech model is about to load: the title's
    // generation is stopped, not waited for (the rest of its reply never
    // comes), and the readying ends once the engine is unloaded.
    starting(c);
    ASSERT_TRUE(processEventsUntil([&] { return c.readyingForRecording().isFinished(); }))
        << "the new recording waited for the model to finish the title";
    ASSERT_TRUE(engine->requests().front().cancelled) << "the model went on writing the title";
    EXPECT_EQ(engine->unloadCount(), 1);
    ASSERT_TRUE(processEventsUntil([&] { return titlesDone(); }));
    engine->advance(5);
    settle();
    EXPECT_EQ(titleOf(previous), LibraryViewModel::defaultTitle(Date{9000}));
    EXPECT_FALSE(c.pendingSession().id());
    EXPECT_TRUE(c.pendingSession().isRecording());
}

TEST_F(AppCoreTest, StartUpRestoresTheLeftSessionAndAdoptsOnlyWhatHoldsAudio) {
    {
        auto store = objectStore();
        store->save(Session{.id = newUuid(),
                            .date = Date{500},
                            .title = QStringLiteral("Left"),
                            .transcript = QStringLiteral("So far"),
                            .audioFileName = QStringLiteral("take.wav"),
                            .duration = 2,
                            .paragraphStarts = {0},
                            .isPending = true,
                            .spokenLanguage = QStringLiteral("en")});
    }
    ASSERT_TRUE(writeWav(QDir(recordingsDir).filePath("take.wav"), 2));
    ASSERT_TRUE(writeWav(QDir(recordingsDir).filePath("orphan.wav"), 1));
    ASSERT_TRUE(writeAll(QDir(recordingsDir).filePath("empty.wav"), QByteArray()));
    ASSERT_TRUE(writeAll(QDir(recordingsDir).filePath("odd.wav"), QByteArray("RIFF....")));

    AppCore& c = start(false);
    const AppCore::StartupReport& report = c.startupReport();
    EXPECT_TRUE(report.restoredPendingSession);
    EXPECT_EQ(report.adoptedRecordings, 1);
    // The user is told, in one line, before anything is purged, after what is
    // said of the restored recording.
    ASSERT_TRUE(c.capture().lastError());
    EXPECT_TRUE(c.capture().lastError()->endsWith(u' ' + AppCore::adoptionNotice(1)));
    EXPECT_TRUE(c.capture().lastError()->startsWith(
        CaptureViewModel::interruptedMessage(c.capture().startedAt().value(), 2)));
    EXPECT_EQ(AppCore::adoptionNotice(3),
              QStringLiteral("3 recordings without a session were put in Recently Deleted, "
                             "where they stay for 30 days."));
    EXPECT_EQ(report.deletedRecordings, QStringList{"empty.wav"});
    EXPECT_EQ(report.unreadableRecordings, QStringList{"odd.wav"});
    EXPECT_FALSE(report.adoptionSkipped);
    EXPECT_EQ(c.capture().transcript(), QStringLiteral("So far"));
    EXPECT_EQ(c.capture().lastRecordingPath(), QDir(recordingsDir).filePath("take.wav"));
    const auto pending = c.library().pendingSession();
    ASSERT_TRUE(pending);
    EXPECT_EQ(c.pendingSession().id(), pending->id);
    EXPECT_TRUE(c.pendingSession().isShown());
    EXPECT_TRUE(QFile::exists(QDir(recordingsDir).filePath("odd.wav")));

    c.sessionFlow()->save();
    EXPECT_FALSE(kr::test::readSession(c.library(), pending->id).value().isPending);
    EXPECT_EQ(c.library().selection(), pending->id);
}

TEST_F(AppCoreTest, ASessionTheStoreRefusedIsBackAtTheNextStartAndNeverAdoptedOrPurged) {
    const QString storeFile = dir.filePath("Store/KestrelRoom.store");
    const Session refused{.id = newUuid(),
                          .date = Date{500},
                          .title = QStringLiteral("Refused"),
                          .transcript = QStringLiteral("Every word"),
                          .audioFileName = QStringLiteral("take.wav"),
                          .duration = 2,
                          .paragraphStarts = {0},
                          .spokenLanguage = QStringLiteral("en")};
    ASSERT_TRUE(writeWav(QDir(recordingsDir).filePath("take.wav"), 2));
    {
        auto store = objectStore();
        auto db = sqlite::Database::openFile(storeFile, sqlite::Database::Mode::readWrite);
        db.exec("CREATE TRIGGER refuse BEFORE INSERT ON Meeting BEGIN SELECT RAISE(ABORT, "
                "'full'); END");
        store->save(refused);
        ASSERT_EQ(store->lastWriteError(), StoreWriteError::keptAsFile);
        db.exec("DROP TRIGGER refuse"); // the store recovers
    }

    // Each start opens the store as the application does, 31 days apart.
    double today = 10'000;
    auto startOn = [&](double day) -> AppCore& {
        core.reset();
        today = day;
        auto o = coreOptions(false);
        o.now = [&today] { return Date{today}; };
        o.openStore = [&] {
            return LibraryViewModel::openStore(
                {storeFile, dir.filePath("Sessions"), recordingsDir});
        };
        core = std::make_unique<AppCore>(std::move(o));
        return *core;
    };
    AppCore& first = startOn(10'000);
    EXPECT_EQ(first.startupReport().adoptedRecordings, 0);
    const auto back = kr::test::readSession(first.library(), refused.id);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, refused);
    EXPECT_EQ(first.library().activeSessions().size(), 1u);
    EXPECT_TRUE(QDir(dir.filePath("Sessions")).entryList(QDir::Files).isEmpty());

    AppCore& later = startOn(10'000 + LibraryViewModel::retention + 86'400);
    EXPECT_EQ(later.startupReport().adoptedRecordings, 0);
    ASSERT_EQ(later.library().activeSessions().size(), 1u);
    EXPECT_TRUE(QFile::exists(QDir(recordingsDir).filePath("take.wav")));
}

TEST_F(AppCoreTest, OnTheStandInStoreStartUpAdoptsAndDeletesNothing) {
    fallbackStore = true;
    ASSERT_TRUE(writeWav(QDir(recordingsDir).filePath("orphan.wav"), 1));
    ASSERT_TRUE(writeAll(QDir(recordingsDir).filePath("empty.wav"), QByteArray()));
    AppCore& c = start(false);
    EXPECT_TRUE(c.startupReport().adoptionSkipped);
    EXPECT_EQ(c.startupReport().adoptedRecordings, 0);
    EXPECT_TRUE(QFile::exists(QDir(recordingsDir).filePath("empty.wav")));
    EXPECT_TRUE(c.library().sessions().empty());
}

// A recording with translation switched on and no window: the core's wiring
// drives the live translation state, and the refined end-of-recording
// translation is written into the pending session. The test plays
// the live pane's part (it feeds the transcript model and starts the final
// translation), as the window will.
TEST_F(AppCoreTest, ARecordingsTranslationIsFinishedRefinedAndStoredInThePendingSession) {
    FakeService system;
    translationService = system.service;
    defaults->set(settings::translationEnabled.key(), true);
    engine->setResponder(refineReply);
    AppCore& c = start(true);
    ASSERT_TRUE(c.translation().isActive());
    LiveTranslationState* live = c.liveTx();
    LibraryTranslationState* shown = c.libraryTx();
    ASSERT_TRUE(live);
    ASSERT_TRUE(shown);
    EXPECT_EQ(live->pendingSession(), &c.pendingSession())
        << "the state hands its translations to the pending session";
    EXPECT_TRUE(system.backend->calls().empty()) << "start-up translates nothing";
    c.translation().setLastTarget(lang("fr"));

    c.wire();
    recordingStarts(c);
    EXPECT_TRUE(c.pendingSession().isRecording());
    live->primeLanguages(c.translation().lastTarget());

    // Two paragraphs; the last word stays provisional, so its translation
    // waits for the end of the recording.
    const QString transcript =
        QStringLiteral("We reviewed the budget today.\n\nThen we planned the launch together");
    const qsizetype provisional = transcript.lastIndexOf(u' ') + 1;
    live->transcript().setLiveSource(transcript, provisional,
                                     TranscriptParagraphs::paragraphEnds(transcript, true));
    live->setSourceWasGrouped(true);
    recordingAdvances(c, snapshot(transcript, 10));
    ASSERT_TRUE(live->pendingSessionID());
    const QUuid id = *live->pendingSessionID();
    EXPECT_EQ(c.pendingSession().id(), id);
    EXPECT_EQ(c.library().pendingSession()->id, id);

    // The window was shown again mid-recording: the same states, the same
    // pending session.
    c.wire();
    EXPECT_EQ(c.liveTx(), live);
    EXPECT_EQ(c.libraryTx(), shown);
    EXPECT_EQ(live->pendingSession(), &c.pendingSession());

    // The end: the wiring lets the system translation run to the last word.
    recordingEnds(c, snapshot(transcript, 20));
    ASSERT_TRUE(processEventsUntil([&] { return live->transcript().isFullyTranslated(); }));
    EXPECT_EQ(live->transcript().translatedText().simplified(), transcript.toUpper().simplified());

    live->startFinalTranslation(&c.engineCoordinator());
    ASSERT_TRUE(processEventsUntil([&] { return !live->hasFinalTranslationTask(); }));
    // The hook's wait sees the whole text translated at its next look and
    // ends: nothing of the recording is left waiting.
    ASSERT_TRUE(processEventsUntil([&] { return !c.isFinishingSystemTranslation(); }));
    const QString refined = live->transcript().translatedText();
    EXPECT_TRUE(refined.startsWith(QStringLiteral("~we reviewed"))) << refined.toStdString();
    const Session pending = *c.library().session(id);
    EXPECT_TRUE(pending.isPending);
    EXPECT_EQ(pending.translatedTranscript, refined);
    EXPECT_TRUE(pending.translatedTranscriptRefined);
    EXPECT_EQ(pending.translationTarget, QStringLiteral("fr"));

    // The library's state shows the stored session from the same store.
    shown->show(pending, c.translation().lastTarget());
    EXPECT_EQ(shown->transcript().translatedText(), refined);
    EXPECT_TRUE(shown->transcript().isRefined());

    // A relaunch puts the pending session's translation back into the live
    // state, its languages given.
    settle();
    core.reset();
    AppCore& again = start(true);
    ASSERT_TRUE(again.startupReport().restoredPendingSession);
    LiveTranslationState* restored = again.liveTx();
    EXPECT_EQ(restored->pendingSessionID(), id);
    EXPECT_TRUE(restored->didPrimeLanguages());
    EXPECT_TRUE(restored->sourceWasGrouped());
    EXPECT_EQ(restored->transcript().translatedText(), refined);
    EXPECT_TRUE(restored->transcript().isRefined());
    EXPECT_EQ(restored->transcript().target(), lang("fr"));

    // Save readies the live side for the next recording.
    again.wire();
    again.sessionFlow()->save();
    EXPECT_FALSE(kr::test::readSession(again.library(), id).value().isPending);
    EXPECT_FALSE(restored->pendingSessionID());
    EXPECT_FALSE(restored->didPrimeLanguages());
    EXPECT_TRUE(restored->transcript().translatedText().isEmpty());
    EXPECT_TRUE(again.pendingSession().isRecording());
}

// Translation switched off: the end of a recording waits for nothing and
// the translator is never asked.
TEST_F(AppCoreTest, WithTranslationOffTheEndOfARecordingTranslatesNothing) {
    FakeService system;
    translationService = system.service;
    AppCore& c = start(false);
    ASSERT_TRUE(c.translation().isSupported());
    ASSERT_FALSE(c.translation().isActive());
    c.wire();
    recordingStarts(c);
    const QString transcript = QStringLiteral("We reviewed the budget today.");
    c.liveTx()->transcript().setLiveSource(transcript, transcript.size(),
                                           TranscriptParagraphs::paragraphEnds(transcript, true));
    recordingAdvances(c, snapshot(transcript, 2));
    recordingEnds(c, snapshot(transcript, 3));
    settle();
    EXPECT_TRUE(system.backend->calls().empty());
    EXPECT_TRUE(c.liveTx()->transcript().translatedText().isEmpty());
    EXPECT_TRUE(c.library().pendingSession());
}
