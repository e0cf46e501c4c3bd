// The session flow over the real capture model, a real library on a real
// object store and real recording files: Save, Discard, the restore of a
// session left pending by an earlier run, and the adoption of recordings no
// session names.
#include "../StringTableEntries.h"
#include "../capture/CaptureTestSupport.h"
#include "../library/LibraryTestSupport.h"
#include "FakeInferenceEngine.h"
#include "GatedStore.h"
#include "KRCore/Settings.h"
#include "KRUI/InsightViewModel.h"
#include "session/SessionFlowModel.h"
#include "translation/LiveTranslationState.h"

#include <KRAudioCapture/WAVFile.h>
#include <QFile>
#include <QtEndian>

using namespace kr;
using namespace kr::test;
using namespace kr::ui;

namespace {

// A recording as the capture controller leaves it when the process dies: the
// samples are on disk, the header's sizes are still 0.
void writeUnfinishedRecording(const QString& path, int64_t frames) {
    {
        // Writes a complete file first. The inner braces destroy the writer before the file is
        // opened again below.
        WAVWriter writer(path);
        writer.write(std::vector<float>(size_t(frames), 0.1f));
        writer.finalize();
    }
    // ReadWrite keeps what the file holds, whereas WriteOnly alone would truncate it. In the
    // 44-byte WAV header the RIFF size is at offset 4 and the size of the data chunk at offset 40,
    // four bytes each; both are set to 0 and the samples stay as they are.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    const QByteArray zero(4, '\0');
    f.seek(4);
    f.write(zero);
    f.seek(40);
    f.write(zero);
}

// The size of the sample data as the header states it, little-endian as WAV has it. 0 is also the
// answer for a file that cannot be opened or is too short, so a check for 0 does not prove that
// the file exists.
quint32 flowTestDataBytes(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    f.seek(40);
    const QByteArray b = f.read(4);
    return b.size() == 4 ? qFromLittleEndian<quint32>(b.constData()) : 0;
}

// Sets up the four objects a flow works on: the capture model from CaptureFixture, the insight
// model on a fake engine, the live translation, and a library on a real store. What a flow changes
// is kept in these objects, so tests may use a new flow for each step and still see the effect of
// the one before.
class SessionFlow : public CaptureFixture {
protected:
    void SetUp() override {
        CaptureFixture::SetUp();
        // Tests put recordings into this folder themselves, before the capture model has recorded
        // anything.
        QDir().mkpath(recordingsDir);
        make();
        engine = std::make_shared<FakeInferenceEngine>();
        insight = std::make_unique<InsightViewModel>(engine, 40000);
        openLibrary(false);
    }
    // The insight model is stopped, and its stop run to the end, while the objects of the base
    // fixture are still there.
    void TearDown() override {
        if (insight)
            run(insight->stop());
        CaptureFixture::TearDown();
    }

    // Opens the library, or opens it again on the same folders. A flow made before the call
    // belongs to the library that is destroyed here, so make a new one afterwards.
    void openLibrary(bool fallback) {
        // live keeps a pointer to the old library's pending session, which has to be taken away
        // before that library is destroyed.
        if (live)
            live->setPendingSession(nullptr);
        // The old library is closed before the store is opened again, so that two of them never
        // work on the same store file at once.
        library.reset();
        std::unique_ptr<SessionStoring> store;
        if (fallback) {
            store = std::make_unique<FileSessionStore>(dir.filePath("Sessions"), recordingsDir);
        } else {
            QDir().mkpath(dir.filePath("Store"));
            SessionModelContainer container(dir.filePath("Store/KestrelRoom.store"), false);
            // Its writes can be made to fail, as on a full disk.
            auto gate = std::make_unique<GatedStore>(std::make_unique<ObjectSessionStore>(
                container, recordingsDir, QStringLiteral("local"), dir.filePath("Sessions")));
            // Taken before the move, as the library will own the store. Tests use it to make
            // writes fail.
            gated = gate.get();
            store = std::move(gate);
        }
        library = std::make_unique<LibraryViewModel>(
            LibraryViewModel::StoreChoice{std::move(store), fallback, std::nullopt}, Date{1000});
        // live is made once and outlives the libraries, so it is connected to the new pending
        // session each time.
        if (!live)
            live = std::make_unique<LiveTranslationState>(nullptr, nullptr);
        live->setPendingSession(&library->pending());
    }
    SessionFlowModel flow() { return SessionFlowModel(*library, *model, *live, *insight); }
    // The file work of a restore (the header, the length) is done.
    bool restoredFiles() {
        // A restore returns before its file work is done, so events have to run until the model
        // has finished. The result is false if that takes too long.
        return processEventsUntil([&] { return !model->session().isRestoring(); });
    }

    // A session stored by an earlier run and still pending.
    QUuid storePending(const std::function<void(Session&)>& adjust = {}) {
        // The defaults are what the restore tests expect to see again. The session names take.wav
        // but no such file is made here; a test that needs the recording writes it first.
        Session s{.id = newUuid(),
                  .date = Date{500},
                  .title = LibraryViewModel::defaultTitle(Date{500}),
                  .transcript = QStringLiteral("Left behind"),
                  .audioFileName = QStringLiteral("take.wav"),
                  .duration = 3,
                  .paragraphStarts = {0, 1.5},
                  .isPending = true,
                  .briefings = {{QStringLiteral("auto"), QStringLiteral("## Summary\n\nS")}},
                  .detectedType = QStringLiteral("meeting"),
                  .spokenLanguage = QStringLiteral("en")};
        // An empty function counts as false, so storePending() without an argument stores the
        // defaults. The adjustment comes last and can override them.
        if (adjust)
            adjust(s);
        // Saved into the store past the library and its pending session, as if by an earlier run.
        // The library learns of it through the reload that follows.
        kr::test::settledStore(*library).save(s);
        library->reload();
        kr::test::settleLibrary(*library);
        return s.id;
    }
    QString recording(const QString& name) const { return QDir(recordingsDir).filePath(name); }
    bool exists(const QString& name) const { return QFile::exists(recording(name)); }

    std::shared_ptr<FakeInferenceEngine> engine;
    std::unique_ptr<InsightViewModel> insight;
    std::unique_ptr<LiveTranslationState> live;
    std::unique_ptr<LibraryViewModel> library;
    GatedStore* gated = nullptr;
};

} // namespace

TEST_F(SessionFlow, SaveKeepsThePendingSessionSelectedAndEmptiesTheLivePane) {
    const QUuid id = storePending();
    SessionFlowModel f = flow();
    ASSERT_TRUE(f.restorePendingSession());
    ASSERT_TRUE(f.canSave());
    // Set by hand so that Save has something to clear; otherwise the check below would hold
    // without it.
    live->setDidPrimeLanguages(true);
    f.save();

    EXPECT_FALSE(f.hasPendingSession());
    EXPECT_FALSE(kr::test::readSession(*library, id).value().isPending);
    EXPECT_EQ(library->selection(), id);
    EXPECT_FALSE(live->pendingSessionID());
    EXPECT_FALSE(live->didPrimeLanguages()) << "the live translation starts afresh";
    EXPECT_TRUE(library->pending().isRecording()) << "readied for the next recording";
    EXPECT_TRUE(model->transcript().isEmpty());
    EXPECT_FALSE(model->lastRecordingPath());
    EXPECT_TRUE(insight->output().isEmpty());

    // Nothing pending: both do nothing.
    live->setDidPrimeLanguages(true);
    // A Save that did anything would clear the flag just set, as the first one did, and a Discard
    // that did anything would date the saved session as deleted.
    f.save();
    f.discard(Date{2000});
    EXPECT_TRUE(live->didPrimeLanguages());
    EXPECT_FALSE(kr::test::readSession(*library, id).value().deletedAt);
}

// A Save that cannot be written is said where Save was pressed: a session the
// store did not take comes back on the Live page, still unsaved, and a later
// Save goes through; one kept only as a file is saved, and the Live page says
// where it is.
TEST_F(SessionFlow, ASaveThatCannotBeWrittenIsSaidOnTheLivePage) {
    // Both errors take the same path up to the message. After that, "not written" has to bring the
    // session back, while "kept as a file" counts as saved.
    for (const StoreWriteError error : {StoreWriteError::notWritten, StoreWriteError::keptAsFile}) {
        const bool kept = error == StoreWriteError::keptAsFile;
        SCOPED_TRACE(kept ? "kept as a file" : "not written");
        // The session left by the earlier run has to reach the store, so failures are off while it
        // is stored.
        gated->failWrites(std::nullopt);
        const QUuid id = storePending();
        SessionFlowModel f = flow();
        ASSERT_TRUE(f.restorePendingSession());
        // Switched on after the restore, so that the write that fails is the one made by Save.
        gated->failWrites(error);
        f.save();
        const QString said = kept ? libraryErrorMessage(LibraryError::writeKeptAsFile)
                                  : CaptureViewModel::saveFailedMessage();
        // The outcome of a write comes back as an event, later than the return of save(), so the
        // message has to be waited for.
        ASSERT_TRUE(processEventsUntil([&] { return model->lastError() == said; }))
            << (model->lastError() ? model->lastError()->toStdString() : "nothing said");
        if (kept) {
            EXPECT_FALSE(f.hasPendingSession());
            EXPECT_TRUE(model->transcript().isEmpty());
            continue;
        }
        EXPECT_TRUE(f.hasPendingSession());
        EXPECT_EQ(f.pendingSession()->id, id);
        EXPECT_TRUE(kr::test::readSession(*library, id).value().isPending);
        EXPECT_EQ(model->transcript(), QStringLiteral("Left behind")) << "back on show";
        EXPECT_EQ(live->pendingSessionID(), id);
        EXPECT_EQ(insight->output(), QStringLiteral("## Summary\n\nS"));
        EXPECT_TRUE(f.canSave());

        // With room on the disk again, Save goes through.
        gated->failWrites(std::nullopt);
        f.save();
        // Gives a late failure time to arrive; without it the check that no error is shown could
        // pass too early.
        test::pump(50);
        EXPECT_FALSE(f.hasPendingSession());
        EXPECT_FALSE(model->lastError());
        kr::test::settleLibrary(*library);
        // Read from the store itself, because the library's own record could look saved even if
        // the write had failed.
        EXPECT_FALSE(kr::test::settledStore(*library).session(id)->isPending);
    }
}

TEST_F(SessionFlow, ABriefingBeingDraftedBlocksSaveButNotDiscard) {
    const QUuid id = storePending();
    SessionFlowModel f = flow();
    // A reply that does not end by itself keeps the draft running for as long as the checks below
    // need it.
    FakeInferenceEngine::Reply endless;
    endless.endless = true;
    engine->setResponder([endless](const FakeInferenceEngine::Request&) { return endless; });
    auto draft = insight->generate(QStringLiteral("Some transcript to brief."), std::nullopt,
                                   QStringLiteral("en"));
    ASSERT_TRUE(processEventsUntil([&] { return insight->isGenerating(); }));

    EXPECT_TRUE(f.hasPendingSession());
    EXPECT_FALSE(f.canSave());
    // Save refuses by itself while a briefing is being drafted; it does not rely on the caller
    // having asked canSave() first.
    f.save();
    EXPECT_TRUE(kr::test::readSession(*library, id).value().isPending);

    // Discard may go ahead, since the briefing is of no more use. The session is dated as deleted
    // and moves to the deleted ones, no longer pending.
    f.discard(Date{2000});
    EXPECT_FALSE(f.hasPendingSession());
    const Session s = *library->session(id);
    EXPECT_FALSE(s.isPending);
    EXPECT_EQ(s.deletedAt, Date{2000});
    EXPECT_EQ(library->deletedSessions().front().id, id);
    // The reply is endless, so the draft can finish here because the discard ended it.
    run(std::move(draft));
    EXPECT_FALSE(insight->isGenerating());
}

TEST_F(SessionFlow, RestorePutsTheLeftSessionBackOnShowWithItsRecordingRepaired) {
    // 48,000 frames of two bytes each make the 96,000 bytes expected in the repaired header.
    writeUnfinishedRecording(recording("take.wav"), 48000);
    // Makes sure that the header starts out broken; otherwise the check after the restore would
    // prove nothing.
    ASSERT_EQ(flowTestDataBytes(recording("take.wav")), 0u);
    const QUuid id = storePending([](Session& s) {
        s.translationSource = QStringLiteral("en");
        s.translationTarget = QStringLiteral("fr");
        s.translatedTranscript = QStringLiteral("Laissé derrière");
        s.translatedTranscriptRefined = true;
        s.translatedBriefings = {{QStringLiteral("auto"), QStringLiteral("## Résumé\n\nS")}};
        s.translatedBriefingsRefined = {{QStringLiteral("auto"), true}};
    });

    SessionFlowModel f = flow();
    ASSERT_TRUE(f.restorePendingSession());
    ASSERT_TRUE(restoredFiles());
    EXPECT_EQ(flowTestDataBytes(recording("take.wav")), 96000u) << "the header was repaired";
    EXPECT_EQ(model->transcript(), QStringLiteral("Left behind"));
    EXPECT_EQ(model->paragraphStarts(), (std::vector<double>{0, 1.5}));
    EXPECT_EQ(model->lastRecordingPath(), recording("take.wav"));
    EXPECT_EQ(model->startedAt(), Date{500});
    // The stored duration and the file agree here: 48,000 frames at 16,000 Hz are 3 seconds.
    EXPECT_EQ(model->lastDuration(), 3);
    EXPECT_EQ(model->detectedLanguage(), QStringLiteral("en"));
    EXPECT_EQ(live->pendingSessionID(), id);
    EXPECT_TRUE(live->sourceWasGrouped());
    EXPECT_EQ(insight->output(), QStringLiteral("## Summary\n\nS"));
    EXPECT_EQ(insight->detectedType(), RecordingType::meeting);
    EXPECT_EQ(live->transcript().target().identifier(), QStringLiteral("fr"));
    EXPECT_EQ(live->transcript().translatedText(), QStringLiteral("Laissé derrière"));
    EXPECT_TRUE(live->transcript().isRefined());
    EXPECT_EQ(live->insight().translatedText(), QStringLiteral("## Résumé\n\nS"));
    EXPECT_TRUE(live->didPrimeLanguages());
    EXPECT_TRUE(kr::test::readSession(*library, id).value().isPending)
        << "still waits for Save or Discard";

    EXPECT_FALSE(f.restorePendingSession()) << "already on show";
}

// The restored recording says what it is: the one interrupted, from its start,
// with the length its file holds (more than the last snapshot knew).
TEST_F(SessionFlow, RestoreSaysThatThisIsTheInterruptedRecordingWithItsLength) {
    // 1,200,000 frames at 16,000 Hz are 75 seconds, shown as 01:15. The session is stored with a
    // duration of 1, so a notice of 75 seconds can have its length from nowhere but the file.
    writeUnfinishedRecording(recording("take.wav"), 16000 * 75);
    storePending([](Session& s) { s.duration = 1; });
    ASSERT_TRUE(flow().restorePendingSession());
    ASSERT_TRUE(restoredFiles());

    const auto notice = model->session().notice();
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->kind, session::RecordingNotice::Kind::interrupted);
    EXPECT_EQ(notice->date, Date{500});
    EXPECT_DOUBLE_EQ(notice->seconds, 75);
    ASSERT_TRUE(model->lastError());
    EXPECT_EQ(*model->lastError(), CaptureViewModel::interruptedMessage(Date{500}, 75));
    EXPECT_TRUE(model->lastError()->contains(QStringLiteral("01:15")));
    EXPECT_TRUE(model->lastError()->contains(QStringLiteral("interrupted")));

    // Saving it ends the notice with the recording on show.
    SessionFlowModel f = flow();
    // This is another flow than the one that restored the session. It can save all the same,
    // because the pending session belongs to the library.
    f.save();
    ASSERT_TRUE(processEventsUntil([&] { return !f.hasPendingSession(); }));
    EXPECT_FALSE(model->lastError());
}

// One that a quit left with its transcript unfinished says so (its rest is
// being transcribed), not that it was interrupted; a place kept for another
// recording says nothing of this one.
TEST_F(SessionFlow, RestoreSaysThatARecordingWasQuitBeforeItsTranscriptWasDone) {
    // The English text is the key in the string tables. A changed wording needs an entry under the
    // new text in all eight languages listed below.
    const QString text = QStringLiteral("This recording from %1 was quit after %2, before its "
                                        "transcript was done. Save it to keep it in the library, "
                                        "or discard it.");
    for (const char* language : {"de", "es", "fr", "ja", "ko", "pt-BR", "zh-Hans", "zh-Hant"})
        EXPECT_TRUE(hasStringTableEntry(QString::fromLatin1(language), text)) << language;

    // The session's recording is take.wav in both rounds. A kept place that names it means the
    // quit came before the transcript was done; one that names other.wav is about another
    // recording, and the session counts as interrupted.
    const struct {
        const char* kept;
        session::RecordingNotice::Kind said;
    } cases[] = {
        {"take.wav", session::RecordingNotice::Kind::quitUnfinished},
        {"other.wav", session::RecordingNotice::Kind::interrupted},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kept);
        // Written again in each round, because the restore of the first round has repaired the
        // header.
        writeUnfinishedRecording(recording("take.wav"), 16000 * 75);
        // Has to be set before the restore, which looks at it to choose the notice. From second 70
        // of a 75-second recording, the last 5 seconds are still without a transcript.
        defaults->set(settings::untranscribedRest.key(),
                      nlohmann::json{{"recording", c.kept}, {"from", 70.0}});
        const QUuid id = storePending([](Session& s) { s.duration = 1; });
        ASSERT_TRUE(flow().restorePendingSession());
        ASSERT_TRUE(restoredFiles());
        const auto notice = model->session().notice();
        ASSERT_TRUE(notice);
        EXPECT_EQ(notice->kind, c.said);
        EXPECT_EQ(notice->date, Date{500});
        EXPECT_DOUBLE_EQ(notice->seconds, 75);
        ASSERT_TRUE(model->lastError());
        if (c.said == session::RecordingNotice::Kind::quitUnfinished) {
            EXPECT_EQ(*model->lastError(), CaptureViewModel::quitUnfinishedMessage(Date{500}, 75));
            EXPECT_FALSE(model->lastError()->contains(QStringLiteral("interrupted")));
        }
        // The rest may still be being transcribed after the restore, so the discard waits until
        // the model is done with it.
        ASSERT_TRUE(processEventsUntil([&] { return !model->isWrappingUp(); }));
        SessionFlowModel f = flow();
        // Also clears the way for the next round, which stores and restores a pending session of
        // its own.
        f.discard(Date{2000});
        ASSERT_TRUE(processEventsUntil([&] { return !f.hasPendingSession(); }));
        EXPECT_FALSE(model->lastError());
        EXPECT_TRUE(kr::test::readSession(*library, id).value().deletedAt);
    }
}

TEST_F(SessionFlow, RestoreTakesLanguageTypeBriefingAndTranslationsAsTheSessionHasThem) {
    // Each case changes one part of the stored session. The language falls back from the spoken
    // one to the translation's source, and an empty source counts as none. The languages are
    // primed in the one case that has a translation target; a source alone is not enough. An
    // unknown type is dropped while the briefing stays, but without a briefing the type is not
    // shown either, even though "meeting" is stored.
    struct Case {
        const char* name;
        std::function<void(Session&)> adjust;
        std::optional<QString> language;
        QString briefing;
        std::optional<RecordingType> type;
        bool primed;
    } cases[] = {
        {"spoken language",
         {},
         QStringLiteral("en"),
         QStringLiteral("## Summary\n\nS"),
         RecordingType::meeting,
         false},
        {"translation source stands in",
         [](Session& s) {
             s.spokenLanguage.reset();
             s.translationSource = QStringLiteral("de");
         },
         QStringLiteral("de"), QStringLiteral("## Summary\n\nS"), RecordingType::meeting, false},
        {"empty translation source",
         [](Session& s) {
             // With no spoken language and an empty source, the language is unknown and the source
             // is left to automatic detection; the target "ja" is still taken over.
             s.spokenLanguage.reset();
             s.translationSource = QString();
             s.translationTarget = QStringLiteral("ja");
         },
         std::nullopt, QStringLiteral("## Summary\n\nS"), RecordingType::meeting, true},
        {"unknown type", [](Session& s) { s.detectedType = QStringLiteral("podcast"); },
         QStringLiteral("en"), QStringLiteral("## Summary\n\nS"), std::nullopt, false},
        {"empty briefing", [](Session& s) { s.briefings[QStringLiteral("auto")] = QString(); },
         QStringLiteral("en"), QString(), std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The library is new in each round, but its store is the same file and still holds the
        // session of the round before.
        openLibrary(false);
        // Deletes in the store and not through the library, so the list being walked does not
        // change under the loop. The reload afterwards empties it.
        for (const auto& row : library->sessions())
            kr::test::settledStore(*library).deleteSession(row.id);
        library->reload();
        kr::test::settleLibrary(*library);
        // These three outlive the library. If they kept the last round's language, briefing or
        // translation, a restore that set nothing could still pass.
        model->clearFinishedSession();
        insight->reset();
        live->startNewRecording();
        storePending(c.adjust);

        ASSERT_TRUE(flow().restorePendingSession());
        EXPECT_EQ(model->detectedLanguage(), c.language);
        EXPECT_EQ(insight->output(), c.briefing);
        EXPECT_EQ(insight->detectedType(), c.type);
        EXPECT_EQ(live->didPrimeLanguages(), c.primed);
        if (c.primed) {
            EXPECT_TRUE(live->transcript().source().isAuto());
            EXPECT_EQ(live->transcript().target().identifier(), QStringLiteral("ja"));
        }
    }
}

TEST_F(SessionFlow, RestoreWithoutARecordingFileOrWhileRecordingLeavesTheRecorderAlone) {
    // Without a file name there is nothing to repair or measure, but the transcript is still put
    // on show.
    storePending([](Session& s) { s.audioFileName.reset(); });
    ASSERT_TRUE(flow().restorePendingSession());
    EXPECT_EQ(model->lastRecordingPath(), std::nullopt);
    EXPECT_EQ(model->transcript(), QStringLiteral("Left behind"));

    // Clears the pane, so that a transcript seen after the second restore could have come from
    // nowhere else.
    model->clearFinishedSession();
    // Taken back as an earlier run left it, no longer on show.
    library->pending().restore(library->pending().record());
    live->startNewRecording();
    startLive();
    // The restore still succeeds during a recording: the translation and the briefing are taken
    // from the session, and just the recorder's own transcript is left alone.
    ASSERT_TRUE(flow().restorePendingSession());
    EXPECT_TRUE(model->transcript().isEmpty()) << "a running recording keeps its pane";
    EXPECT_TRUE(live->pendingSessionID());
    EXPECT_FALSE(insight->output().isEmpty());
    // The recording has to be over before the fixture is taken down.
    stopAndWait();
}

TEST_F(SessionFlow, RestoreFindsNothingWithoutAPendingSession) {
    EXPECT_FALSE(flow().restorePendingSession());
    EXPECT_FALSE(live->pendingSessionID());
}

TEST_F(SessionFlow, AdoptionKeepsEveryRecordingItCannotProveEmpty) {
    const Date now{5000};
    // Named by a session in Recently Deleted.
    const QUuid named = kr::test::addSession(*library, QString(), recording("named.wav"), Date{10},
                                             1, {}, {}, std::nullopt, std::nullopt, false);
    // A deleted session still names its recording, so the file is no orphan and must be neither
    // adopted nor removed.
    library->deleteSession(named);
    ASSERT_TRUE(writeWav(recording("named.wav")));
    // The ending in capitals shows that recordings are found whatever the case of ".wav".
    ASSERT_TRUE(writeWav(recording("LOUD.WAV"), 1.0));
    // The header says 0 bytes although 8,000 frames follow, so a check of the header alone would
    // take this recording for empty and delete it. It has to be repaired and adopted.
    writeUnfinishedRecording(recording("unfinished.wav"), 8000);
    // Hidden files and other endings are passed over, even with a valid recording inside: they are
    // not adopted, deleted or reported.
    ASSERT_TRUE(writeWav(recording(".hidden.wav")));
    ASSERT_TRUE(writeWav(recording("notes.txt")));
    // Two ways to be provably empty: a file of no bytes, and a header with no frames after it.
    // Both are deleted.
    ASSERT_TRUE(writeAll(recording("empty.wav"), QByteArray()));
    writeUnfinishedRecording(recording("no-frames.wav"), 0);
    // Not readable as a recording, which does not prove it empty, so the file is reported and
    // stays.
    ASSERT_TRUE(writeAll(recording("garbage.wav"), QByteArray("not a recording at all")));
    QDir().mkpath(recording("sub"));
    // Subfolders are not searched. If this one were adopted, the count below would be 3.
    ASSERT_TRUE(writeWav(recording("sub/nested.wav")));

    const SessionFlowModel::Adoption adoption = flow().adoptOrphanedRecordings(now);
    EXPECT_EQ(adoption.adopted, 2);
    EXPECT_FALSE(adoption.skipped);
    QStringList deleted = adoption.deleted;
    // Sorted because the check should not depend on the order in which the folder lists its files.
    deleted.sort();
    EXPECT_EQ(deleted, (QStringList{"empty.wav", "no-frames.wav"}));
    EXPECT_EQ(adoption.unreadable, QStringList{"garbage.wav"});

    EXPECT_FALSE(exists("empty.wav"));
    EXPECT_FALSE(exists("no-frames.wav"));
    for (const char* kept :
         {"garbage.wav", "named.wav", ".hidden.wav", "notes.txt", "LOUD.WAV", "unfinished.wav"})
        EXPECT_TRUE(exists(kept)) << kept;
    EXPECT_TRUE(QFile::exists(recording("sub/nested.wav")));

    std::map<QString, SessionSummary> adopted;
    for (const SessionSummary& row : library->sessions()) {
        // The session added by the test is left out, so the map holds what the adoption made, by
        // file name.
        if (row.id != named)
            adopted.emplace(*row.audioFileName, row);
    }
    ASSERT_EQ(adopted.size(), 2u);
    const SessionSummary& loud = adopted.at("LOUD.WAV");
    EXPECT_DOUBLE_EQ(loud.duration, 1.0) << "16,000 frames at 16,000 Hz";
    EXPECT_EQ(loud.deletedAt, now) << "adopted into Recently Deleted";
    EXPECT_FALSE(loud.isPending);
    // Not every file system knows when a file was created; without that time the adopted session
    // takes the time of the adoption.
    const QDateTime born = QFileInfo(recording("LOUD.WAV")).birthTime();
    EXPECT_EQ(loud.date, born.isValid() ? Date::fromQDateTime(born) : now);
    EXPECT_DOUBLE_EQ(adopted.at("unfinished.wav").duration, 0.5);
    // 8,000 frames of two bytes each: the adoption repaired the header too.
    EXPECT_EQ(flowTestDataBytes(recording("unfinished.wav")), 16000u);

    // The new sessions are in Recently Deleted, and that is enough to name their files, so a
    // second run does not adopt them again.
    EXPECT_EQ(flow().adoptOrphanedRecordings(now).adopted, 0) << "now named by their sessions";
}

TEST_F(SessionFlow, AdoptionDoesNothingWhileTheLibraryRunsOnItsStandInStore) {
    openLibrary(true);
    ASSERT_TRUE(writeWav(recording("take.wav"), 1.0));
    ASSERT_TRUE(writeAll(recording("empty.wav"), QByteArray()));
    const SessionFlowModel::Adoption adoption = flow().adoptOrphanedRecordings(Date{5000});
    EXPECT_TRUE(adoption.skipped);
    EXPECT_EQ(adoption.adopted, 0);
    EXPECT_TRUE(library->sessions().empty());
    EXPECT_TRUE(exists("take.wav"));
    EXPECT_TRUE(exists("empty.wav"));
}

TEST_F(SessionFlow, AdoptionOfAMissingFolderFindsNothing) {
    // SetUp made the folder, so it has to be removed here. The result is not marked as skipped:
    // the adoption did look and found nothing.
    QDir(recordingsDir).removeRecursively();
    const SessionFlowModel::Adoption adoption = flow().adoptOrphanedRecordings(Date{5000});
    EXPECT_EQ(adoption.adopted, 0);
    EXPECT_FALSE(adoption.skipped);
}
