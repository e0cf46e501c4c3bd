/*
 * Checks how TranscriptBriefer cuts a transcript into pieces and merges the answers drawn from
 * them. Text is split into sentences, which are packed into chunks under a character limit and, if
 * given, a token budget; these tests work on strings alone. The merging tests run reduceOnce(),
 * combine() and combineStream() over a fake engine and compare the prompts it received with those
 * of combinePrompt(). Lengths count characters as a reader sees them, not code units, and the
 * expected chunk sizes rest on that.
 */
#include "AwaitTask.h"
#include "FakeInferenceEngine.h"
#include "KRCore/Futures.h"
#include "KRCore/TextServices.h"
#include "KRInference/TranscriptBriefer.h"

#include <gtest/gtest.h>

using namespace kr;
using kr::test::FakeInferenceEngine;

namespace {
// Counts graphemes, the unit of the chunk limit. QString::size() would count UTF-16 units and give
// 4 for a single flag.
qsizetype chars(const QString& s) {
    return kr::text::graphemeCount(s);
}

// A sentence of exactly n characters.
QString sentenceOf(qsizetype n, QChar fill = u'a') {
    // The full stop takes one of the n characters, so n must be at least 1.
    return QString(n - 1, fill) + u'.';
}
} // namespace

TEST(Sentences, Table) {
    // A full stop, exclamation mark, question mark or line feed ends a sentence, with no regard
    // for abbreviations or decimals: "3.5" is split after "3.". Sentences come back trimmed, but
    // text that is empty or blank comes back unchanged as the only entry, so the list is never
    // empty.
    const struct {
        QString text;
        QStringList expected;
    } cases[] = {
        {QStringLiteral("  no terminator here  "), {QStringLiteral("no terminator here")}},
        {QString(), {QString()}},
        {QStringLiteral("  \n "), {QStringLiteral("  \n ")}},
        {QStringLiteral("Ask Dr. Smith"), {QStringLiteral("Ask Dr."), QStringLiteral("Smith")}},
        {QStringLiteral("It is 3.5 now"), {QStringLiteral("It is 3."), QStringLiteral("5 now")}},
        {QStringLiteral("Yes! No? Maybe.\nLine"),
         {QStringLiteral("Yes!"), QStringLiteral("No?"), QStringLiteral("Maybe."),
          QStringLiteral("Line")}},
        // A CR LF pair is one character and ends no sentence.
        {QStringLiteral("one\r\ntwo"), {QStringLiteral("one\r\ntwo")}},
        // Ideographic and full-width marks end no sentence.
        {QString::fromUtf16(u"\u4F60\u597D\u3002\u518D\u89C1\uFF01"),
         {QString::fromUtf16(u"\u4F60\u597D\u3002\u518D\u89C1\uFF01")}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TranscriptBriefer::sentences(c.text), c.expected) << c.text.toStdString();
}

TEST(Chunk, TextWithinTheLimitStaysWhole) {
    // Exactly 40,000 characters, which shows that the limit itself is still allowed.
    const QString exact = QString(39999, u'x') + u'.';
    EXPECT_EQ(TranscriptBriefer::chunk(exact, 40000), QStringList{exact});
    EXPECT_EQ(TranscriptBriefer::chunk(QString(), 40000), QStringList{QString()});
    // Text that fits is returned before it is split into sentences, so its outer and double spaces
    // survive.
    const QString untrimmed = QStringLiteral("  a.  b.  ");
    EXPECT_EQ(TranscriptBriefer::chunk(untrimmed, 40000), QStringList{untrimmed});
}

TEST(Chunk, ShortSentencesPackWithinTheLimit) {
    // One copy has 21 characters and 40001 / 21 + 1 is 1905, so the text has 40,005: just enough
    // to need a second chunk.
    const QString text = QStringLiteral("Short sentence here.\n").repeated(40001 / 21 + 1);
    const QStringList chunks = TranscriptBriefer::chunk(text, 40000);
    ASSERT_GT(chunks.size(), 1);
    QStringList all;
    for (const QString& c : chunks) {
        EXPECT_LE(chars(c), 40000);
        // Sentences are trimmed and joined by a single space, so the line breaks between them
        // disappear.
        EXPECT_FALSE(c.contains(u'\n'));
        all << c;
    }
    // Joining the chunks again must give the full list of sentences, which catches a sentence lost
    // or doubled at a chunk border.
    EXPECT_EQ(all.join(u' '), TranscriptBriefer::sentences(text).join(u' '));
}

TEST(Chunk, PackingBoundaries) {
    // The space between sentences counts: 4 + 1 + 5 = 10 fits, 5 + 1 + 5 = 11 does not. A sentence
    // of 25 is cut to 10, 10 and 5, and the rest takes the next sentence for 5 + 1 + 3 = 9. In the
    // last case the short sentence closes its chunk first, because an over-long sentence is not
    // used to fill up an earlier one.
    const struct {
        QStringList sentences;
        qsizetype maxChars;
        QList<qsizetype> chunkLengths;
    } cases[] = {
        // Two sentences whose lengths plus one equal the limit share a chunk...
        {{sentenceOf(4), sentenceOf(5)}, 10, {10}},
        // ...one more character and they do not.
        {{sentenceOf(5), sentenceOf(5)}, 10, {5, 5}},
        // A sentence of exactly the limit is not cut.
        {{sentenceOf(10), sentenceOf(3)}, 10, {10, 3}},
        // An over-long sentence is cut; its rest may take the next sentence.
        {{sentenceOf(25), sentenceOf(3)}, 10, {10, 10, 9}},
        {{sentenceOf(3), sentenceOf(20)}, 10, {3, 10, 10}},
    };
    for (const auto& c : cases) {
        const QStringList chunks = TranscriptBriefer::chunk(c.sentences.join(u' '), c.maxChars);
        QList<qsizetype> lengths;
        for (const QString& ch : chunks)
            lengths << chars(ch);
        EXPECT_EQ(lengths, c.chunkLengths) << c.sentences.join(u' ').toStdString();
    }
}

TEST(Chunk, LongSentenceIsCutIntoFullPieces) {
    const QString sentence = QString(99999, u'w') + u'.';
    const QString next = QStringLiteral("Next one.");
    // The sentence has 100,000 characters: two full pieces and a rest of 20,000, which ends in the
    // full stop and has room for the next sentence.
    const QStringList chunks = TranscriptBriefer::chunk(sentence + u' ' + next, 40000);
    ASSERT_EQ(chunks.size(), 3);
    EXPECT_EQ(chunks[0], QString(40000, u'w'));
    EXPECT_EQ(chunks[1], QString(40000, u'w'));
    EXPECT_EQ(chunks[2], QString(19999, u'w') + QStringLiteral(". ") + next);
}

TEST(Chunk, OffThreadChunksAsOnTheCallersThreadAndInOrder) {
    // Two splits in flight at once: each future holds its own text's chunks.
    const QString first = QString(99999, u'w') + QStringLiteral(". Next one.");
    const QString second = QStringLiteral("Short sentence here.\n").repeated(3000);
    QFuture<QStringList> a = TranscriptBriefer::chunkOffThread(first, 40000);
    QFuture<QStringList> b = TranscriptBriefer::chunkOffThread(second, 40000);
    // The first text gives three chunks and the second two, so swapped results could not pass.
    EXPECT_EQ(kr::waitForResult(std::move(a)), TranscriptBriefer::chunk(first, 40000));
    EXPECT_EQ(kr::waitForResult(std::move(b)), TranscriptBriefer::chunk(second, 40000));
}

TEST(Chunk, IdeographicTextWithoutSentenceEndsIsCutByCharacters) {
    const QString text =
        QString(25, QChar(0x4E2D)) + QString::fromUtf16(u"\u3002") + QString(4, QChar(0x6587));
    // The text has 25 + 1 + 4 = 30 characters and counts as one sentence, hence three full pieces.
    // If the ideographic full stop ended a sentence, the rest of 6 and the last 4 would need 11
    // with a space, and there would be four chunks.
    const QStringList chunks = TranscriptBriefer::chunk(text, 10);
    ASSERT_EQ(chunks.size(), 3);
    EXPECT_EQ(chars(chunks[0]), 10);
    EXPECT_EQ(chars(chunks[1]), 10);
    EXPECT_EQ(chars(chunks[2]), 10);
}

TEST(Chunk, CutsNeverSplitACharacter) {
    // Flags are two code points each; a cut by code units would break them.
    const QString flag = QString::fromUtf16(u"\U0001F1E9\U0001F1EA");
    // The text is 100 UTF-16 units but 25 characters, so a limit of 10 gives 10, 10 and 5 whole
    // flags.
    const QStringList chunks = TranscriptBriefer::chunk(flag.repeated(25), 10);
    ASSERT_EQ(chunks.size(), 3);
    EXPECT_EQ(chunks[0], flag.repeated(10));
    EXPECT_EQ(chunks[2], flag.repeated(5));
}

TEST(Chunk, ChunksThatExceedTheModelBudgetAreSplitFurther) {
    // CJK text is about one token per character, so a character-sized chunk
    // can be far too long for the model.
    const QString sentence = QString(30, QChar(0x4F1A)) + u'.';
    const QString text = (sentence + u' ').repeated(20);
    // Each sentence takes about 30 tokens, so at most three fit a budget of 100, while the limit
    // of 400 characters alone would let twelve share a chunk.
    const TokenBudget budget{TranscriptBriefer::estimatedTokenCount, 100};
    const QStringList chunks = TranscriptBriefer::chunk(text, 400, budget);
    ASSERT_GT(chunks.size(), TranscriptBriefer::chunk(text, 400).size());
    QStringList joined;
    for (const QString& c : chunks) {
        EXPECT_LE(budget.countTokens(c), 100) << c.size();
        joined << c;
    }
    // The extra splits fall between sentences: a cut inside one would put a space there and break
    // the equality.
    EXPECT_EQ(joined.join(u' '), text.trimmed());

    // Latin text of the same length fits and is left as it was.
    const QString latin = (QString(30, u'a') + QStringLiteral(". ")).repeated(8);
    // At 256 characters, or about 86 tokens at three characters each, this text is within both
    // limits, so the budget changes nothing.
    EXPECT_EQ(TranscriptBriefer::chunk(latin, 400, budget), TranscriptBriefer::chunk(latin, 400));
}

TEST(Chunk, BudgetLeavesRoomForTheRequestAndTheReply) {
    const auto count = TranscriptBriefer::estimatedTokenCount;
    // Taking the reply out of the window leaves 31,744 tokens. The chunk gets less than that,
    // because the prompts around it need room too, but still more than 30,000.
    const TokenBudget b = TranscriptBriefer::chunkBudget(count, 32768, 1024);
    EXPECT_LT(b.maxTokens, 32768 - 1024);
    // The summary request is the longest wrapper: its instruction alone is
    // hundreds of characters.
    EXPECT_LT(b.maxTokens,
              32768 - 1024 - count(BriefingSection(BriefingSection::summary).instruction()));
    EXPECT_GT(b.maxTokens, 30000);
    // Here the reply alone is larger than the window. The budget stops at 1 and does not turn zero
    // or negative.
    EXPECT_EQ(TranscriptBriefer::chunkBudget(count, 100, 1024).maxTokens, 1);
}

TEST(JoinedLength, Table) {
    EXPECT_EQ(TranscriptBriefer::joinedLength({}), 0);
    // The parts have 2 and 3 characters, and the blank line between them adds 2.
    EXPECT_EQ(TranscriptBriefer::joinedLength({QStringLiteral("ab"), QStringLiteral("cde")}), 7);
    EXPECT_EQ(TranscriptBriefer::joinedLength({QString::fromUtf16(u"\U0001F600")}), 1);
}

TEST(CombinePrompt, NumbersThePartsAfterTheInstructionAndDirective) {
    // The automatic language has no name to put in the prompt, so the directive asks for the
    // language of the transcript. Only the end is compared, which leaves the rest of the
    // instruction free to change.
    const QString prompt = TranscriptBriefer::combinePrompt(
        BriefingSection::keyPoints, {QStringLiteral("A"), QStringLiteral("B")},
        TranslationLanguage::automatic());
    EXPECT_TRUE(prompt.endsWith(QStringLiteral(
        "None. Write your answer in the same language as the transcript.\n\nSection 1:\nA\n\n"
        "Section 2:\nB")));
}

namespace {
// One pass over parts of the given lengths. The number of results is the merged groups plus the
// parts that were left alone.
struct ReduceCase {
    QList<qsizetype> partLengths;
    qsizetype maxChars;
    QList<QList<int>> mergedGroups; // indexes of the parts sent together
    int results;
};
} // namespace

TEST(ReduceOnce, GroupsPartsInOrderWithinTheLimit) {
    // Grouping adds the bare lengths, without separators: 4 + 6 = 10 is a group at a limit of 10.
    // A part with no partner costs no request, so 6, 6, 6 sends nothing. In the last case 3 + 3 +
    // 3 = 9 is merged, while 11 is over the limit by itself and 2 cannot join it, which leaves
    // three results from one request.
    const ReduceCase cases[] = {
        {{4, 4, 4}, 10, {{0, 1}}, 2},
        {{4, 6}, 10, {{0, 1}}, 1},
        {{}, 10, {}, 0},
        {{6, 6, 6}, 10, {}, 3},
        {{3, 3, 3, 11, 2}, 10, {{0, 1, 2}}, 3},
    };
    for (const auto& c : cases) {
        auto engine = std::make_shared<FakeInferenceEngine>();
        // The reply repeats its line so that the cleaning of merged text can be seen.
        engine->setResponder([](const FakeInferenceEngine::Request&) {
            return FakeInferenceEngine::Reply::text(QStringLiteral("- merged\n- merged"));
        });
        TranscriptBriefer briefer(engine, TranslationLanguage(QStringLiteral("fr")));
        QStringList parts;
        // Each part is filled with its own letter, so a prompt built from the wrong parts cannot
        // match.
        for (qsizetype i = 0; i < c.partLengths.size(); ++i)
            parts << QString(c.partLengths[i], QChar(static_cast<char16_t>(u'a' + i)));
        const QStringList out =
            kr::test::awaitTask(briefer.reduceOnce(parts, BriefingSection::decisions, c.maxChars));
        ASSERT_EQ(out.size(), c.results);
        const auto requests = engine->requests();
        // Must stop the test on a mismatch, since the loop below uses the request's index to look
        // up its group.
        ASSERT_EQ(requests.size(), static_cast<size_t>(c.mergedGroups.size()));
        for (size_t r = 0; r < requests.size(); ++r) {
            QStringList group;
            for (int i : c.mergedGroups[r])
                group << parts[i];
            EXPECT_EQ(requests[r].system,
                      BriefingSection(BriefingSection::decisions).systemPrompt());
            EXPECT_EQ(requests[r].user,
                      TranscriptBriefer::combinePrompt(BriefingSection::decisions, group,
                                                       TranslationLanguage(QStringLiteral("fr"))));
        }
        // Merged groups come back cleaned; single parts pass through unchanged.
        for (const QString& o : out)
            EXPECT_TRUE(o == QStringLiteral("- merged") || parts.contains(o)) << o.toStdString();
    }
}

TEST(ReduceOnce, AnEngineErrorEndsThePass) {
    auto engine = std::make_shared<FakeInferenceEngine>();
    engine->script(
        FakeInferenceEngine::Reply::failing(std::make_exception_ptr(std::runtime_error("busy"))));
    TranscriptBriefer briefer(engine, TranslationLanguage::automatic());
    // The two parts total 2 characters and form a group, so a request is sent and fails. The error
    // reaches the caller; the unmerged parts are not returned in its place.
    EXPECT_THROW(kr::test::awaitTask(briefer.reduceOnce({QStringLiteral("a"), QStringLiteral("b")},
                                                        BriefingSection::risks, 10)),
                 std::runtime_error);
}

TEST(Combine, MergesWithTheSectionsOwnSystemPrompt) {
    auto engine = std::make_shared<FakeInferenceEngine>();
    engine->script(QStringLiteral("\n\nOne paragraph.\n\n"));
    engine->script(QStringLiteral("streamed"));
    TranscriptBriefer briefer(engine, TranslationLanguage::automatic());
    const QStringList parts{QStringLiteral("x"), QStringLiteral("y")};
    EXPECT_EQ(kr::test::awaitTask(briefer.combine(parts, BriefingSection::summary)),
              QStringLiteral("One paragraph."));
    // The stream is gathered into one string. It sends the same prompts as combine(), which the
    // loop below checks for both requests.
    EXPECT_EQ(kr::test::awaitTask(collect(briefer.combineStream(parts, BriefingSection::summary))),
              QStringLiteral("streamed"));
    for (const auto& r : engine->requests()) {
        EXPECT_EQ(r.system, BriefingSection(BriefingSection::summary).systemPrompt());
        EXPECT_EQ(r.user, TranscriptBriefer::combinePrompt(BriefingSection::summary, parts,
                                                           TranslationLanguage::automatic()));
    }
}

TEST(CollapsingRepeatedLines, Table) {
    // Lines are compared without one leading bullet, outer spaces or case, and the first of equal
    // lines stays as written. Runs of blank lines shrink to one, and blank lines at either end go.
    const struct {
        QString text;
        QString expected;
    } cases[] = {
        {QStringLiteral("- Send the report\n- send the report\n* Send the report "),
         QStringLiteral("- Send the report")},
        // A last bullet that repeats the start of an earlier one was cut off.
        {QStringLiteral("- Book the venue for Friday\n- Call Dana\n- Book the venue"),
         QStringLiteral("- Book the venue for Friday\n- Call Dana")},
        // Sharing a word is not a cut-off.
        {QStringLiteral("- Book the venue\n- Call Dana\n- Venue"),
         QStringLiteral("- Book the venue\n- Call Dana\n- Venue")},
        {QStringLiteral("First paragraph.\n\n\n\nSecond paragraph."),
         QStringLiteral("First paragraph.\n\nSecond paragraph.")},
        {QStringLiteral("\n\n  \nText\n\n"), QStringLiteral("Text")},
        {QStringLiteral("None"), QStringLiteral("None")},
        // Only one marker is removed for comparison, and lines keep their text.
        {QStringLiteral("- - twice\n- twice"), QStringLiteral("- - twice\n- twice")},
        {QStringLiteral("\u2022 Dot\n+ dot\n\tDOT"), QStringLiteral("\u2022 Dot")},
        // Canonically equivalent lines are repeats.
        {QString::fromUtf16(u"- Caf\u00E9\n- Cafe\u0301"), QString::fromUtf16(u"- Caf\u00E9")},
        // Only the last non-empty line is tested, and only once.
        {QStringLiteral("- Alpha beta\n- Alpha\n- Alph"), QStringLiteral("- Alpha beta\n- Alpha")},
    };
    // In the last row "- Alph" is dropped as a cut-off start of "Alpha beta". That makes "- Alpha"
    // the last line, and it would match too, but the check is not repeated.
    for (const auto& c : cases)
        EXPECT_EQ(TranscriptBriefer::collapsingRepeatedLines(c.text), c.expected)
            << c.text.toStdString();
}
