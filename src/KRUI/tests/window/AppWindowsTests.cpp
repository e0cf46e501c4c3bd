// The windows over a real application core: a scripted capture backend and
// recognizer, a store in a private folder, no tray.
#include "../app/AppCoreTestSupport.h"
#include "../capture/CaptureTestSupport.h"
#include "../kit/KitTestSupport.h"
#include "../library/LibrarySettling.h"
#include "../translation/TranslationStateTestSupport.h"
#include "GatedStore.h"
#include "KRCore/Settings.h"
#include "KRDocuments/ExportSettings.h"
#include "KRInference/EngineCoordinator.h"
#include "KRUI/InsightViewModel.h"
#include "KRUI/ModelAdvice.h"
#include "app/AppCore.h"
#include "capture/CaptureViewModel.h"
#include "kit/CaptureButton.h"
#include "legal/LegalDocView.h"
#include "legal/LegalWindows.h"
#include "library/LibraryBriefingState.h"
#include "library/LibraryViewModel.h"
#include "librarypane/LibraryDetail.h"
#include "librarypane/LibraryPane.h"
#include "live/LivePane.h"
#include "livebar/CaptureBinding.h"
#include "livebar/LiveCaptureControls.h"
#include "livebar/LiveToolbar.h"
#include "sections/SessionSectionsWidget.h"
#include "settings/AboutPage.h"
#include "settings/FileExportPage.h"
#include "settings/SettingsPane.h"
#include "settings/TranscriptionPage.h"
#include "shell/NavigationModel.h"
#include "text/ParagraphColumn.h"
#include "text/ParagraphTextView.h"
#include "translation/LanguageManagerModel.h"
#include "translation/LanguageManagerView.h"
#include "translation/LibraryTranslationState.h"
#include "translation/LiveTranslationState.h"
#include "tray/TrayIcon.h"
#include "window/AppWindows.h"
#include "window/KestrelRoomCommands.h"
#include "window/LiveMenu.h"
#include "window/MainWindow.h"

#include <KRAudioCapture/WAVFile.h>
#include <KRTestSupport.h>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListView>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QTextCursor>
#include <QTextEdit>
#include <gtest/gtest.h>

using namespace kr;
using namespace kr::test;
using namespace kr::ui;
using transcription::TranscriptionError;

namespace {

// The data size a WAV header declares (bytes 40 to 43).
uint32_t windowTestDataBytes(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray head = f.read(44);
    if (head.size() < 44)
        return 0;
    return uint32_t(uint8_t(head[40])) | uint32_t(uint8_t(head[41])) << 8 |
           uint32_t(uint8_t(head[42])) << 16 | uint32_t(uint8_t(head[43])) << 24;
}

class AppWindowsTest : public AppCoreFixture {
protected:
    void SetUp() override {
        AppCoreFixture::SetUp();
        defaults->set(QStringLiteral("onboarding.didAcknowledgeConsent"), true);
        beforeStart();
        startApplication();
    }
    // The shared start-up (without a model unless a test asks for one), on
    // the real clock, with the capture model kept at hand and both permission
    // rows; again after endApplication() for the next start.
    void startApplication() {
        AppCore::Options o = coreOptions(withModel);
        o.now = nullptr;
        o.makeCapture = [this] {
            make();
            capture = model.get();
            return std::move(model);
        };
        o.permissionRows = [] {
            return PermissionsViewModel::Items{{"screen-audio", "", "", true, {}, {}, false},
                                               {"microphone", "", "", false, {}, {}, true}};
        };
        o.updateConfiguration = UpdateCheckClient::Configuration::unconfigured();
        o.openStore = [this] {
            return LibraryViewModel::StoreChoice{openedStore(), fallbackStore, std::nullopt};
        };
        core = std::make_unique<AppCore>(o);
        AppWindows::Options w;
        w.useTray = false;
        w.quit = [this] { ++quits; };
        w.confirmQuit = [this] {
            ++quitQuestions;
            return quitAnswer;
        };
        windows = std::make_unique<AppWindows>(*core, w);
    }
    // The application gone, as a crash or the end of a quit leaves it: only
    // what reached the store and the settings stays.
    void endApplication() {
        windows.reset();
        core.reset();
        capture = nullptr;
    }
    void TearDown() override {
        windows.reset();
        if (capture && capture->state() != CaptureState::idle) {
            run(capture->stop());
            processEventsUntil([&] { return !capture->isWrappingUp(); });
        }
        core.reset();
        CaptureFixture::TearDown();
    }

    // What an earlier run left, put in place before the core starts.
    virtual void beforeStart() {}
    // The store each start opens.
    virtual std::unique_ptr<SessionStoring> openedStore() { return objectStore(); }

    bool withModel = false;
    std::unique_ptr<AppWindows> windows;
    CaptureViewModel* capture = nullptr;
    int quits = 0;
    // How often a quit asked first, and what the user answers.
    int quitQuestions = 0;
    bool quitAnswer = true;
};

// The language model at hand (the scriptable engine).
class ModelAppWindowsTest : public AppWindowsTest {
protected:
    void SetUp() override {
        withModel = true;
        AppWindowsTest::SetUp();
    }
};

// A computer that translates, with translation switched on and the language
// model at hand, and an unsaved session with a transcript and a briefing that
// the last run left: the Live page shows it with its translations.
class TranslatingAppWindowsTest : public AppWindowsTest {
protected:
    void SetUp() override {
        withModel = true;
        translationService = system.service;
        engine->setResponder(refineReply);
        AppWindowsTest::SetUp();
    }
    void beforeStart() override {
        defaults->set(settings::translationEnabled.key(), true);
        Session pending = record(QUuid::createUuid(), 9'000, QStringLiteral("Earlier"),
                                 QStringLiteral("We reviewed the budget.\n\nThen we planned."));
        pending.isPending = true;
        pending.briefings[QStringLiteral("auto")] =
            QStringLiteral("## Summary\n- The budget was reviewed.");
        pending.translationSource = QStringLiteral("en");
        pending.translationTarget = QStringLiteral("fr");
        objectStore()->save(pending);
    }

    QAction* liveItem(const QString& title) const { return windows->liveMenu()->action(title); }

    FakeService system;
};

// Translation switched on, over the fake translation service, with French as
// the target: the library translates the session it shows, a paragraph at a
// time, slowly.
class LibraryTranslatingAppWindowsTest : public AppWindowsTest {
protected:
    void SetUp() override {
        service.backend->setDelay(
            [](int, const QString&) { return std::chrono::milliseconds(150); });
        translationService = service.service;
        AppWindowsTest::SetUp();
    }
    void beforeStart() override {
        defaults->set(settings::translationEnabled.key(), true);
        defaults->set(settings::lastTargetLanguage.key(), QStringLiteral("fr"));
    }
    FakeService service;
};

// A user who chose instant recording in an earlier run.
class InstantRecordingAppWindowsTest : public AppWindowsTest {
protected:
    void SetUp() override {
        defaults->set(settings::instantRecording.key(), true);
        AppWindowsTest::SetUp();
    }
};

// A new installation without models: the speech model is looked for where the
// application looks (nothing is there beside the tests), and its load fails
// as the recognizer's does without a folder.
class NoModelsAppWindowsTest : public AppWindowsTest {
protected:
    void SetUp() override {
        speechModel = ModelFolders::find(QStringLiteral("asr"));
        transcriber->failPrepare(std::make_exception_ptr(TranscriptionError::modelLoadFailed(
            QStringLiteral("no model folder for the speech model \"asr\""))));
        AppWindowsTest::SetUp();
    }

    // Whether a label of the main window that is on screen reads text.
    bool showsLabel(const QString& text) const {
        for (QLabel* label : windows->mainWindow()->findChildren<QLabel*>())
            if (label->isVisible() && label->text() == text)
                return true;
        return false;
    }
};

size_t prepareCalls(const ScriptedTranscriber& transcriber) {
    size_t n = 0;
    for (const auto& call : transcriber.calls())
        n += call.kind == ScriptedTranscriber::CallKind::prepare;
    return n;
}

} // namespace

TEST_F(AppWindowsTest, ShowingTheWindowWiresTheCoreAndTheToolbarOffersStart) {
    const int before = core->wireCount();
    windows->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(windows->mainWindow()));
    EXPECT_EQ(core->wireCount(), before + 1);
    EXPECT_TRUE(windows->tray()->panel()->isVisible()) << "no tray: the panel is a window";
    const auto buttons = windows->toolbar()->controls()->buttons();
    ASSERT_EQ(buttons.size(), 1);
    EXPECT_EQ(buttons[0]->title(), "Start Capture");
    EXPECT_EQ(windows->mainWindow()->menuBar()->actions().at(1)->text(), "Live");

    // The microphone has no permission here: the Settings row is marked.
    core->capture().setAudioSource(AudioSource::microphone);
    EXPECT_TRUE(windows->mainWindow()->sidebar() != nullptr);
    EXPECT_TRUE(windows->binding()->permissionNeedsAttention());
    EXPECT_EQ(windows->toolbar()->controls()->buttons()[0]->title(), "Grant Permission…");
    core->capture().setAudioSource(AudioSource::system);
    EXPECT_FALSE(windows->binding()->permissionNeedsAttention());

    // Closed and shown again: wired again, the same models.
    windows->mainWindow()->close();
    windows->openMainWindow();
    EXPECT_EQ(core->wireCount(), before + 2);
}

TEST_F(AppWindowsTest, QuitDuringARecordingWritesItsStateAndMakesTheFileWhole) {
    windows->show();
    windows->binding()->start();
    ASSERT_TRUE(processEventsUntil([&] { return capture->state() == CaptureState::running; }));
    ASSERT_TRUE(backend().deliver(std::vector<float>(16000, 0.1f)));
    ASSERT_TRUE(processEventsUntil([&] {
        const auto recordingPath = capture->lastRecordingPath();
        return recordingPath && QFileInfo(*recordingPath).size() >= 44 + 32000;
    }));
    const QString wav = *capture->lastRecordingPath();
    // A file being written declares its length up to the last whole second.
    EXPECT_EQ(windowTestDataBytes(wav), 32000u);
    // The pending session exists from the first audio in the file.
    ASSERT_TRUE(processEventsUntil([&] { return core->library().pendingSession().has_value(); }));
    const QUuid first = core->library().pendingSession()->id;

    windows->quit();
    EXPECT_EQ(quits, 1);
    EXPECT_GE(windowTestDataBytes(wav), 32000u);
    const auto pending = core->library().pendingSession();
    ASSERT_TRUE(pending.has_value()) << "the running recording's state was not written";
    EXPECT_EQ(pending->id, first) << "the quit writes the same pending session";
    EXPECT_EQ(pending->audioFileName, QFileInfo(wav).fileName());
    // Still recording: quitting does not stop or finish it.
    EXPECT_EQ(capture->state(), CaptureState::running);

    // Written once, however the application ends after that.
    windows->saveRunningRecording();
    EXPECT_EQ(core->library().sessions().size(), 1u);
    EXPECT_EQ(core->library().pendingSession()->id, pending->id);
}

TEST_F(AppWindowsTest, QuitWhileTheRestIsTranscribedAsksAndKeepsWhereTheTextEnds) {
    std::atomic<bool> hold{false};
    transcriber->setOnTranscribe([&](size_t) {
        for (int i = 0; i < 3000 && hold.load(); ++i)
            QThread::msleep(1);
    });
    windows->show();
    windows->binding()->start();
    ASSERT_TRUE(processEventsUntil([&] { return capture->state() == CaptureState::running; }));
    hold = true;
    for (int i = 0; i < 60; ++i)
        ASSERT_TRUE(backend().deliver(tone(1)));
    ASSERT_TRUE(processEventsUntil([&] { return capture->transcriptionBacklogSeconds() > 30; }));
    auto stopping = capture->stop();
    ASSERT_TRUE(processEventsUntil([&] { return capture->isWrappingUp(); }));

    quitAnswer = false;
    windows->quit();
    EXPECT_EQ(quitQuestions, 1) << "a quit with the transcription under way asks";
    EXPECT_EQ(quits, 0) << "and the user chose to keep transcribing";
    EXPECT_FALSE(defaults->contains(settings::untranscribedRest.key()))
        << "nothing is left for a next start";

    quitAnswer = true;
    windows->quit();
    EXPECT_EQ(quitQuestions, 2);
    EXPECT_EQ(quits, 1);
    const auto pending = core->library().pendingSession();
    ASSERT_TRUE(pending.has_value()) << "the recording was not kept";
    ASSERT_TRUE(pending->audioFileName.has_value());
    const QString wav = recordingsDir + QLatin1Char('/') + *pending->audioFileName;
    const std::optional<double> from = capture->untranscribedFrom(wav);
    ASSERT_TRUE(from.has_value()) << "where the text ends was not kept";
    EXPECT_LT(*from, 30) << "the rest starts where the transcription had got to";
    hold = false;
    run(std::move(stopping));
}

TEST_F(AppWindowsTest, ATerminationRequestAsksNothingAndKeepsWhatQuitKeeps) {
    std::atomic<bool> hold{false};
    transcriber->setOnTranscribe([&](size_t) {
        for (int i = 0; i < 3000 && hold.load(); ++i)
            QThread::msleep(1);
    });
    windows->show();
    windows->binding()->start();
    ASSERT_TRUE(processEventsUntil([&] { return capture->state() == CaptureState::running; }));
    hold = true;
    for (int i = 0; i < 60; ++i)
        ASSERT_TRUE(backend().deliver(tone(1)));
    ASSERT_TRUE(processEventsUntil([&] { return capture->transcriptionBacklogSeconds() > 30; }));
    // All of it in the file (written on the capture's own thread).
    ASSERT_TRUE(processEventsUntil([&] {
        const auto recordingPath = capture->lastRecordingPath();
        return recordingPath && QFileInfo(*recordingPath).size() >= 44 + 60 * 32000;
    }));
    auto stopping = capture->stop();
    ASSERT_TRUE(processEventsUntil([&] { return capture->isWrappingUp(); }));

    // Quit would ask here; a logout or a shutdown has nobody to answer.
    windows->terminate();
    EXPECT_EQ(quitQuestions, 0);
    EXPECT_EQ(quits, 1);
    const auto pending = core->library().pendingSession();
    ASSERT_TRUE(pending.has_value()) << "the recording was not kept";
    ASSERT_TRUE(pending->audioFileName.has_value());
    const QString wav = recordingsDir + QLatin1Char('/') + *pending->audioFileName;
    EXPECT_TRUE(capture->untranscribedFrom(wav).has_value()) << "where the text ends was not kept";
    EXPECT_GE(windowTestDataBytes(wav), 60u * 32000) << "the header does not declare the audio";
    hold = false;
    run(std::move(stopping));
}

// A quit left the transcription of the last recording unfinished: the next
// start transcribes the rest from its file into the unsaved session.
class UnfinishedTranscriptionAppWindowsTest : public AppWindowsTest {
protected:
    void beforeStart() override {
        QDir().mkpath(recordingsDir);
        const QString name = QStringLiteral("capture-unfinished.wav");
        {
            WAVWriter writer(recordingsDir + QLatin1Char('/') + name);
            for (int i = 0; i < 20; ++i) {
                writer.write(tone(1));
                writer.write(silence(0.5));
            }
        }
        Session pending = record(id, 9'000, QStringLiteral("Earlier"),
                                 QStringLiteral("What the first seconds said."), name);
        pending.isPending = true;
        pending.duration = 30;
        pending.paragraphStarts = {0};
        objectStore()->save(pending);
        nlohmann::json rest = nlohmann::json::object();
        rest["recording"] = name.toStdString();
        rest["from"] = 9.0;
        defaults->set(settings::untranscribedRest.key(), rest);
    }
    const QUuid id = QUuid::createUuid();
};

TEST_F(UnfinishedTranscriptionAppWindowsTest, TheNextStartTranscribesTheRestIntoTheSession) {
    windows->show();
    ASSERT_TRUE(
        processEventsUntil([&] { return !defaults->contains(settings::untranscribedRest.key()); }));
    ASSERT_TRUE(processEventsUntil([&] { return !capture->isWrappingUp(); }));
    const auto stored = core->library().session(id);
    ASSERT_TRUE(stored.has_value());
    EXPECT_TRUE(stored->isPending);
    EXPECT_TRUE(stored->transcript.startsWith(QStringLiteral("What the first seconds said.\n\n")))
        << stored->transcript.toStdString();
    // The scripted recognizer names each sound by where it starts in what it
    // is given: the rest's first pass is given the file from 9 s on.
    EXPECT_TRUE(stored->transcript.contains(QStringLiteral("\n\nword0x")))
        << stored->transcript.toStdString();
    ASSERT_GE(stored->paragraphStarts.size(), 2u);
    EXPECT_NEAR(stored->paragraphStarts[1], 9, 0.1) << "on the recording's time line";
    EXPECT_EQ(capture->transcript(), stored->transcript);
}

// A quit left a long recording's transcription unfinished, and the next
// start takes the rest up from the recording; the recognizer is held pass by
// pass, so that the test says when each pass ends.
class CatchUpAppWindowsTest : public AppWindowsTest {
protected:
    void SetUp() override {
        transcriber->setOnTranscribe([this](size_t index) {
            for (int i = 0; i < 20000 && index >= passesAllowed.load(); ++i)
                QThread::msleep(1);
        });
        AppWindowsTest::SetUp();
    }
    void TearDown() override {
        passesAllowed = 1 << 20;
        AppWindowsTest::TearDown();
    }
    void beforeStart() override {
        QDir().mkpath(recordingsDir);
        {
            WAVWriter writer(recordingsDir + QLatin1Char('/') + name);
            for (int i = 0; i < 60; ++i) {
                writer.write(tone(1));
                writer.write(silence(0.5));
            }
        }
        Session pending = record(id, 9'000, QStringLiteral("Earlier"), base, name);
        pending.isPending = true;
        pending.duration = 90;
        pending.paragraphStarts = baseStarts;
        pending.spokenLanguage = QStringLiteral("de");
        objectStore()->save(pending);
        defaults->set(settings::untranscribedRest.key(),
                      nlohmann::json{{"recording", name.toStdString()}, {"from", 9.0}});
    }

    // Where the next start is to take the rest up from; none once it is done.
    std::optional<double> keptFrom() const {
        const auto rest = settings::untranscribedRest.stored(*defaults);
        if (!rest || !rest->contains("from"))
            return std::nullopt;
        EXPECT_EQ((*rest)["recording"], name.toStdString());
        return (*rest)["from"].get<double>();
    }
    // The record as the store holds it once every write handed over so far
    // has landed: what a crash would leave.
    Session storedAfterFlush() {
        const QFuture<void> flushed = core->library().flushWrites();
        EXPECT_TRUE(processEventsUntil([&] { return flushed.isFinished(); }));
        return objectStore()->session(id).value_or(Session{});
    }
    // Lets the next pass through and waits until the page shows its text.
    void passAndShow() {
        const QString before = capture->transcript();
        ++passesAllowed;
        ASSERT_TRUE(processEventsUntil([&] { return capture->transcript() != before; }))
            << "no new text came";
    }

    const QString name = QStringLiteral("capture-long.wav");
    const QUuid id = QUuid::createUuid();
    // What the recording's transcript held when it was quit.
    QString base = QStringLiteral("What the first seconds said.");
    std::vector<double> baseStarts{0};
    std::atomic<size_t> passesAllowed{0};
};

// One whose transcript was long already: more than the page shows at once.
class LongCatchUpAppWindowsTest : public CatchUpAppWindowsTest {
protected:
    void beforeStart() override {
        QStringList paragraphs;
        baseStarts.clear();
        for (int i = 0; i < 40; ++i) {
            paragraphs << QStringLiteral("Paragraph %1 of what was said before the quit, long "
                                         "enough to take a line of its own.")
                              .arg(i + 1);
            baseStarts.push_back(i * 0.2);
        }
        base = paragraphs.join(QStringLiteral("\n\n"));
        CatchUpAppWindowsTest::beforeStart();
    }
};

// The text of the rest is kept as a live recording's is, every snapshot
// interval, and where it ends moves on with it once it is stored: a crash
// then loses only what came after, and the next start takes the rest up
// from there, neither twice nor with a gap.
TEST_F(CatchUpAppWindowsTest, ItsProgressIsKeptSoThatACrashResumesWhereItStood) {
    windows->show();
    ASSERT_TRUE(processEventsUntil([&] { return capture->isTranscribingRest(); }));
    passAndShow();
    // Within the interval nothing is kept yet.
    EXPECT_EQ(keptFrom(), 9.0);
    EXPECT_EQ(storedAfterFlush().transcript, base);
    clock->advance(16s);
    passAndShow();
    ASSERT_TRUE(processEventsUntil([&] { return keptFrom() > 9.0; })) << "no progress was kept";
    const double from = *keptFrom();
    const Session kept = storedAfterFlush();
    EXPECT_TRUE(kept.transcript.startsWith(base + QStringLiteral("\n\n"))) << "no rest was kept";
    EXPECT_TRUE(capture->transcript().startsWith(kept.transcript))
        << "what is kept is not what the page shows";
    EXPECT_EQ(kept.spokenLanguage, QStringLiteral("de"));
    EXPECT_EQ(kept.duration, 90);
    ASSERT_GE(kept.paragraphStarts.size(), 2u);
    EXPECT_LE(kept.paragraphStarts.back(), from);

    // A crash: nothing more is written. The next start takes up the rest from
    // where the kept text ends.
    endApplication();
    passesAllowed = 1 << 20;
    startApplication();
    windows->show();
    ASSERT_TRUE(processEventsUntil([&] { return !keptFrom().has_value(); }, 30000))
        << "the rest was not transcribed";
    ASSERT_TRUE(processEventsUntil([&] { return !capture->isWrappingUp(); }));
    const Session done = storedAfterFlush();
    ASSERT_TRUE(done.transcript.startsWith(kept.transcript + QStringLiteral("\n\n")))
        << done.transcript.toStdString();
    ASSERT_GT(done.paragraphStarts.size(), kept.paragraphStarts.size());
    EXPECT_TRUE(std::equal(kept.paragraphStarts.begin(), kept.paragraphStarts.end(),
                           done.paragraphStarts.begin()));
    EXPECT_GE(done.paragraphStarts[kept.paragraphStarts.size()], from - 0.01)
        << "text before the kept place came twice";
    EXPECT_LT(done.paragraphStarts[kept.paragraphStarts.size()], from + 3)
        << "the text after the kept place has a gap";
    EXPECT_EQ(capture->transcript(), done.transcript);
    EXPECT_EQ(done.spokenLanguage, QStringLiteral("de"));
}

// A quit while the rest is transcribed keeps all that is final, as a quit
// during a recording does; the next start goes on from there.
TEST_F(CatchUpAppWindowsTest, AQuitKeepsWhatIsFinalAndTheNextStartGoesOnFromThere) {
    windows->show();
    ASSERT_TRUE(processEventsUntil([&] { return capture->isTranscribingRest(); }));
    passAndShow();
    passAndShow();
    EXPECT_EQ(keptFrom(), 9.0) << "kept before the snapshot interval passed";
    const session::SessionSnapshot settled = capture->currentSnapshot();
    ASSERT_TRUE(settled.transcript.startsWith(QStringLiteral("What the first seconds said.\n\n")));
    windows->quit();
    EXPECT_EQ(quitQuestions, 0);
    EXPECT_EQ(quits, 1);
    ASSERT_TRUE(keptFrom().has_value());
    const double from = *keptFrom();
    EXPECT_GT(from, 9.0) << "where the final text ends was not kept";
    const Session kept = storedAfterFlush();
    EXPECT_EQ(kept.transcript, settled.transcript);
    EXPECT_EQ(kept.paragraphStarts, settled.paragraphStarts);
    EXPECT_EQ(kept.duration, 90);

    endApplication();
    passesAllowed = 1 << 20;
    startApplication();
    windows->show();
    EXPECT_EQ(capture->session().notice()->kind, session::RecordingNotice::Kind::quitUnfinished);
    ASSERT_TRUE(processEventsUntil([&] { return !keptFrom().has_value(); }, 30000));
    ASSERT_TRUE(processEventsUntil([&] { return !capture->isWrappingUp(); }));
    const Session done = storedAfterFlush();
    ASSERT_TRUE(done.transcript.startsWith(kept.transcript + QStringLiteral("\n\n")));
    ASSERT_GT(done.paragraphStarts.size(), kept.paragraphStarts.size());
    EXPECT_GE(done.paragraphStarts[kept.paragraphStarts.size()], from - 0.01);
}

// One whose writes can be made to fail.
class FailingCatchUpAppWindowsTest : public CatchUpAppWindowsTest {
protected:
    std::unique_ptr<SessionStoring> openedStore() override {
        auto gated = std::make_unique<GatedStore>(objectStore());
        gate = gated.get();
        return gated;
    }
    GatedStore* gate = nullptr;
};

// The place the next start takes the rest up from moves on only with text
// the store holds: moved past text whose write failed, a crash would leave
// that stretch untranscribed for good.
TEST_F(FailingCatchUpAppWindowsTest, AWriteThatFailsLeavesThePlaceWhereItStood) {
    windows->show();
    ASSERT_TRUE(processEventsUntil([&] { return capture->isTranscribingRest(); }));
    passAndShow();
    gate->failWrites(StoreWriteError::notWritten);
    const std::size_t writesBefore = gate->writes().size();
    clock->advance(16s);
    passAndShow();
    ASSERT_TRUE(processEventsUntil([&] { return gate->writes().size() > writesBefore; }))
        << "the catch-up wrote nothing";
    storedAfterFlush();
    pump(50);
    EXPECT_EQ(keptFrom(), 9.0) << "the place moved past text the store does not hold";

    // Once the store takes writes again, the next interval moves it on.
    gate->failWrites(std::nullopt);
    clock->advance(16s);
    passAndShow();
    EXPECT_TRUE(processEventsUntil([&] { return keptFrom() > 9.0; })) << "no progress was kept";
}

// As while recording, the transcript's view follows the new paragraphs to
// the end, from the first the catch-up adds.
TEST_F(LongCatchUpAppWindowsTest, TheViewFollowsTheNewParagraphs) {
    windows->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(windows->mainWindow()));
    auto* pane = qobject_cast<LivePane*>(windows->mainWindow()->pane(SidebarItem::live));
    ASSERT_NE(pane, nullptr);
    ParagraphTextView* view = pane->sections()->transcriptColumn()->textView();
    ASSERT_TRUE(processEventsUntil([&] { return capture->isTranscribingRest(); }));
    ASSERT_GT(view->verticalScrollBar()->maximum(), 0) << "the transcript fits the page";
    for (int pass = 0; pass < 3; ++pass) {
        SCOPED_TRACE(pass);
        passAndShow();
        pump(50);
        EXPECT_TRUE(view->isAtEnd()) << "at " << view->verticalScrollBar()->value() << " of "
                                     << view->verticalScrollBar()->maximum();
    }
}

TEST_F(AppWindowsTest, CloseWindowClosesTheActiveWindowTheLegalDocumentsToo) {
    windows->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(windows->mainWindow()));
    for (LegalDocument document :
         {LegalDocument::thirdParty, LegalDocument::terms, LegalDocument::privacy}) {
        SCOPED_TRACE(document.rawValue().toStdString());
        QPointer<LegalDocView> view = LegalWindows::shared().open(document);
        ASSERT_TRUE(view);
        ASSERT_TRUE(QTest::qWaitForWindowActive(view));
        QTest::keyClick(view, Qt::Key_W, Qt::ControlModifier);
        EXPECT_TRUE(!view || !view->isVisible()) << "Ctrl+W left the document open";
        EXPECT_EQ(LegalWindows::shared().window(document), nullptr);
        EXPECT_TRUE(windows->mainWindow()->isVisible()) << "Ctrl+W closed the main window";
    }
    // In the main window it closes the main window; the application runs on.
    windows->openMainWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(windows->mainWindow()));
    QTest::keyClick(windows->mainWindow(), Qt::Key_W, Qt::ControlModifier);
    EXPECT_FALSE(windows->mainWindow()->isVisible());
    EXPECT_EQ(quits, 0);
}

TEST_F(AppWindowsTest, TheTrayPanelRowsMoveTheMainWindow) {
    windows->show();
    core->nav().setSelection(SidebarItem::library);
    windows->mainWindow()->hide();
    emit windows->tray()->viewLiveSessionRequested();
    EXPECT_EQ(core->nav().selection(), SidebarItem::live);
    EXPECT_TRUE(windows->mainWindow()->isVisible());

    core->nav().showSettings(SettingsTab::about);
    core->nav().setSelection(SidebarItem::live);
    emit windows->tray()->settingsRequested();
    EXPECT_EQ(core->nav().selection(), SidebarItem::settings);
    EXPECT_EQ(core->nav().settingsTab(), SettingsTab::about);

    emit windows->tray()->quitRequested();
    EXPECT_EQ(quits, 1);

    // Recently Deleted is hosted; its table takes the session keys.
    core->nav().setSelection(SidebarItem::recentlyDeleted);
    QWidget* pane = windows->mainWindow()->currentPane();
    EXPECT_TRUE(pane->inherits("kr::ui::RecentlyDeletedPane"));
    auto* table = pane->findChild<QTableView*>();
    ASSERT_NE(table, nullptr);
    EXPECT_TRUE(table->actions().contains(windows->commands()->action("Delete Now…")));
}

TEST_F(AppWindowsTest, SettingsIsTheSettingsPaneOverTheApplicationsModels) {
    windows->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(windows->mainWindow()));

    // "Check for Updates…" opens the pane on About.
    windows->commands()->action("Check for Updates…")->trigger();
    auto* pane = qobject_cast<SettingsPane*>(windows->mainWindow()->currentPane());
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(windows->mainWindow()->pane(SidebarItem::settings), pane);
    EXPECT_TRUE(pane->aboutPage()->isVisible());
    EXPECT_NE(pane->aboutPage()->updatesSection(), nullptr);

    // Its controls write the application's own settings.
    core->nav().setSettingsTab(SettingsTab::fileExport);
    EXPECT_TRUE(pane->fileExportPage()->isVisible());
    QComboBox* sizes = pane->fileExportPage()->bodySizePicker();
    const int eighteen = sizes->findData(18.0);
    ASSERT_GE(eighteen, 0);
    sizes->setCurrentIndex(eighteen);
    emit sizes->activated(eighteen);
    EXPECT_EQ(core->exportSettings()->pdfBodySize(), 18.0);
    EXPECT_EQ(defaults->doubleValue(settings::exportPdfBodySize.key()), 18.0);

    // This core cannot translate: the languages sheet is the way to add a
    // backend, and it is the application's.
    core->nav().setSettingsTab(SettingsTab::transcription);
    QPushButton* manage = pane->transcriptionPage()->manageLanguagesButton();
    ASSERT_NE(manage, nullptr);
    manage->click();
    QPointer<QDialog> sheet = pane->languageManager();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->inherits("kr::ui::LanguageManagerView"));
    // Leaving the pane closes the sheet; the pane itself is kept.
    core->nav().setSelection(SidebarItem::library);
    EXPECT_TRUE(processEventsUntil([&] { return sheet.isNull(); }, 2000));
    core->nav().setSelection(SidebarItem::settings);
    EXPECT_EQ(windows->mainWindow()->currentPane(), pane);
}

TEST_F(AppWindowsTest, TheLibraryPaneIsHostedWithTheCoresModelsAndTheSessionKeys) {
    kr::test::addSession(core->library(), QStringLiteral("One two three."), std::nullopt,
                         Date::now(), 12, {}, {}, std::nullopt, std::nullopt, false);
    windows->show();
    core->nav().setSelection(SidebarItem::library);
    auto* pane = qobject_cast<LibraryPane*>(windows->mainWindow()->currentPane());
    ASSERT_NE(pane, nullptr);
    EXPECT_FALSE(pane->showsEmptyState());
    EXPECT_NE(core->libraryBriefings(), nullptr);
    EXPECT_EQ(core->libraryBriefings()->library(), &core->library()) << "wired with the window";
    EXPECT_EQ(core->libraryBriefings()->coordinator(), &core->engineCoordinator());
    EXPECT_NE(core->exportSettings(), nullptr);
    EXPECT_TRUE(pane->list()->actions().contains(windows->commands()->action("Delete")));
    EXPECT_TRUE(pane->list()->actions().contains(windows->commands()->action("Undo Delete")));

    // The View menu's player command and the pane's switch are one setting.
    core->library().selectAll();
    QAction* menuToggle = windows->commands()->action("Hide Player");
    ASSERT_TRUE(pane->detail()->showsPlayer());
    menuToggle->trigger();
    EXPECT_FALSE(pane->detail()->showsPlayer());
    EXPECT_FALSE(pane->detail()->playerAction()->isChecked());
    EXPECT_EQ(menuToggle->text(), "Show Player");
    pane->detail()->setShowsPlayer(true);
    EXPECT_EQ(menuToggle->text(), "Hide Player");
}

TEST_F(AppWindowsTest, CopyTakesOnlyWhatTheFocusedViewHasSelected) {
    const QUuid id =
        kr::test::addSession(core->library(), QStringLiteral("One two three."), std::nullopt,
                             Date::now(), 12, {}, {}, std::nullopt, std::nullopt, false);
    core->library().setSelectedIDs({id});
    windows->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(windows->mainWindow()));
    QApplication::setActiveWindow(windows->mainWindow());
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText(QStringLiteral("before"));
    QAction* copy = windows->commands()->action("Copy");

    // On the Live page with a button focused: nothing is copied, although a
    // library session is selected.
    CaptureButton* start = windows->toolbar()->controls()->buttons()[0];
    start->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), start);
    copy->trigger();
    QTest::keyClick(start, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard->text(), "before");

    // The library's list focused: its selected session's transcript.
    core->nav().setSelection(SidebarItem::library);
    auto* pane = qobject_cast<LibraryPane*>(windows->mainWindow()->currentPane());
    ASSERT_NE(pane, nullptr);
    pane->list()->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), pane->list());
    QTest::keyClick(pane->list(), Qt::Key_C, Qt::ControlModifier);
    // Copied once the transcripts not in memory are read.
    processEventsUntil([&] { return clipboard->text() == "One two three."; });
    EXPECT_EQ(clipboard->text(), "One two three.");

    // The transcript focused: the words selected in it, and only those.
    pane->detail()->refreshNow();
    QTextEdit* transcript = pane->detail()->sections()->transcriptColumn()->textView();
    transcript->setFocus();
    QTextCursor words = transcript->textCursor();
    words.setPosition(4);
    words.setPosition(7, QTextCursor::KeepAnchor);
    transcript->setTextCursor(words);
    copy->trigger();
    EXPECT_EQ(clipboard->text(), "two");
}

TEST_F(AppWindowsTest, WithoutInstantRecordingShowingTheWindowLoadsNoSpeechModel) {
    windows->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(windows->mainWindow()));
    pump(50);
    EXPECT_EQ(prepareCalls(*transcriber), 0u);
    EXPECT_FALSE(capture->isInitializing());
}

TEST_F(InstantRecordingAppWindowsTest, ShowingTheWindowLoadsTheSpeechModelBeforeStart) {
    std::vector<bool> initializing;
    onCapture(capture, capture, {CaptureViewModel::Field::isInitializing},
              [&] { initializing.push_back(capture->isInitializing()); });
    EXPECT_FALSE(transcriber->isPrepared()) << "loaded before any window showed";
    windows->show();
    ASSERT_TRUE(processEventsUntil([&] { return transcriber->isPrepared(); }));
    ASSERT_TRUE(processEventsUntil([&] { return !capture->isInitializing(); }));
    EXPECT_EQ(initializing, (std::vector<bool>{true, false}));
    EXPECT_EQ(prepareCalls(*transcriber), 1u);

    // Shown again: applied again, and the loaded model stays loaded.
    windows->mainWindow()->close();
    windows->openMainWindow();
    pump(50);
    EXPECT_TRUE(transcriber->isPrepared());

    // Start records over the model that is already there: no release, and the
    // recording is not held up by a load (no initializing state).
    initializing.clear();
    windows->binding()->start();
    ASSERT_TRUE(processEventsUntil([&] { return capture->state() == CaptureState::running; }));
    ASSERT_TRUE(backend().deliver(tone(1)));
    pump(50);
    EXPECT_TRUE(initializing.empty());
    for (const auto& call : transcriber->calls())
        EXPECT_NE(call.kind, ScriptedTranscriber::CallKind::release);
}

TEST_F(TranslatingAppWindowsTest, TheLiveMenusRefineItemsStartTheLiveRefinePasses) {
    windows->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(windows->mainWindow()));
    LiveTranslationState* live = core->liveTx();
    EngineCoordinator& coordinator = core->engineCoordinator();
    // The restored session's transcript and briefing are on the Live page and
    // translated there; the refine items follow without the menu being opened.
    QAction* transcriptItem = liveItem(QStringLiteral("Refine Translation"));
    QAction* briefingItem = liveItem(QStringLiteral("Refine Briefing Translation"));
    ASSERT_TRUE(transcriptItem && briefingItem);
    ASSERT_TRUE(processEventsUntil([&] {
        return !live->transcript().translatedText().isEmpty() &&
               !live->insight().translatedText().isEmpty();
    }));
    ASSERT_TRUE(processEventsUntil([&] { return transcriptItem->isEnabled(); }));
    EXPECT_TRUE(briefingItem->isEnabled());
    EXPECT_FALSE(live->transcript().isRefined());

    transcriptItem->trigger();
    EXPECT_EQ(coordinator.refinesInFlight(), 1) << "the transcript's refine did not start";
    EXPECT_TRUE(live->hasFinalTranslationTask());
    // One refine at a time: both items wait for it.
    EXPECT_FALSE(transcriptItem->isEnabled());
    EXPECT_FALSE(briefingItem->isEnabled());
    ASSERT_TRUE(processEventsUntil([&] { return coordinator.refinesInFlight() == 0; }));
    EXPECT_TRUE(live->transcript().isRefined());
    EXPECT_TRUE(live->transcript().translatedText().startsWith(u'~'))
        << live->transcript().translatedText().toStdString();

    ASSERT_TRUE(processEventsUntil([&] { return briefingItem->isEnabled(); }));
    briefingItem->trigger();
    EXPECT_EQ(coordinator.refinesInFlight(), 1) << "the briefing's refine did not start";
    EXPECT_TRUE(live->hasBriefingRefineTask());
    ASSERT_TRUE(processEventsUntil([&] { return coordinator.refinesInFlight() == 0; }));
    EXPECT_TRUE(live->insight().isRefined());
    EXPECT_TRUE(live->insight().translatedText().contains(u'~'))
        << live->insight().translatedText().toStdString();
}

TEST_F(TranslatingAppWindowsTest, TheRefineItemsAreOffWhileTranslationIsOffAndStartNothing) {
    core->translation().setEnabled(false);
    windows->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(windows->mainWindow()));
    pump(50);
    QAction* transcriptItem = liveItem(QStringLiteral("Refine Translation"));
    QAction* briefingItem = liveItem(QStringLiteral("Refine Briefing Translation"));
    EXPECT_FALSE(transcriptItem->isEnabled());
    EXPECT_FALSE(briefingItem->isEnabled());
    // A stale item chosen anyway (a shortcut, a menu drawn before the change)
    // is decided by the rule at that moment.
    transcriptItem->setEnabled(true);
    transcriptItem->trigger();
    briefingItem->setEnabled(true);
    briefingItem->trigger();
    EXPECT_EQ(core->engineCoordinator().refinesInFlight(), 0);
    EXPECT_FALSE(core->liveTx()->hasFinalTranslationTask());
    EXPECT_FALSE(core->liveTx()->hasBriefingRefineTask());
}

TEST_F(ModelAppWindowsTest, QuitWhileTheModelWritesStopsItsGeneration) {
    const QString transcript = QStringLiteral("We went through the budget for the quarter.");
    const struct {
        const char* name;
        FakeInferenceEngine::Kind kind;
        std::function<void(AppCore&)> begin;
    } cases[] = {
        {"the title of the recording that ended", FakeInferenceEngine::Kind::label,
         [&](AppCore& c) {
             // As the recording session reports it: to its pending session,
             // then to its observers.
             const kr::session::SessionSnapshot ended{
                 transcript, {0}, QDir(recordingsDir).filePath("take.wav"),
                 Date{9000}, 4,   QStringLiteral("en")};
             c.pendingSession().recordingEnded(ended);
             emit c.capture().session().sessionEnded(ended);
         }},
        {"the live briefing", FakeInferenceEngine::Kind::label,
         [&](AppCore& c) {
             [[maybe_unused]] auto drafting =
                 c.insightLive().generate(transcript, std::nullopt, QStringLiteral("en"));
         }},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        FakeInferenceEngine::Reply endless;
        endless.endless = true;
        engine->script(endless);
        const size_t before = engine->requests().size();
        windows->show();
        tc.begin(*core);
        ASSERT_TRUE(processEventsUntil([&] { return engine->activeCount() == 1; }));
        ASSERT_EQ(engine->requests().size(), before + 1);
        EXPECT_EQ(engine->requests().back().kind, tc.kind);

        // Stopped as Quit is chosen, not when the event loop gets to it: the
        // loop ends with Quit.
        const int quitsBefore = quits;
        windows->quit();
        EXPECT_EQ(quits, quitsBefore + 1);
        EXPECT_TRUE(engine->requests().back().cancelled) << "the model went on generating";
        EXPECT_EQ(engine->activeCount(), 0);
        ASSERT_TRUE(processEventsUntil([&] {
            return !core->engineCoordinator().busy() && !core->insightLive().isGenerating();
        }));
    }
}

TEST_F(LibraryTranslatingAppWindowsTest, SaveOnTheLivePageLeavesTheLibrarysTranslationPassRunning) {
    QStringList paragraphs;
    for (int i = 0; i < 12; ++i)
        paragraphs << QStringLiteral("Paragraph %1 of the roadmap talk.").arg(i);
    LibraryViewModel& library = core->library();
    const QUuid shown =
        kr::test::addSession(library, paragraphs.join(QStringLiteral("\n\n")), std::nullopt,
                             Date::now(), 30, {}, {}, std::nullopt, std::nullopt, false);
    windows->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(windows->mainWindow()));
    core->nav().setSelection(SidebarItem::library);
    library.setSelectedIDs({shown});
    LibraryTranslationState* tx = core->libraryTx();
    ASSERT_TRUE(processEventsUntil([&] { return tx->transcript().isTranslating(); }));

    // A recording waits unsaved; the Live page offers Save, and the user
    // takes it while the library still translates.
    const auto addPending = [&] {
        return kr::test::addSession(library, QStringLiteral("Fresh words."), std::nullopt,
                                    Date::now(), 5, {}, {}, std::nullopt, std::nullopt, true);
    };
    const QUuid saved = addPending();
    core->nav().setSelection(SidebarItem::live);
    const auto saveButton = [&]() -> CaptureButton* {
        const auto buttons = windows->toolbar()->controls()->buttons();
        return buttons.empty() || buttons[0]->title() != "Save" ? nullptr : buttons[0];
    };
    ASSERT_TRUE(processEventsUntil([&] { return saveButton() != nullptr; }));
    ASSERT_TRUE(tx->transcript().isTranslating());
    saveButton()->click();
    EXPECT_FALSE(kr::test::readSession(library, saved).value().isPending) << "saved";
    EXPECT_EQ(library.selection(), shown) << "the library keeps the session it works on";
    EXPECT_EQ(tx->sessionID(), shown);
    EXPECT_TRUE(tx->transcript().isTranslating()) << "its pass runs on";

    // The pass ends on its own and its whole translation goes into its session.
    const auto translationOf = [&](const QUuid& id) {
        return kr::test::readSession(library, id).value().translatedTranscript.value_or(QString());
    };
    ASSERT_TRUE(processEventsUntil([&] { return !translationOf(shown).isEmpty(); }, 20000));
    const QString translated = translationOf(shown);
    EXPECT_TRUE(translated.contains("PARAGRAPH 0 ") && translated.contains("PARAGRAPH 11 "))
        << translated.toStdString();
    EXPECT_TRUE(translationOf(saved).isEmpty());

    // With nothing running in the library, Save shows the saved session there.
    const QUuid next = addPending();
    ASSERT_TRUE(processEventsUntil([&] { return saveButton() != nullptr; }));
    saveButton()->click();
    EXPECT_EQ(library.selection(), next);
}

TEST_F(NoModelsAppWindowsTest, TheLivePageAndTheBriefingPanelSayWhatIsMissingWhereAndWhatToRun) {
    windows->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(windows->mainWindow()));
    // The briefing panel, from the start: the language model, where it was
    // looked for, the command.
    const QString insight = QDir(dir.filePath("Models")).filePath("insight");
    const QString briefing = "The language model (“insight”) is not installed; it was looked "
                             "for in " +
                             insight + ". Run scripts/models to install it.";
    EXPECT_TRUE(processEventsUntil([&] { return showsLabel(briefing); }));

    // The Live page, once a recording has tried to load the speech model:
    // every place the application looks in, in its order.
    windows->binding()->start();
    ASSERT_TRUE(processEventsUntil([&] { return capture->state() == CaptureState::running; }));
    ASSERT_TRUE(processEventsUntil([&] { return capture->lastError().has_value(); }));
    const QString live = *capture->lastError();
    EXPECT_TRUE(
        live.startsWith(CaptureViewModel::transcriptionUnavailableMessage() +
                        " The speech model (“asr”) is not installed; it was looked for in "))
        << live.toStdString();
    // From a build tree: the folder beside the executable, then the user's;
    // no installation's folder.
    const QStringList places = ModelFolders::places();
    ASSERT_EQ(places.size(), 2);
    qsizetype at = 0;
    for (const QString& place : places) {
        const qsizetype found = live.indexOf(place + "/asr", at);
        EXPECT_GT(found, at) << place.toStdString();
        at = std::max(at, found);
    }
    EXPECT_TRUE(live.endsWith(". Run scripts/models to install it.")) << live.toStdString();
    EXPECT_TRUE(processEventsUntil([&] { return showsLabel(live); }));
    EXPECT_TRUE(showsLabel(briefing)) << "both at once";

    const QString shots = QStringLiteral(KR_BINARY_DIR "/artifacts/window");
    QDir().mkpath(shots);
    EXPECT_TRUE(windows->mainWindow()->grab().save(shots + "/no-models.png"));
}

// The same page with the windows made under the dark palette, as on a dark
// desktop; its screenshot is there to be looked at for contrast.
class DarkNoModelsAppWindowsTest : public NoModelsAppWindowsTest {
protected:
    void SetUp() override {
        QApplication::setPalette(kr::test::kit::palette(kr::test::kit::Look::dark));
        NoModelsAppWindowsTest::SetUp();
    }
    void TearDown() override {
        NoModelsAppWindowsTest::TearDown();
        QApplication::setPalette(light);
    }
    const QPalette light = QApplication::palette();
};

TEST_F(DarkNoModelsAppWindowsTest, TheMessagesShowOnADarkDesktopToo) {
    windows->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(windows->mainWindow()));
    windows->binding()->start();
    ASSERT_TRUE(processEventsUntil([&] { return capture->lastError().has_value(); }));
    EXPECT_TRUE(processEventsUntil([&] { return showsLabel(*capture->lastError()); }));
    const QString shots = QStringLiteral(KR_BINARY_DIR "/artifacts/window");
    QDir().mkpath(shots);
    EXPECT_TRUE(windows->mainWindow()->grab().save(shots + "/no-models-dark.png"));
}

TEST_F(TranslatingAppWindowsTest, APairAddedInTheLanguagesSheetIsTranslatedWithoutARestart) {
    // English to French is not on this computer at first: the Live page's
    // transcript waits with the error that says how to add it.
    system.backend->setAvailability(QStringLiteral("en"), QStringLiteral("fr"),
                                    translation::PairAvailability::unsupported);
    windows->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(windows->mainWindow()));
    LiveTranslationState* live = core->liveTx();
    ASSERT_TRUE(processEventsUntil([&] { return live->transcript().error().has_value(); }));
    EXPECT_TRUE(live->transcript().translatedText().isEmpty());

    // The languages sheet of Settings shows the pair as missing; while it is
    // open the pair is installed, and its next look sees it.
    core->nav().showSettings(SettingsTab::transcription);
    auto* pane = qobject_cast<SettingsPane*>(windows->mainWindow()->currentPane());
    ASSERT_NE(pane, nullptr);
    pane->transcriptionPage()->manageLanguagesButton()->click();
    auto* sheet = qobject_cast<LanguageManagerView*>(pane->languageManager());
    ASSERT_NE(sheet, nullptr);
    sheet->model().setSource(lang("en"));
    sheet->model().setTarget(lang("fr"));
    ASSERT_TRUE(processEventsUntil(
        [&] { return sheet->model().status() == LanguagePairStatus::unsupported; }));
    system.backend->setAvailability(QStringLiteral("en"), QStringLiteral("fr"),
                                    translation::PairAvailability::installed);
    ASSERT_TRUE(processEventsUntil(
        [&] { return sheet->model().status() == LanguagePairStatus::downloaded; }));

    // The Live page's translation goes on with the new pair, no restart.
    ASSERT_TRUE(processEventsUntil([&] { return live->transcript().isFullyTranslated(); }));
    EXPECT_FALSE(live->transcript().error().has_value());
    EXPECT_EQ(live->transcript().translatedText(), live->transcript().sourceText().toUpper());
}

// A computer with no language pair at start-up: translation is not on offer.
class NoPairAppWindowsTest : public AppWindowsTest {
protected:
    void SetUp() override {
        system.backend->setDefaultAvailability(translation::PairAvailability::supported);
        system.backend->setAvailability(QStringLiteral("en"), QStringLiteral("es"),
                                        translation::PairAvailability::supported);
        translationService = system.service;
        AppWindowsTest::SetUp();
    }

    FakeService system;
};

TEST_F(NoPairAppWindowsTest, APairAddedToAComputerWithoutTranslationSaysARestartBringsIt) {
    ASSERT_FALSE(core->translation().isSupported());
    windows->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(windows->mainWindow()));
    core->nav().showSettings(SettingsTab::transcription);
    auto* pane = qobject_cast<SettingsPane*>(windows->mainWindow()->currentPane());
    ASSERT_NE(pane, nullptr);
    QLabel* row = pane->transcriptionPage()->translationUnavailableLabel();
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->text(), "Requires a translation backend");

    pane->transcriptionPage()->manageLanguagesButton()->click();
    auto* sheet = qobject_cast<LanguageManagerView*>(pane->languageManager());
    ASSERT_NE(sheet, nullptr);
    sheet->model().setSource(lang("en"));
    sheet->model().setTarget(lang("es"));
    ASSERT_TRUE(processEventsUntil(
        [&] { return sheet->model().status() == LanguagePairStatus::notDownloaded; }));
    EXPECT_EQ(row->text(), "Requires a translation backend");
    system.backend->setAvailability(QStringLiteral("en"), QStringLiteral("es"),
                                    translation::PairAvailability::installed);
    ASSERT_TRUE(processEventsUntil(
        [&] { return sheet->model().status() == LanguagePairStatus::downloaded; }));
    EXPECT_EQ(row->text(), "Restart Kestrel Room to translate with the language pair you added.");
    // Still decided at start-up: no switch appears before the restart.
    EXPECT_EQ(pane->transcriptionPage()->translationToggle(), nullptr);
    EXPECT_FALSE(core->translation().isSupported());
}
