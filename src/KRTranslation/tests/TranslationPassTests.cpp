// How translations enter the model: system passes, re-translation, refines and
// adoption, and the pass token that keeps late answers out.
#include "GraphemeIndex.h"
#include "KRCore/TextServices.h"
#include "KRTranslation/TranslationModel.h"
#include "TranslationTestSupport.h"

#include <gtest/gtest.h>
#include <random>

using namespace kr;
using namespace kr::translation;
using kr::test::answerAll;
using kr::test::answerPending;
using kr::test::lang;
using kr::test::upper;

namespace {

// A live model fed with text whose paragraphs end at the given positions, all
// of it committed.
void feed(TranslationModel& m, const QString& text, std::vector<qsizetype> ends = {}) {
    // The size is in UTF-16 units and the count in characters. It can only be too large, never too
    // small, and the model limits it to the length of the text.
    m.setLiveSource(text, text.size(), std::move(ends));
}

} // namespace

TEST(TranslationPasses, StaleAnswerChangesNothingButEndsItsPass) {
    TranslationModel m(lang("en"), lang("fr"), false);
    m.setSourceText(QStringLiteral("Hello."));
    const QString chunk = *m.pendingChunk();
    // The token ties the answer to the model's state at this moment; changing the target then
    // moves the model on to another one.
    const int token = m.beginTranslating();
    m.setTarget(lang("de")); // a new pass token
    // Read after the target change, which may raise the revision itself, so the check below sees
    // the answer's effect alone.
    const int revision = m.revision();
    m.applyTranslation(chunk, QStringLiteral("Bonjour."), token);
    EXPECT_TRUE(m.translatedText().isEmpty());
    EXPECT_EQ(m.translatedUpTo(), 0);
    // A dropped answer brings no new chunk, so it must not announce one.
    EXPECT_EQ(m.revision(), revision);
    // The pass it belonged to is over: nothing is left "translating".
    EXPECT_FALSE(m.isTranslating());
}

TEST(TranslationPasses, AnswerWithoutATokenIsApplied) {
    TranslationModel m(lang("en"), lang("fr"), false);
    m.setSourceText(QStringLiteral("Hello."));
    // No token means no check for staleness, and no pass has to be open. This suits a caller that
    // already has the translation in hand.
    m.applyTranslation(QStringLiteral("Hello."), QStringLiteral("Bonjour."), std::nullopt);
    EXPECT_EQ(m.translatedText(), QStringLiteral("Bonjour."));
    EXPECT_TRUE(m.isFullyTranslated());
}

TEST(TranslationPasses, IncrementalAnswersJoinByParagraph) {
    TranslationModel m(TranslationLanguage::automatic(), lang("fr"), true);
    const QString text = QStringLiteral("One. Two.\n\nThree.");
    // "One." and " Two." are chunks of the first paragraph (ends at 9);
    // "\n\nThree." starts the second.
    m.setLiveSource(text, 4, {9});
    ASSERT_TRUE(answerPending(m, upper));
    EXPECT_EQ(m.translatedText(), QStringLiteral("ONE."));
    // Raising the committed count from 4 to 9 frees " Two.", which belongs to the paragraph ending
    // at 9.
    m.setLiveSource(text, 9, {9});
    ASSERT_TRUE(answerPending(m, upper));
    EXPECT_EQ(m.translatedText(), QStringLiteral("ONE.\nTWO."));
    m.setLiveSource(text, text.size(), {9});
    ASSERT_TRUE(answerPending(m, upper));
    // The joint depends on where the chunk starts: a line feed inside a paragraph, a blank line
    // once the paragraph end at 9 has been passed.
    EXPECT_EQ(m.translatedText(), QStringLiteral("ONE.\nTWO.\n\nTHREE."));
    // The blank lines of the translation fall where the source's paragraph ends are, so the two
    // can be paired.
    EXPECT_TRUE(m.isParagraphAligned());
    EXPECT_TRUE(m.isFullyTranslated());
}

TEST(TranslationPasses, ApplyingAsksForTheNextChunkExactlyWhenOneIsPending) {
    TranslationModel m(TranslationLanguage::automatic(), lang("fr"), true);
    feed(m, QStringLiteral("One. Two. Three"));
    // Everything up to "Two." goes at once, "Three" waits for its sentence end.
    int revision = m.revision();
    ASSERT_TRUE(answerPending(m, upper));
    // The mark is now at 9 and " Three" has no sentence end, so the answer must not raise the
    // revision.
    EXPECT_EQ(m.revision(), revision) << "nothing more to offer";
    m.setLiveSource(QStringLiteral("One. Two. Three. Four. Five"), 27, {});
    // Seventeen characters reach just past " Three.", which ends at 16, so that sentence alone is
    // offered.
    m.setLiveSource(QStringLiteral("One. Two. Three. Four. Five"), 17, {});
    const auto chunk = m.pendingChunk();
    ASSERT_TRUE(chunk);
    const int token = m.beginTranslating();
    // Committing all 27 characters during the pass brings in " Four.", which ends at 22 and has to
    // wait for the running answer.
    m.setLiveSource(QStringLiteral("One. Two. Three. Four. Five"), 27, {});
    // Taken after the feed, so the one step checked below comes from applying the answer.
    revision = m.revision();
    m.applyTranslation(*chunk, upper(*chunk), token);
    EXPECT_EQ(m.revision(), revision + 1) << "\" Four.\" waits behind the answer";
}

// A blank answer counts as no answer. Moving the mark past the chunk would leave "Hello there."
// untranslated without a trace.
TEST(TranslationPasses, EmptyAnswerForRealTextKeepsTheMark) {
    TranslationModel m(TranslationLanguage::automatic(), lang("fr"), true);
    feed(m, QStringLiteral("Hello there."));
    const QString chunk = *m.pendingChunk();
    const int token = m.beginTranslating();
    m.applyTranslation(chunk, QStringLiteral("  "), token);
    EXPECT_EQ(m.translatedUpTo(), 0);
    EXPECT_TRUE(m.translatedText().isEmpty());
    EXPECT_FALSE(m.isTranslating());
    // The same chunk is pending again, so a later pass can try once more.
    EXPECT_EQ(m.pendingChunk(), chunk) << "offered again";
}

TEST(TranslationPasses, ForcedPassFromTheStartReplacesEverything) {
    TranslationModel m(TranslationLanguage::automatic(), lang("fr"), true);
    const QString text = QStringLiteral("One.\n\nTwo.\n\nThree.");
    // "One." ends at 4 and "Two." at 10; "Three." runs to the end of the text and needs no
    // position.
    feed(m, text, {4, 10});
    answerAll(m, upper);
    ASSERT_EQ(m.translatedText(), QStringLiteral("ONE.\n\nTWO.\n\nTHREE."));
    m.retranslateWholeInBackground();
    EXPECT_EQ(m.translatedText(), QStringLiteral("ONE.\n\nTWO.\n\nTHREE.")) << "kept meanwhile";
    // The forced pass starts over from 0 and offers the text in one chunk, across the paragraph
    // ends that cut an ordinary pass.
    EXPECT_EQ(m.pendingChunk(), text);
    ASSERT_TRUE(answerPending(m, [](const QString&) { return QStringLiteral("ALL"); }));
    EXPECT_EQ(m.translatedText(), QStringLiteral("ALL"));
    // A single answer for three paragraphs does not say which part belongs to which, so the
    // alignment is lost.
    EXPECT_FALSE(m.isParagraphAligned());
    EXPECT_TRUE(m.isFullyTranslated());
}

TEST(TranslationPasses, RecentPassKeepsTheParagraphsBeforeTheLastWholePass) {
    TranslationModel m(TranslationLanguage::automatic(), lang("fr"), true);
    QString text = QStringLiteral("One.\n\nTwo.");
    feed(m, text, {4});
    // Forced before anything was translated, so this first pass can be answered by paragraph.
    m.retranslateWholeInBackground();
    // A whole pass split by paragraphs.
    const auto chunk = m.pendingChunk();
    const auto paragraphs = m.pendingParagraphs();
    ASSERT_TRUE(chunk && paragraphs);
    int token = m.beginTranslating();
    // One answer for each paragraph offered, in the same order; the model puts the blank lines
    // between them.
    m.applyParagraphTranslations(*chunk, {QStringLiteral("UN."), QStringLiteral("DEUX.")}, token);
    EXPECT_EQ(m.translatedText(), QStringLiteral("UN.\n\nDEUX."));
    EXPECT_TRUE(m.isParagraphAligned());

    // The text grows by a paragraph; the recent pass starts after "One.".
    text += QStringLiteral("\n\nThree.");
    feed(m, text, {4, 10});
    // The ordinary pass adds "THREE." behind the paragraphs of the whole pass, which stay as they
    // are.
    answerAll(m, upper);
    // Of the ends at 4 and 10 the pass starts from 4, so "Two." is translated again together with
    // the new paragraph, while "UN." stays outside it.
    m.retranslateRecentInBackground();
    EXPECT_EQ(m.pendingChunk(), QStringLiteral("\n\nTwo.\n\nThree."));
    token = m.beginTranslating();
    // The chunk is still pending after beginTranslating(), so it can be read again here. It must
    // be the text the pass was opened for.
    m.applyParagraphTranslations(*m.pendingChunk(), {QStringLiteral("ZWEI."), QString()}, token);
    // The first part is kept; the empty answer takes the earlier translation of
    // its paragraph.
    EXPECT_EQ(m.translatedText(), QStringLiteral("UN.\n\nZWEI.\n\nTHREE."));
}

TEST(TranslationPasses, RecentPassWithoutParagraphEndsTranslatesTheWhole) {
    TranslationModel m(TranslationLanguage::automatic(), lang("fr"), true);
    feed(m, QStringLiteral("One. Two."));
    answerAll(m, upper);
    // With no paragraph end to start from, the pass falls back to position 0 and offers both
    // sentences.
    m.retranslateRecentInBackground();
    EXPECT_EQ(m.pendingChunk(), QStringLiteral("One. Two."));
}

TEST(TranslationPasses, ParagraphAnswersFillTheirGaps) {
    const QString text = QStringLiteral("A.\n\nB.\n\nC.");
    for (bool aligned : {true, false}) {
        TranslationModel m(TranslationLanguage::automatic(), lang("fr"), true);
        // "A." ends at 2 and "B." at 6. Fed with these ends, the draft is built in three
        // paragraphs; fed without them it is one answer whose parts cannot be paired with the
        // source.
        feed(m, text, aligned ? std::vector<qsizetype>{2, 6} : std::vector<qsizetype>{});
        answerAll(m, upper);
        // Gives both cases the ends that paragraph answers need. This does not make the second
        // draft aligned after the fact.
        m.setLiveSource(text, text.size(), {2, 6});
        m.retranslateWholeInBackground();
        const QString chunk = *m.pendingChunk();
        const int token = m.beginTranslating();
        m.applyParagraphTranslations(chunk, {QStringLiteral("x"), QString(), QStringLiteral("z")},
                                     token);
        // An aligned draft fills the empty middle answer with its own "B."; otherwise an ellipsis
        // holds the place, so that "z" stays the third paragraph.
        EXPECT_EQ(m.translatedText(),
                  aligned ? QStringLiteral("x\n\nB.\n\nz") : QStringLiteral("x\n\n…\n\nz"))
            << aligned;
        // Either way there is now one paragraph of translation for each one of the source.
        EXPECT_TRUE(m.isParagraphAligned());
    }
}

TEST(TranslationPasses, AllEmptyParagraphAnswersChangeNothing) {
    TranslationModel m(TranslationLanguage::automatic(), lang("fr"), true);
    feed(m, QStringLiteral("A.\n\nB."), {2});
    answerAll(m, upper);
    m.retranslateWholeInBackground();
    const int revision = m.revision();
    const int token = m.beginTranslating();
    // With nothing usable in any answer the pass counts as failed. Filling both gaps from the
    // draft would end the forced pass without a new translation.
    m.applyParagraphTranslations(*m.pendingChunk(), {QString(), QString()}, token);
    EXPECT_EQ(m.translatedText(), QStringLiteral("A.\n\nB."));
    EXPECT_FALSE(m.isTranslating());
    // The revision stays put, so a driver that follows it is not sent straight back into the same
    // pass.
    EXPECT_EQ(m.revision(), revision);
    EXPECT_TRUE(m.pendingChunk()) << "the forced pass stays pending";
}

TEST(TranslationPasses, FailureShowsOnlyWhenNoTranslationIsShown) {
    TranslationModel m(lang("en"), lang("fr"), false);
    m.setSourceText(QStringLiteral("Hello."));
    int token = m.beginTranslating();
    // Nothing is translated yet, so the message is all there is to show.
    m.fail(QStringLiteral("broken"), token);
    EXPECT_EQ(m.error(), QStringLiteral("broken"));
    EXPECT_FALSE(m.isTranslating());
    // A failure leaves the chunk pending; the later answer is applied and clears the message.
    ASSERT_TRUE(answerPending(m, upper));
    EXPECT_FALSE(m.error());
    m.retranslateWholeInBackground();
    token = m.beginTranslating();
    // This time "HELLO." is on show and the failed pass ran in the background, so the message is
    // kept back and the text stays.
    m.fail(QStringLiteral("broken"), token);
    EXPECT_FALSE(m.error());
    EXPECT_EQ(m.translatedText(), QStringLiteral("HELLO."));
}

TEST(TranslationPasses, RetranslationNeedsTextAndWaitsForARunningPass) {
    TranslationModel m(lang("en"), lang("fr"), false);
    // With no source text there is nothing to start over, so the pass number stays at 0.
    m.retranslateWhole();
    EXPECT_EQ(m.pass(), 0);
    m.setSourceText(QStringLiteral("Hello."));
    const int pass = m.pass();
    m.beginTranslating();
    // A background pass does not interrupt one that is running: both requests are ignored, and the
    // running pass keeps its token.
    m.retranslateWholeInBackground();
    m.retranslateRecentInBackground();
    EXPECT_EQ(m.pass(), pass);
    m.retranslateWhole();
    EXPECT_EQ(m.pass(), pass + 1) << "clears and starts over even while a pass runs";
}

TEST(TranslationPasses, RefineProgressAndFinalText) {
    TranslationModel m(lang("en"), lang("fr"), false);
    m.setSourceText(QStringLiteral("Hello."));
    // A total of 0 gives no progress to report, though the model is refining.
    int token = m.beginRefining(0);
    EXPECT_TRUE(m.isRefining());
    EXPECT_FALSE(m.refineProgress());
    // Beginning again hands out the token that counts from here on; the stale cases below use the
    // number before it.
    token = m.beginRefining(10);
    // Progress is limited to the total, so 12 of 10 is stored as 10 and the fraction does not
    // exceed 1.
    m.reportRefineProgress(12, token);
    EXPECT_EQ(m.refineProgress(), (TranslationModel::RefineProgress{10, 10}));
    EXPECT_EQ(m.refineProgress()->fraction(), 1.0);
    m.reportRefineProgress(3, token - 1);
    EXPECT_EQ(m.refineProgress()->done, 10) << "stale progress is dropped";

    // A stale token is refused and the current refine goes on undisturbed.
    EXPECT_FALSE(m.setFinalTranslation(QStringLiteral("Bonjour."), token - 1, true));
    EXPECT_TRUE(m.isRefining());
    // Refused even with the right token. The refine stays open, which is why the next call can
    // still succeed with that token.
    EXPECT_FALSE(m.setFinalTranslation(QStringLiteral("  \n "), token, true))
        << "a blank refine never replaces the translation";
    // Accepting the text ends the refine, clears the progress and marks the whole source as
    // translated. The last argument states the alignment.
    EXPECT_TRUE(m.setFinalTranslation(QStringLiteral("Bonjour."), token, true));
    EXPECT_TRUE(m.isRefined());
    EXPECT_FALSE(m.isRefining());
    EXPECT_FALSE(m.refineProgress());
    EXPECT_TRUE(m.isParagraphAligned());
    EXPECT_TRUE(m.isFullyTranslated());
}

TEST(TranslationPasses, FailedRefineKeepsTheTranslationShown) {
    TranslationModel m(lang("en"), lang("fr"), false);
    m.setSourceText(QStringLiteral("Hello."));
    int token = m.beginRefining(1);
    // Without a translation to fall back on, the failure is shown.
    m.failRefining(QStringLiteral("no"), token);
    EXPECT_EQ(m.error(), QStringLiteral("no"));
    // The draft chunk survived the failed refine, and its answer clears the message.
    ASSERT_TRUE(answerPending(m, upper));
    token = m.beginRefining(1);
    // The same failure with "HELLO." on show leaves both the text and the empty error alone.
    m.failRefining(QStringLiteral("no"), token);
    EXPECT_FALSE(m.error());
    EXPECT_EQ(m.translatedText(), QStringLiteral("HELLO."));
    EXPECT_FALSE(m.isRefining());
}

// Adopting puts in a finished text from outside the running pass. The token must become stale at
// that moment, or the late "Bonjour." would overwrite it.
TEST(TranslationPasses, AdoptedTranslationMakesRunningWorkStale) {
    TranslationModel m(TranslationLanguage::automatic(), lang("fr"), true);
    feed(m, QStringLiteral("Hello there."));
    const QString chunk = *m.pendingChunk();
    const int token = m.beginTranslating();
    m.adoptTranslation(QStringLiteral("Salut."), true, false);
    EXPECT_TRUE(m.isRefined());
    EXPECT_TRUE(m.isFullyTranslated());
    m.applyTranslation(chunk, QStringLiteral("Bonjour."), token);
    EXPECT_EQ(m.translatedText(), QStringLiteral("Salut."));
    // Adopting empty text undoes the translation: the refined argument is ignored and the mark
    // goes back to 0, so the source can be translated again.
    m.adoptTranslation(QString(), true, false);
    EXPECT_FALSE(m.isRefined());
    EXPECT_EQ(m.translatedUpTo(), 0);
}

// A draft pass may open while a refine runs (the draft was not finished when
// the refine began); its answer, coming after the refine's text, must not
// replace it, on a live model or a whole-text one.
TEST(TranslationPasses, ADraftOpenedDuringARefineLeavesTheRefinedText) {
    // Three states in which a draft chunk is pending: the first pass of a live model, a forced
    // pass over text already translated, and a whole-text model.
    enum Kind { live, liveOverAgain, whole };
    for (const Kind kind : {live, liveOverAgain, whole}) {
        const bool incremental = kind != whole;
        TranslationModel m(lang("en"), lang("fr"), incremental);
        if (incremental)
            feed(m, QStringLiteral("Hello there."));
        else
            m.setSourceText(QStringLiteral("Hello there."));
        if (kind == liveOverAgain) {
            // Translated once, then over again in the background.
            answerAll(m, upper);
            m.retranslateWholeInBackground();
        }
        // The refine is opened before the draft pass, and opening it leaves the draft's chunk
        // pending.
        const int refine = m.beginRefining(1);
        ASSERT_TRUE(m.pendingChunk().has_value()) << kind;
        const QString chunk = *m.pendingChunk();
        const int draft = m.beginTranslating();
        // The refined text arrives while the draft pass is open and covers the whole source.
        ASSERT_TRUE(m.setFinalTranslation(QStringLiteral("Salut."), refine, true)) << kind;
        m.applyTranslation(chunk, QStringLiteral("Bonjour."), draft);
        EXPECT_EQ(m.translatedText(), QStringLiteral("Salut.")) << kind;
        EXPECT_TRUE(m.isRefined()) << kind;
        // The refused answer still has to close its own pass.
        EXPECT_FALSE(m.isTranslating()) << kind;
    }
}

// Each way of writing a translation needs the conversion: an ordinary answer, a refine, an adopted
// text and answers by paragraph. A new writer should be added here.
TEST(TranslationPasses, SimplifiedChineseTargetNormalizesEveryWriter) {
    const QString traditional = QStringLiteral("說話");
    const QString simplified = QStringLiteral("说话");
    TranslationModel m(lang("en"), lang("zh-Hans"), false);
    m.setSourceText(QStringLiteral("Talk."));
    ASSERT_TRUE(answerPending(m, [&](const QString&) { return traditional; }));
    EXPECT_EQ(m.translatedText(), simplified) << "pass";
    const int token = m.beginRefining(1);
    m.setFinalTranslation(traditional, token, false);
    EXPECT_EQ(m.translatedText(), simplified) << "refine";
    // The added mark makes this text differ from the one already shown, so the check cannot pass
    // on what the refine left.
    m.adoptTranslation(traditional + u'!', false, false);
    EXPECT_EQ(m.translatedText(), simplified + u'!') << "adopted";

    TranslationModel p(TranslationLanguage::automatic(), lang("zh-Hans"), true);
    p.setLiveSource(QStringLiteral("A.\n\nB."), 6, {2});
    // Answers by paragraph belong to a forced pass with known ends, hence the end at 2 and this
    // call.
    p.retranslateWholeInBackground();
    const int t = p.beginTranslating();
    p.applyParagraphTranslations(*p.pendingChunk(), {traditional, traditional}, t);
    EXPECT_EQ(p.translatedText(), simplified + QStringLiteral("\n\n") + simplified) << "paragraphs";
}

// Two passes opened from the same place (a driver that does not wait for the
// first) must not both land: the late duplicate is dropped.
TEST(TranslationPasses, DuplicateAnswerFromTheSamePlaceIsDropped) {
    TranslationModel m(TranslationLanguage::automatic(), lang("fr"), true);
    feed(m, QStringLiteral("Yes. Yes. "));
    const QString first = *m.pendingChunk();
    const int a = m.beginTranslating();
    // beginTranslating() does not take the chunk off, so this reads the same nine characters as
    // the first time.
    const QString second = *m.pendingChunk();
    const int b = m.beginTranslating();
    ASSERT_EQ(a, b) << "consecutive passes share a token";
    m.applyTranslation(first, QStringLiteral("OUI. OUI."), a);
    // The shared token cannot tell the two apart; the place has to. After the first answer the
    // mark is at 9 and just a space is left, so there is no "Yes. Yes." there to translate.
    m.applyTranslation(second, QStringLiteral("OUI. OUI."), b);
    EXPECT_EQ(m.translatedText(), QStringLiteral("OUI. OUI."));
    EXPECT_EQ(m.translatedUpTo(), 9);
}

TEST(TranslationPasses, AnswerForTextThatChangedUnderThePassIsDropped) {
    TranslationModel m(TranslationLanguage::automatic(), lang("fr"), true);
    m.setLiveSource(QStringLiteral("Good. Morning every"), 6, {});
    ASSERT_TRUE(answerPending(m, upper));
    // Six committed characters cover "Good." and a space; the flush offers the words behind them,
    // which may still change.
    m.flushIncrementalTail();
    const QString tail = *m.pendingChunk();
    ASSERT_EQ(tail, QStringLiteral(" Morning every"));
    const int token = m.beginTranslating();
    // The uncommitted words are revised while the pass runs.
    m.setLiveSource(QStringLiteral("Good. Evening all"), 6, {});
    const int revision = m.revision();
    // The revision of the tail left "GOOD." in place, so there was no reset to make the token
    // stale. The answer is dropped because its text is no longer what follows the mark.
    m.applyTranslation(tail, QStringLiteral("MORNING EVERY"), token);
    EXPECT_EQ(m.translatedText(), QStringLiteral("GOOD."));
    EXPECT_FALSE(m.isTranslating());
    EXPECT_EQ(m.revision(), revision + 1) << "the new tail is offered";
    // The second feed again commits just 6 characters, yet the new tail is offered: the flush
    // still holds.
    EXPECT_EQ(m.pendingChunk(), QStringLiteral(" Evening all"));
}

TEST(TranslationPasses, PrimingDuringARunningPassDropsItsAnswer) {
    TranslationModel m(TranslationLanguage::automatic(), lang("fr"), true);
    feed(m, QStringLiteral("Hello there."));
    const QString chunk = *m.pendingChunk();
    const int token = m.beginTranslating();
    // Languages and source text are the same as before, so the priming itself has to make the
    // token stale, not a change in them.
    m.prime(TranslationLanguage::automatic(), lang("fr"), QStringLiteral("Hello there."),
            QStringLiteral("Salut."), false);
    m.applyTranslation(chunk, QStringLiteral("Bonjour."), token);
    EXPECT_EQ(m.translatedText(), QStringLiteral("Salut."));
    EXPECT_FALSE(m.isTranslating());
}

// A reset while a pass runs must not leave the model "translating" for ever:
// the pass's late answer, failure or abandonment ends it.
TEST(TranslationPasses, ResetWhileAPassRunsEndsWithThatPass) {
    // The three endings are an answer, a failure and an abandonment, each on a fresh model.
    for (int ending = 0; ending < 3; ++ending) {
        TranslationModel m(TranslationLanguage::automatic(), lang("fr"), true);
        feed(m, QStringLiteral("Hello there."));
        const QString chunk = *m.pendingChunk();
        const int token = m.beginTranslating();
        m.resetForNewSource();
        // The reset does not end the running pass; the model stays translating until that pass
        // reports back.
        ASSERT_TRUE(m.isTranslating());
        if (ending == 0)
            m.applyTranslation(chunk, QStringLiteral("Bonjour."), token);
        else if (ending == 1)
            m.fail(QStringLiteral("late"), token);
        else
            m.abandonTranslating(token);
        EXPECT_FALSE(m.isTranslating()) << ending;
        // The late failure belongs to the text before the reset, so its message must not appear,
        // although no translation is shown.
        EXPECT_FALSE(m.error()) << ending;
        EXPECT_TRUE(m.translatedText().isEmpty()) << ending;
    }
}

TEST(GraphemeIndex, GrowingTextKeepsTheSameBoundariesAsAFreshCount) {
    // The seed is fixed and the generator's sequence is laid down by the C++ standard, so a
    // failing step can be repeated.
    std::mt19937 random(7);
    // Chosen to merge with their neighbours: an accent joins the letter before it, a carriage
    // return the line feed after it, two regional letters form a flag, and the skin tone and the
    // joiner extend an emoji. Appending a piece can thus move the last boundary already found.
    const QStringList pieces{
        QStringLiteral("a"),      QStringLiteral(" "),  QStringLiteral("\u0301"),
        QStringLiteral("\r"),     QStringLiteral("\n"), QStringLiteral("🇫"),
        QStringLiteral("🇷"),      QStringLiteral("👍"),  QStringLiteral("🏽"),
        QStringLiteral("\u200D"), QStringLiteral("漢")};
    GraphemeIndex index;
    QString text;
    for (int step = 0; step < 600; ++step) {
        const int action = static_cast<int>(random() % 10);
        // Eight steps in ten append and the others shorten the text; on empty text a shortening
        // step just updates with the same text again.
        if (action < 8) {
            text += pieces[static_cast<qsizetype>(random() % pieces.size())];
        } else if (!text.isEmpty()) {
            // Cuts one to four UTF-16 units, never more than there are. This can split a
            // character, or leave half a surrogate pair at the end.
            text.chop(static_cast<qsizetype>(random() % std::min<qsizetype>(text.size(), 4)) + 1);
        }
        // The same index is carried through all 600 steps, so an error in one update would show in
        // later ones.
        index.update(text);
        const auto expected = kr::text::graphemeBoundaries(text);
        // A text of n characters has n + 1 boundaries, counting its start and its end.
        ASSERT_EQ(index.count() + 1, static_cast<qsizetype>(expected.size())) << step;
        for (size_t i = 0; i < expected.size(); ++i)
            ASSERT_EQ(index.offset(static_cast<qsizetype>(i)), expected[i]) << step;
    }
}
