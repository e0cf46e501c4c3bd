// Feeding the translation model and choosing the text of the next pass.
#include "AwaitTask.h"
#include "KRCore/TextServices.h"
#include "KRTranslation/TranslationModel.h"
#include "KRTranslation/Translator.h"
#include "TranslationTestSupport.h"

#include <gtest/gtest.h>

using namespace kr;
using namespace kr::translation;
using kr::test::answerPending;
using kr::test::lang;
using kr::test::SignalCount;
using kr::test::upper;

namespace {

// An incremental model, with the source language detected and French as target. The model is a
// QObject and cannot be copied or moved, so it must be returned as an unnamed object built in
// place, not as a named local.
TranslationModel live() {
    return TranslationModel(TranslationLanguage::automatic(), lang("fr"), true);
}

} // namespace

TEST(TranslationModel, NewModelHasNothingPending) {
    TranslationModel m(TranslationLanguage::automatic(), lang("fr"), true);
    EXPECT_FALSE(m.pendingChunk());
    // Empty text counts as fully translated, so a new model asks for no work.
    EXPECT_TRUE(m.isFullyTranslated());
    // Until setLiveSource gives a count, no limit applies to the text that may be offered.
    EXPECT_EQ(m.committedPrefixLength(), TranslationModel::unlimited);
    EXPECT_EQ(m.revision(), 0);
    EXPECT_EQ(m.pass(), 0);
    EXPECT_FALSE(m.isTranslating());
    EXPECT_FALSE(m.error());
}

// Within the committed text the cut follows the last sentence end. With none, text waits until 60
// characters and is then cut after its last space, or goes whole if it has no space. A known
// paragraph end comes first: "Short" is offered up to 5 although it has no sentence end and 26
// characters are committed.
TEST(TranslationModel, IncrementalChunksFollowTheCuttingRule) {
    const struct {
        const char* name;
        QString text;
        // Counted in characters as a reader sees them, not in UTF-16 units: "Line one\r\nLine two"
        // has 18 units but 17 characters, because the carriage return and line feed make one.
        qsizetype committed;
        // Paragraph ends as character positions from the start of the text, in rising order.
        std::vector<qsizetype> ends;
        std::optional<QString> expected;
    } cases[] = {
        {"59 characters without a sentence end wait",
         QStringLiteral("word ").repeated(11) + "word",
         59,
         {},
         std::nullopt},
        {"60 characters are cut after the last space",
         QStringLiteral("word ").repeated(11) + "words",
         60,
         {},
         QStringLiteral("word ").repeated(11)},
        {"60 characters without a space go whole",
         QStringLiteral("a").repeated(60),
         60,
         {},
         QStringLiteral("a").repeated(60)},
        {"the cut follows the last of two sentence ends",
         QStringLiteral("One. Two. Three"),
         15,
         {},
         QStringLiteral("One. Two.")},
        {"leading white space stays with the chunk",
         QStringLiteral("  Hi. there"),
         11,
         {},
         QStringLiteral("  Hi.")},
        {"a paragraph's rest goes whole, without a sentence end",
         QStringLiteral("Short\n\nNext sentence. More"),
         26,
         {5},
         QStringLiteral("Short")},
        {"text past the committed count waits",
         QStringLiteral("Hello there. How are"),
         5,
         {},
         std::nullopt},
        {"the committed count limits the chunk",
         QStringLiteral("Hello there. How are"),
         13,
         {},
         QStringLiteral("Hello there.")},
        {"other sentence ends count",
         QStringLiteral("你好。世界"),
         5,
         {},
         QStringLiteral("你好。")},
        {"a carriage return and line feed is no sentence end",
         QStringLiteral("Line one\r\nLine two"),
         17,
         {},
         std::nullopt},
        {"a combining mark makes one character",
         QStringLiteral("Cafe\u0301. Next"),
         6,
         {},
         QStringLiteral("Cafe\u0301.")},
        {"only white space offers nothing", QStringLiteral("   \n  "), 6, {}, std::nullopt},
    };
    for (const auto& c : cases) {
        // A fresh model for each row, so no row starts from another's translated mark.
        TranslationModel m = live();
        m.setLiveSource(c.text, c.committed, c.ends);
        EXPECT_EQ(m.pendingChunk(), c.expected) << c.name;
    }
}

// The text has 27 characters: "First." ends at 6, its trailing spaces at 8, "Second one." at 21,
// and " Third" has no sentence end.
TEST(TranslationModel, ParagraphRestThatIsBlankFallsBackToTheLimit) {
    TranslationModel m = live();
    const QString text = QStringLiteral("First.  \n\nSecond one. Third");
    // The first paragraph ends after "First." (6); a chunk "First." leaves a
    // blank rest before the paragraph end at 8.
    m.setLiveSource(text, 27, {8});
    // The end at 8 takes the piece whole, with its trailing spaces, instead of cutting after the
    // full stop at 6.
    ASSERT_EQ(m.pendingChunk(), QStringLiteral("First.  "));
    // Nothing was answered yet, so the mark is still 0 and the new end at 6 makes "First." the
    // next chunk.
    m.setLiveSource(text, 27, {6});
    ASSERT_TRUE(answerPending(m, upper));
    EXPECT_EQ(m.translatedUpTo(), 6);
    m.setLiveSource(text, 27, {6, 8});
    // From 6 the next end is 8, whose piece is blank: cut from the mark to the limit.
    EXPECT_EQ(m.pendingChunk(), QStringLiteral("  \n\nSecond one."));
}

// Six committed characters cover "Done." and the space after it. Once "Done." is answered the
// committed remainder is blank, so nothing is offered and "And then" waits.
TEST(TranslationModel, TailBeyondTheCommittedCountIsOfferedOnlyAfterAFlush) {
    TranslationModel m = live();
    m.setLiveSource(QStringLiteral("Done. And then"), 6, {});
    ASSERT_TRUE(answerPending(m, upper));
    EXPECT_FALSE(m.pendingChunk());
    const int revision = m.revision();
    // Lifts both limits on the rest of the text: it is offered although it is not committed and
    // has no sentence end.
    m.flushIncrementalTail();
    // The raised revision is the sign to ask for a chunk again; the source text itself has not
    // changed.
    EXPECT_EQ(m.revision(), revision + 1);
    EXPECT_EQ(m.pendingChunk(), QStringLiteral(" And then"));
    ASSERT_TRUE(answerPending(m, upper));
    EXPECT_TRUE(m.isFullyTranslated());
    // Chunks of the same paragraph are trimmed and joined by one line feed, so the tail's leading
    // space is gone.
    EXPECT_EQ(m.translatedText(), QStringLiteral("DONE.\nAND THEN"));
}

// The count is held between 0 and the length of the text: 1000 becomes 10 for ten characters, and
// -5 becomes 0.
TEST(TranslationModel, LiveSourceClampsTheCommittedCount) {
    TranslationModel m = live();
    m.setLiveSource(QStringLiteral("0123456789"), 1000, {});
    EXPECT_EQ(m.committedPrefixLength(), 10);
    m.setLiveSource(QStringLiteral("0123456789"), -5, {});
    EXPECT_EQ(m.committedPrefixLength(), 0);
}

TEST(TranslationModel, UnchangedTextRaisesTheRevisionOnlyWhenAChunkAppears) {
    TranslationModel m = live();
    const QString text = QStringLiteral("Hello there. How are you");
    m.setLiveSource(text, 3, {});
    const int before = m.revision();
    m.setLiveSource(text, 5, {});
    EXPECT_EQ(m.revision(), before) << "still no chunk";
    // Thirteen characters take in "Hello there." and its sentence end, so a chunk appears. At 3
    // and 5 the text broke off within the first word, and raising the revision would have
    // announced work that was not there.
    m.setLiveSource(text, 13, {});
    EXPECT_EQ(m.revision(), before + 1);
}

// The first 12 characters are translated when "Hello" becomes "Hullo". The change lies before the
// mark, so the translation no longer fits its source: it is cleared and a new pass number makes
// running work stale.
TEST(TranslationModel, RevisedTranslatedBeginningResetsTheTranslation) {
    TranslationModel m = live();
    m.setLiveSource(QStringLiteral("Hello there. How"), 13, {});
    ASSERT_TRUE(answerPending(m, upper));
    ASSERT_FALSE(m.translatedText().isEmpty());
    const int pass = m.pass(), revision = m.revision();
    m.setLiveSource(QStringLiteral("Hullo there. How are"), 13, {});
    EXPECT_TRUE(m.translatedText().isEmpty());
    EXPECT_EQ(m.translatedUpTo(), 0);
    EXPECT_EQ(m.pass(), pass + 1);
    EXPECT_GT(m.revision(), revision);
}

// The forced pass covers text that is already translated. Text added behind it is taken in
// quietly, since a raised pass number would make the running answer stale.
TEST(TranslationModel, FeedingDuringARunningForcedPassDisturbsNothing) {
    TranslationModel m = live();
    m.setLiveSource(QStringLiteral("One. Two."), 9, {});
    ASSERT_TRUE(answerPending(m, upper));
    m.retranslateWholeInBackground();
    // Opens the forced pass; the numbers are read after this, so the checks see only what feeding
    // does.
    m.beginTranslating();
    const int pass = m.pass(), revision = m.revision();
    m.setLiveSource(QStringLiteral("One. Two. Three."), 16, {});
    EXPECT_EQ(m.pass(), pass);
    EXPECT_EQ(m.revision(), revision);
    // A revision of translated text still resets.
    m.setLiveSource(QStringLiteral("Won. Two. Three."), 16, {});
    EXPECT_EQ(m.pass(), pass + 1);
}

// Without incremental feeding there is no translated beginning to keep: changing just the last
// character discards the translation and offers the full text again.
TEST(TranslationModel, WholeTextModelStartsOverOnEveryChange) {
    TranslationModel m(lang("en"), lang("fr"), false);
    m.setSourceText(QStringLiteral("Hello."));
    ASSERT_TRUE(answerPending(m, upper));
    EXPECT_TRUE(m.isFullyTranslated());
    EXPECT_FALSE(m.pendingChunk());
    const int pass = m.pass();
    m.setSourceText(QStringLiteral("Hello!"));
    EXPECT_EQ(m.pass(), pass + 1);
    EXPECT_TRUE(m.translatedText().isEmpty());
    EXPECT_EQ(m.pendingChunk(), QStringLiteral("Hello!"));
}

TEST(TranslationModel, LanguageChangesResetOnlyWhenTheLanguageDiffers) {
    TranslationModel m(lang("en"), lang("fr"), false);
    SignalCount targetChanges(&m, &TranslationModel::targetChanged);
    // Setting the languages the model already has must leave a finished translation alone, so
    // there is neither a reset nor a signal.
    m.setTarget(lang("fr"));
    m.setSource(lang("en"));
    EXPECT_EQ(m.pass(), 0);
    EXPECT_EQ(targetChanges.count(), 0);
    m.setTarget(lang("de"));
    EXPECT_EQ(m.pass(), 1);
    EXPECT_EQ(targetChanges.count(), 1);

    TranslationModel other(lang("es"), lang("it"), false);
    const int revision = m.revision();
    // Both languages differ from the model's, yet the pass number goes from 1 to 2, not 3. Setting
    // source and target one after the other would reset twice.
    m.adopt(other);
    EXPECT_EQ(m.pass(), 2) << "both languages taken, one reset";
    EXPECT_EQ(m.revision(), revision + 1);
    EXPECT_EQ(m.source(), lang("es"));
    EXPECT_EQ(m.target(), lang("it"));
    // Adopting the same languages again changes nothing.
    m.adopt(other);
    EXPECT_EQ(m.pass(), 2);
}

TEST(TranslationModel, PrimeLoadsAStoredTranslation) {
    TranslationModel m(TranslationLanguage::automatic(), lang("ar"), false);
    // The model starts with Arabic as target, so the new target must be in place before the stored
    // text is written: only a Simplified Chinese target turns the Traditional characters into
    // Simplified ones.
    m.prime(lang("en"), lang("zh-Hans"), QStringLiteral("Talking."), QStringLiteral("說話。"),
            true);
    EXPECT_EQ(m.source(), lang("en"));
    EXPECT_EQ(m.translatedText(), QStringLiteral("说话。"));
    EXPECT_TRUE(m.isRefined());
    EXPECT_TRUE(m.isFullyTranslated());
    EXPECT_FALSE(m.pendingChunk());

    // With no stored translation the refined argument has no effect: nothing is marked as
    // translated, and the text is offered for a normal pass.
    m.prime(lang("en"), lang("fr"), QStringLiteral("Other."), QString(), true);
    EXPECT_FALSE(m.isRefined());
    EXPECT_EQ(m.translatedUpTo(), 0);
    EXPECT_EQ(m.pendingChunk(), QStringLiteral("Other."));
}

// The text has 23 characters, with "One." ending at 4, "Two." at 10 and the blank paragraph at 15.
// Both a forced pass and known ends are needed before it is offered in paragraphs.
TEST(TranslationModel, ParagraphsAreOfferedOnlyInAForcedPassWithKnownEnds) {
    TranslationModel m = live();
    const QString text = QStringLiteral("One.\n\nTwo.\n\n   \n\nThree.");
    m.setLiveSource(text, text.size(), {});
    EXPECT_FALSE(m.pendingParagraphs()) << "not forced";
    m.retranslateWholeInBackground();
    EXPECT_FALSE(m.pendingParagraphs()) << "no ends known";
    // Ends at 0 and past the chunk are ignored; the blank paragraph is dropped.
    m.setLiveSource(text, text.size(), {0, 4, 10, 15, 100});
    const auto paragraphs = m.pendingParagraphs();
    ASSERT_TRUE(paragraphs);
    // Each piece is trimmed of the line feeds around it. "Three." has no end in the list; the rest
    // after 15 forms the last paragraph by itself.
    EXPECT_EQ(*paragraphs, (QStringList{QStringLiteral("One."), QStringLiteral("Two."),
                                        QStringLiteral("Three.")}));
}

// Arabic is the first choice, for a Chinese system as well. An Arabic system skips it and gets
// Simplified Chinese.
TEST(TranslationModel, DefaultTargetIsTheFirstLanguageThatIsNotTheSystemOne) {
    const struct {
        QLocale locale;
        const char* expected;
    } cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), "ar"},
        {QLocale(QLocale::Chinese, QLocale::China), "ar"},
        {QLocale(QLocale::Arabic, QLocale::Egypt), "zh-Hans"},
    };
    for (const auto& c : cases) {
        // Made anew in each round, so the locale is in force just while defaultTarget() is asked.
        kr::test::DefaultLocale scoped(c.locale);
        EXPECT_EQ(TranslationModel::defaultTarget(), lang(c.expected))
            << c.locale.name().toStdString();
    }
}

TEST(TranslationModel, ChangedValuesNotifyAndUnchangedOnesDoNot) {
    TranslationModel m(lang("en"), lang("fr"), false);
    SignalCount sourceText(&m, &TranslationModel::sourceTextChanged);
    SignalCount translated(&m, &TranslationModel::translatedTextChanged);
    m.setSourceText(QStringLiteral("Hi."));
    // The second call passes equal text and must send no signal, which would make listeners redo
    // work for nothing.
    m.setSourceText(QStringLiteral("Hi."));
    EXPECT_EQ(sourceText.count(), 1);
    ASSERT_TRUE(answerPending(m, upper));
    EXPECT_EQ(translated.count(), 1);
}

TEST(TranslationModel, LongGrowingTextKeepsItsCharacterPositions) {
    // The live transcript is fed whole on every change; positions must stay
    // right as it grows, also across characters made of several code points.
    TranslationModel m = live();
    QString text;
    // The pieces mix a letter with a combining accent and a hand with a skin tone, each one
    // character made of several code points. "end." closes a sentence every five words, so chunks
    // keep coming as the text grows.
    const QStringList words{QStringLiteral("naïve"), QStringLiteral("cafe\u0301"),
                            QStringLiteral("👍🏽"), QStringLiteral("日本"),
                            QStringLiteral("end.")};
    for (int i = 0; i < 400; ++i) {
        text += (text.isEmpty() ? QString() : QStringLiteral(" ")) + words[i % words.size()];
        m.setLiveSource(text, text.size(), {});
        // Answers with the chunk itself until none is left. Most words add no chunk, as they wait
        // for the next "end.".
        while (answerPending(m, [](const QString& s) { return s; })) {
        }
    }
    // The mark is a count of characters; kept in UTF-16 units it could run past this limit.
    EXPECT_LE(m.translatedUpTo(), kr::text::graphemeCount(text));
    EXPECT_GT(m.translatedUpTo(), 0);
    m.flushIncrementalTail();
    while (answerPending(m, [](const QString& s) { return s; })) {
    }
    EXPECT_TRUE(m.isFullyTranslated());
    QString joined = m.translatedText();
    // Joining chunks trims spaces and adds line feeds, so both are taken out of the two sides.
    // What remains must be equal, which shows that no character was lost or doubled at a cut.
    joined.replace(u'\n', QString());
    QString expected = text.trimmed();
    expected.replace(u'\n', QString());
    EXPECT_EQ(joined.remove(u' '), expected.remove(u' '));
}

// Tags the text with the target's code. Empty text stays empty, so that a bare tag does not pass
// for a translation.
TEST(EchoTranslator, TagsTheTextWithItsTarget) {
    EchoTranslator echo;
    EXPECT_EQ(
        kr::test::awaitTask(echo.translate(QStringLiteral("Hello"), std::nullopt, lang("fr"))),
        QStringLiteral("[fr] Hello"));
    EXPECT_EQ(kr::test::awaitTask(echo.translate(QString(), lang("en"), lang("fr"))), QString());
}
