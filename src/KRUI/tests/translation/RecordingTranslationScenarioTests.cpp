// One recording with translation switched on, without a window: the recording
// session's reports drive the live state and the pending session, which writes
// the recording and its translation, and the library state takes the session
// up afterwards.
#include "../library/LibraryTestSupport.h"
#include "KRDocuments/TranscriptParagraphs.h"
#include "KRInference/EngineCoordinator.h"
#include "TranslationStateTestSupport.h"
#include "translation/LibraryTranslationState.h"
#include "translation/TranslationDrivers.h"

#include <gtest/gtest.h>

using namespace kr;
using namespace kr::ui;
using kr::test::FakeInferenceEngine;
using kr::test::lang;

namespace {

const QStringList spokenParagraphs{
    QStringLiteral("Good morning everyone. Welcome to the weekly meeting."),
    QStringLiteral("First we review the budget. Then we plan the launch."),
    QStringLiteral("Thank you all for coming"),
};

QString simplified(QString s) {
    s.replace(u'\n', u' ');
    return s.simplified();
}

} // namespace

TEST(RecordingTranslationScenario, ARecordingIsTranslatedRefinedStoredAndTakenUpByTheLibrary) {
    test::LibraryFolders folders;
    LibraryViewModel library(folders.objectStore(), Date{100});
    test::FakeService system;
    auto settings = test::activeSettings();
    settings->setLastTarget(lang("fr"));
    auto engine = std::make_shared<FakeInferenceEngine>();
    engine->setResponder(test::refineReply);
    EngineCoordinator coordinator(engine);

    // What the application core makes and wires.
    LiveTranslationState live(system.service, settings.get());
    kr::session::PendingSession* sink = &library.pending();
    live.setPendingSession(sink);
    const auto snapshot = [](const QString& text, double duration) {
        return kr::session::SessionSnapshot{text,       {0, 5, 10}, QStringLiteral("rec.wav"),
                                            Date{1000}, duration,   QStringLiteral("en")};
    };
    LibraryTranslationState shown(system.service, settings.get());
    shown.setLibrary(&library);
    shown.setLive(&live);
    ASSERT_TRUE(live.drivers().isActive());

    // Session started: refines are cancelled, then a new recording begins in
    // the user's last target language.
    test::run(coordinator.cancelRefines());
    sink->recordingStarted();
    live.startNewRecording();
    live.primeLanguages(settings->lastTarget());
    EXPECT_TRUE(sink->isRecording());

    // The transcript grows word by word; the last two words are provisional,
    // and a snapshot goes to the pending session every eight words.
    QStringList words;
    std::vector<int> paragraphOf;
    for (int p = 0; p < spokenParagraphs.size(); ++p)
        for (const QString& w : spokenParagraphs[p].split(u' ')) {
            words << w;
            paragraphOf.push_back(p);
        }
    QString transcript;
    std::vector<qsizetype> wordStarts;
    for (int i = 0; i < words.size(); ++i) {
        if (i > 0)
            transcript +=
                paragraphOf[i] != paragraphOf[i - 1] ? QStringLiteral("\n\n") : QStringLiteral(" ");
        wordStarts.push_back(transcript.size());
        transcript += words[i];
        // Plain ASCII: characters are code units here.
        const qsizetype committed = i >= 2 ? wordStarts[size_t(i) - 1] : 0;
        live.transcript().setLiveSource(transcript, committed,
                                        TranscriptParagraphs::paragraphEnds(transcript, true));
        live.setSourceWasGrouped(true);
        if (i % 8 == 7)
            sink->recordingAdvanced(snapshot(transcript, i * 0.5), std::nullopt);
        test::processEventsFor(2);
    }
    ASSERT_TRUE(live.pendingSessionID());
    const QUuid id = *live.pendingSessionID();

    // Stop: the final snapshot, then the wait for the system translation.
    sink->recordingEnded(snapshot(transcript, 20), std::nullopt);
    EXPECT_FALSE(live.transcript().isFullyTranslated());
    EXPECT_TRUE(test::run(live.completeSystemTranslation(60)));
    EXPECT_EQ(simplified(live.transcript().translatedText()), simplified(transcript.toUpper()));

    // The final translation refines it and the pending session stores it in the
    // session, with its languages and the refined flag.
    live.startFinalTranslation(&coordinator);
    ASSERT_TRUE(test::processEventsUntil([&] { return !live.hasFinalTranslationTask(); }));
    const QString refined = live.transcript().translatedText();
    EXPECT_EQ(refined.split(QStringLiteral("\n\n")).size(), 3);
    EXPECT_TRUE(refined.startsWith(QStringLiteral("~good morning")));
    Session pending = *library.session(id);
    EXPECT_TRUE(pending.isPending);
    EXPECT_EQ(pending.translatedTranscript, refined);
    EXPECT_TRUE(pending.translatedTranscriptRefined);
    EXPECT_EQ(pending.translationSource, QString());
    EXPECT_EQ(pending.translationTarget, QStringLiteral("fr"));

    // The briefing drafted for the session, then the library shows it: both
    // models come from the store.
    library.saveBriefing(id, QStringLiteral("auto"),
                         QStringLiteral("- Budget review\n- Launch plan"));
    shown.show(*library.session(id), settings->lastTarget());
    EXPECT_EQ(shown.transcript().translatedText(), refined);
    EXPECT_TRUE(shown.transcript().isRefined());
    EXPECT_EQ(shown.transcript().target(), lang("fr"));
    EXPECT_EQ(shown.transcript().source(), lang("en"));
    EXPECT_TRUE(shown.sourceWasGrouped());
    // Its briefing has no translation yet: the library's own driver makes one.
    ASSERT_TRUE(test::processEventsUntil([&] {
        return shown.insight().translatedText() == QStringLiteral("- BUDGET REVIEW\n- LAUNCH PLAN");
    }));
    EXPECT_FALSE(shown.insight().isRefined());

    // A briefing refine in the library writes under "auto", and the live state
    // adopts what is stored.
    shown.startBriefingRefine(&coordinator);
    ASSERT_TRUE(test::processEventsUntil([&] { return !shown.isRefining(); }));
    pending = *library.session(id);
    const QString briefing = QStringLiteral("- ~budget review\n- ~launch plan");
    EXPECT_EQ(pending.translatedBriefings.at(QStringLiteral("auto")), briefing);
    EXPECT_TRUE(pending.translatedBriefingsRefined.at(QStringLiteral("auto")));
    EXPECT_EQ(live.insight().translatedText(), briefing);
    EXPECT_TRUE(live.insight().isRefined());
    EXPECT_EQ(live.insight().target(), lang("fr"));
    EXPECT_EQ(live.transcript().translatedText(), refined);
    EXPECT_FALSE(coordinator.busy());
    EXPECT_EQ(coordinator.refinesInFlight(), 0);
    EXPECT_LE(system.backend->maxActiveCount(), 2);
}
