/*
 * Checks how transcript text is cut into sentences and paragraphs, flowed onto single lines, and
 * laid out as a translation facing its original. Tables of literal cases pin the rules, and two
 * randomised tests then compare two ways to the same result: plain against clustered text, and
 * facingParagraphs against facing followed by paragraphs. Small helpers turn UTF-8 literals into
 * QStrings and ranges back into text. Two units of measure are in play: ranges count UTF-16 code
 * units, while paragraphEnds counts whole characters. The tests share only constant piece lists
 * and seed their own generators, so they can run in any order.
 */
#include "KRDocuments/TranscriptParagraphs.h"

#include <gtest/gtest.h>
#include <random>

using kr::TextRange;
using kr::TranscriptParagraphs;

namespace {

QString q(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// Ranges are offsets in UTF-16 code units, so `text` must be the very string they were computed
// from. An empty range yields an empty entry rather than being skipped, which lets the span test
// see empty paragraphs.
QStringList pieces(const QString& text, const std::vector<TextRange>& ranges) {
    QStringList out;
    for (const TextRange& r : ranges)
        out.append(text.mid(r.lower, r.length()));
    return out;
}

// A std::string compares by content with the `const char*` expectations and is printed as text
// when a check fails.
std::string show(const QString& s) {
    return s.toStdString();
}

// facingParagraphs takes only the number of paragraphs in the original, not its text. Empty pieces
// count too: "A\n\n" gives 2, while an empty text gives 0.
qsizetype spans(const QString& text) {
    return static_cast<qsizetype>(TranscriptParagraphs::paragraphSpans(text).size());
}

// Random transcript-like text built from the given pieces.
QString randomText(std::mt19937& rng, const QStringList& pieces, int length) {
    // Both bounds are inclusive, hence the minus one; the list must not be empty, or the range
    // would be invalid.
    std::uniform_int_distribution<qsizetype> pick(0, pieces.size() - 1);
    QString s;
    // `length` counts pieces, not characters, and 0 gives an empty text.
    for (int k = 0; k < length; ++k)
        s += pieces[pick(rng)];
    return s;
}

// Pieces whose every code unit is a character, and pieces that need grapheme
// segmentation.
const QStringList plainPieces = {"Word",   "word",   "3.5",    " ",      "  ",
                                 "\t",     "\n",     "\n\n",   "\n\n\n", ".",
                                 "!",      "?",      "...",    "\u3002", "\u4F60\u597D",
                                 "\u3000", "\u00E9", "\u0663", "\uFF01", "\u2026"};
// Neighbouring pieces can also form clusters once joined: a lone "\r" followed by a piece starting
// with "\n" becomes one CR LF. A mark after a space joins that space, but a mark after a line feed
// stays a character of its own.
const QStringList clusterPieces = {"e\u0301", "\r\n",     "\r",    "\U0001F44D\U0001F3FD",
                                   " \u0301", "\n\u0301", "\uAC00"};

} // namespace

// A sentence runs through its terminators and the white space behind them, and a candidate holding
// nothing but those is dropped. In "A. ... B." the middle "... " goes, so the ranges need not
// touch each other. Splitting is deliberately crude about abbreviations, since "U.S." is cut after
// each stop; the paragraph rules make up for that later.
TEST(TranscriptParagraphs, SplitsSentencesAtTerminatorsWithTheirTrailingRuns) {
    struct Case {
        const char* name;
        const char* text;
        QStringList sentences;
    } cases[] = {
        {"empty", "", {}},
        {"only whitespace", " \n\t ", {}},
        {"only terminators", "...", {}},
        {"no terminator", "just words here", {"just words here"}},
        {"decimal point and thousands",
         "It cost 3.5 dollars. Then we left! Did we? Yes.",
         {"It cost 3.5 dollars. ", "Then we left! ", "Did we? ", "Yes."}},
        {"closing quotation mark starts the next sentence",
         "“Stop.” He left.",
         {"“Stop.", "” He left."}},
        {"runs of terminators and a line break",
         "Wait... what?! Fine.\nNext line",
         {"Wait... ", "what?! ", "Fine.\n", "Next line"}},
        {"abbreviations split", "The U.S. team won.", {"The U.", "S. ", "team won."}},
        {"dropped candidate leaves a gap", "A. ... B.", {"A. ", "B."}},
        {"full-width terminators", "你好。你好！好吗？", {"你好。", "你好！", "好吗？"}},
        {"a point first in the text is a terminator", ".5 left", {"5 left"}},
        {"a point between numerals of any script", "٣.٥ and ½.½ ok.", {"٣.٥ and ½.½ ok."}},
        {"CR LF is not a terminator", "one\r\ntwo\r\nthree.", {"one\r\ntwo\r\nthree."}},
    };
    for (const Case& c : cases) {
        // Kept in a variable because the ranges returned for it are applied to the same string.
        const QString text = q(c.text);
        EXPECT_EQ(pieces(text, TranscriptParagraphs::sentences(text)), c.sentences) << c.name;
    }
}

// A run of white space shrinks to one space if it holds a plain space. A run of breaks alone also
// becomes a space, unless it touches a CJK character, where it vanishes; "a\n中" shows that one
// such neighbour is enough. White space at either end is removed.
TEST(TranscriptParagraphs, FlowsParagraphsOntoOneLine) {
    struct Case {
        const char* text;
        const char* flowed;
    } cases[] = {
        {"a\nb  c\t d", "a b c d"},
        {"你好。\n世界。", "你好。世界。"},
        {"中 文\n文", "中 文文"},
        {"a\n中", "a中"},
        {"  \n lead and trail \n ", "lead and trail"},
        {"a\u3000b", "a b"},           // ideographic space is a break, not a space
        {"中\u3000文", "中文"},        // ... and vanishes between CJK characters
        {"a \nb", "a b"},              // a plain space wins over a break
        {"line\r\nnext", "line next"}, // CR LF is one break
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(show(TranscriptParagraphs::flowed(q(c.text))), c.flowed) << c.text;
}

// Without a blank line, and with `grouped` false, sentences are counted off in fives. A blank line
// or `grouped` keeps the existing paragraphs instead and only flows them. Extension past five
// works on the crude sentences: "At 5 p.m. we met." is cut into "At 5 p.", "m. " and "we met. ",
// so after A to D the fifth ends inside "p.m." and the sixth after an abbreviation, and the
// paragraph closes only with the seventh.
TEST(TranscriptParagraphs, FormatsByTheTranscriptRule) {
    struct Case {
        const char* name;
        const char* text;
        bool grouped;
        const char* formatted;
    } cases[] = {
        {"empty is returned unchanged", "", false, ""},
        {"whitespace is returned unchanged", " \n ", false, " \n "},
        {"terminators only are returned unchanged", "...", false, "..."},
        {"no terminator: one flowed paragraph", "one\nlong  thought", false, "one long thought"},
        {"four sentences stay one line", "It cost 3.5 dollars. Then we left! Did we? Yes.", false,
         "It cost 3.5 dollars. Then we left! Did we? Yes."},
        {"seven sentences: five and two", "One. Two. Three. Four. Five. Six. Seven.", false,
         "One. Two. Three. Four. Five.\n\nSix. Seven."},
        {"the quotation mark opens the next paragraph", "A. B. C. D. “E.” F.", false,
         "A. B. C. D. “E.\n\n” F."},
        {"line break after a terminator flows", "Wait... what?! Fine.\nNext line", false,
         "Wait... what?! Fine. Next line"},
        {"a blank line makes carried paragraphs", "One\ntwo.\n\n\n\nThree. Four.", false,
         "One two.\n\nThree. Four."},
        {"grouped text without a blank line is one carried paragraph", "A. B. C. D. E. F.", true,
         "A. B. C. D. E. F."},
        {"CR LF lines hold no separator", "A.\r\n\r\nB. C. D. E. F.", false,
         "A. B. C. D. E.\n\nF."},
        // A paragraph never starts inside an address, a number or after an
        // abbreviation's full stop: it ends after the next sentence instead.
        {"an address on a one-line transcript", "One. Two. Three. Four. See http://x.y now. Six.",
         false, "One. Two. Three. Four. See http://x.y now.\n\nSix."},
        {"an address with a query", "A. B. C. D. Open x.y/?q=1 first. F.", false,
         "A. B. C. D. Open x.y/?q=1 first.\n\nF."},
        {"an address that ends a sentence", "A. B. C. D. Go to kestrel.example. Then more.", false,
         "A. B. C. D. Go to kestrel.example.\n\nThen more."},
        {"initials with full stops", "A. B. C. D. At 5 p.m. we met. F.", false,
         "A. B. C. D. At 5 p.m. we met.\n\nF."},
        {"a number", "A. B. C. D. It was 3.5 liters. F.", false,
         "A. B. C. D. It was 3.5 liters.\n\nF."},
        {"an abbreviation inside a word", "A. B. C. D. The U.S. team won. F.", false,
         "A. B. C. D. The U.S. team won.\n\nF."},
        {"an abbreviation before a name", "A. B. C. D. Ask Dr. Smith. F.", false,
         "A. B. C. D. Ask Dr. Smith.\n\nF."},
        {"abbreviations in any case, after an opening mark", "A. B. C. D. (e.g. this) MR. X. F.",
         false, "A. B. C. D. (e.g. this) MR. X.\n\nF."},
        {"a word that only ends like one", "A. B. C. D. The word is hidr. F.", false,
         "A. B. C. D. The word is hidr.\n\nF."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(show(TranscriptParagraphs::formattedTranscript(q(c.text), c.grouped)),
                  c.formatted)
            << c.name;
}

// Ends exclude the white space that follows, and only finished paragraphs are reported. A counted
// one is finished at its fifth sentence, or later if it had to be extended; a carried one needs a
// separator after it, so "Three." in the carried case is missing. In the emoji case the five
// sentences take 14 characters but 18 UTF-16 units. After an extension the count starts afresh:
// "x.y z." ends at 18, and F to J make the next five, ending at 33.
TEST(TranscriptParagraphs, EndsOfFinishedParagraphsCountCharacters) {
    struct Case {
        const char* name;
        const char* text;
        bool grouped;
        std::vector<qsizetype> ends;
    } cases[] = {
        {"empty", "", false, {}},
        {"fewer than five sentences", "One. Two.", false, {}},
        {"seven sentences", "One. Two. Three. Four. Five. Six. Seven.", false, {28}},
        {"exactly five", "A. B. C. D. E.", false, {14}},
        {"ten with trailing whitespace", "A. B. C. D. E. F. G. H. I. J.  ", false, {14, 29}},
        {"emoji and accents count once", "👍🏽. e\u0301. B. C. D. E.", false, {14}},
        {"carried", "One.\n\nTwo.\n\nThree.", false, {4, 10}},
        {"carried with spaces and an empty piece", "One.  \n\n\n\nTwo.", false, {4}},
        {"grouped without a blank line", "A. B. C. D. E. F.", true, {}},
        {"carried text ending in a separator", "One.\n\n", false, {4}},
        {"not inside an address", "A. B. C. D. x.y z. F. G. H. I. J.", false, {18, 33}},
        {"not after an abbreviation", "A. B. C. D. Dr. Smith. F.", false, {22}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TranscriptParagraphs::paragraphEnds(q(c.text), c.grouped), c.ends) << c.name;
    }
    // The carried variant never falls back to counting, so a text without a separator has no
    // finished paragraph.
    EXPECT_EQ(TranscriptParagraphs::carriedParagraphEnds(q("One.\n\nTwo.\n\nThree.")),
              (std::vector<qsizetype>{4, 10}));
    EXPECT_TRUE(TranscriptParagraphs::carriedParagraphEnds(q("One. Two.")).empty());
}

// A separator is exactly two line feeds, taken from the left: three leave the third at the head of
// the next span, and four leave an empty span between two separators. CR LF is one character, so
// its line feed cannot serve as half of a pair.
TEST(TranscriptParagraphs, SpansKeepEmptyPiecesAndSplitOnCharacterBoundaries) {
    struct Case {
        const char* text;
        QStringList spans;
    } cases[] = {
        {"", {}},
        {"A", {"A"}},
        {"A\n\n\nB", {"A", "\nB"}},
        {"A\n\n\n\nB", {"A", "", "B"}},
        {"A\n\n", {"A", ""}},
        {"A\r\n\nB", {"A\r\n\nB"}}, // CR LF then LF is no blank-line separator
        {"A\r\n\n\nB", {"A\r\n", "B"}},
    };
    for (const Case& c : cases) {
        const QString text = q(c.text);
        EXPECT_EQ(pieces(text, TranscriptParagraphs::paragraphSpans(text)), c.spans) << c.text;
    }
}

TEST(TranscriptParagraphs, CarriedAndCountedParagraphs) {
    // The spans here are "a\nb", "", two spaces and "c"; flowing empties the blank ones, and they
    // are dropped.
    EXPECT_EQ(TranscriptParagraphs::carriedParagraphs(q("a\nb\n\n\n\n  \n\nc")),
              (QStringList{"a b", "c"}));
    EXPECT_EQ(TranscriptParagraphs::carriedParagraphs(q("whole text")), QStringList{"whole text"});
    EXPECT_TRUE(TranscriptParagraphs::carriedParagraphs(q(" \n\n ")).isEmpty());
    EXPECT_EQ(TranscriptParagraphs::countedParagraphs(q("A. B. C. D. E. F.")),
              (QStringList{"A. B. C. D. E.", "F."}));
    EXPECT_TRUE(TranscriptParagraphs::countedParagraphs(q("...")).isEmpty());
}

TEST(TranscriptParagraphs, RegroupsAndFacesTranslations) {
    // Twelve sentences count off as 5, 5 and 2. With two original paragraphs the first group stays
    // and everything after it is merged into the second, giving 5 and 7.
    const QString twelve = q("S1. S2. S3. S4. S5. S6. S7. S8. S9. S10. S11. S12.");
    const QString twoParagraphs = q("Original one.\n\nOriginal two.");
    EXPECT_EQ(show(TranscriptParagraphs::regrouped(twelve, twoParagraphs)),
              "S1. S2. S3. S4. S5.\n\nS6. S7. S8. S9. S10. S11. S12.");
    // Fewer translated paragraphs than original ones are kept as they are.
    EXPECT_EQ(show(TranscriptParagraphs::regrouped(q("T1. T2."), twoParagraphs)), "T1. T2.");
    // Without original spans nothing is merged; without sentences the text stays.
    EXPECT_EQ(show(TranscriptParagraphs::regrouped(twelve, q(""))),
              "S1. S2. S3. S4. S5.\n\nS6. S7. S8. S9. S10.\n\nS11. S12.");
    EXPECT_EQ(show(TranscriptParagraphs::regrouped(q(" ... "), twoParagraphs)), " ... ");
    // CJK text is joined with a space inside the last paragraph as well.
    EXPECT_EQ(show(TranscriptParagraphs::regrouped(
                  q("一。二。三。四。五。六。七。八。九。十。十一。"), twoParagraphs)),
              "一。二。三。四。五。\n\n六。七。八。九。十。 十一。");

    // Three carried paragraphs against two originals trigger regrouping, which starts again from
    // the sentences. Three sentences do not fill a group of five, so a single paragraph remains
    // instead of two.
    EXPECT_EQ(show(TranscriptParagraphs::facing(twoParagraphs, q("Q1.\n\nQ2.\n\nQ3."))),
              "Q1. Q2. Q3.");
    // The empty piece between the separators is not counted, so two paragraphs face two and the
    // carried cut survives.
    EXPECT_EQ(show(TranscriptParagraphs::facing(twoParagraphs, q("Eins.\n\n\n\nZwei\nzwei."))),
              "Eins.\n\nZwei zwei.");
    EXPECT_EQ(show(TranscriptParagraphs::facing(twoParagraphs, q(""))), "");
}

// An aligned translation is cut at blank lines without looking for sentences, so "..." is still
// shown. Blank text becomes empty here, whereas formattedTranscript hands it back unchanged.
TEST(TranscriptParagraphs, DisplaysAlignedTranslations) {
    EXPECT_EQ(show(TranscriptParagraphs::displayedAligned(q("Eins\nA.\n\nZwei."))),
              "Eins A.\n\nZwei.");
    EXPECT_EQ(show(TranscriptParagraphs::displayedAligned(q("..."))), "...");
    EXPECT_EQ(show(TranscriptParagraphs::displayedAligned(q(" \n\n \t"))), "");
    EXPECT_EQ(show(TranscriptParagraphs::displayedAligned(q(""))), "");
}

TEST(TranscriptParagraphs, CharacterTests) {
    EXPECT_TRUE(TranscriptParagraphs::isTerminator(u"\u2026"));
    EXPECT_TRUE(TranscriptParagraphs::isTerminator(u"\n"));
    // The argument is one whole character, and CR LF differs from a bare line feed. The same holds
    // for a full stop carrying a combining mark.
    EXPECT_FALSE(TranscriptParagraphs::isTerminator(u"\r\n"));
    EXPECT_FALSE(TranscriptParagraphs::isTerminator(u".\u0301"));
    // The ideographic space counts as CJK here although flowed treats it as a break.
    EXPECT_TRUE(TranscriptParagraphs::isCJK(u"\u3000"));
    EXPECT_TRUE(TranscriptParagraphs::isCJK(u"ｶ"));
    EXPECT_FALSE(TranscriptParagraphs::isCJK(u"가")); // Hangul is not CJK here
    // An ideograph beyond the Basic Multilingual Plane, stored as a surrogate pair, is not
    // counted.
    EXPECT_FALSE(TranscriptParagraphs::isCJK(u"\U00020000"));
}

// Plain text is read unit by unit, anything else by its grapheme clusters. A
// trailing carriage return (white space, so it changes no result) sends the
// same text down the cluster road: both roads must agree.
TEST(TranscriptParagraphs, PlainTextReadsAsItsClustersWould) {
    // A fixed seed makes a failing round repeatable with the same standard library.
    std::mt19937 rng(29);
    for (int round = 0; round < 400; ++round) {
        const QString plain = randomText(rng, plainPieces, round % 60);
        // The carriage return has to come last: there it shifts no earlier offset and cannot merge
        // with a following line feed into CR LF.
        const QString clustered = plain + u'\r';
        for (const bool grouped : {false, true}) {
            const auto expected = TranscriptParagraphs::paragraphs(clustered, grouped);
            ASSERT_EQ(TranscriptParagraphs::paragraphs(plain, grouped), expected)
                << show(plain) << " grouped " << grouped;
            // With no paragraphs formattedTranscript returns its input unchanged, and the two
            // inputs differ by the carriage return.
            if (!expected.isEmpty()) {
                ASSERT_EQ(TranscriptParagraphs::formattedTranscript(plain, grouped),
                          TranscriptParagraphs::formattedTranscript(clustered, grouped))
                    << show(plain);
            }
            ASSERT_EQ(TranscriptParagraphs::paragraphEnds(plain, grouped),
                      TranscriptParagraphs::paragraphEnds(clustered, grouped))
                << show(plain);
        }
        ASSERT_EQ(TranscriptParagraphs::countedParagraphs(plain),
                  TranscriptParagraphs::countedParagraphs(clustered))
            << show(plain);
        ASSERT_EQ(TranscriptParagraphs::carriedParagraphs(plain),
                  TranscriptParagraphs::carriedParagraphs(clustered))
            << show(plain);
        ASSERT_EQ(show(TranscriptParagraphs::flowed(plain)),
                  show(TranscriptParagraphs::flowed(clustered)));
    }
}

// facingParagraphs skips cutting the laid-out translation again only where
// that cannot change the paragraphs.
TEST(TranscriptParagraphs, FacingParagraphsAreTheFacingTranslationCut) {
    struct Case {
        const char* name;
        const char* original;
        const char* translation;
    } cases[] = {
        {"carried paragraphs face one to one", "A.\n\nB.", "Eins.\n\nZwei."},
        {"more translated paragraphs are regrouped", "A.\n\nB.", "1.\n\n2.\n\n3."},
        {"a single laid-out paragraph is counted again", "A. B. C. D. E. F. G.",
         "1. 2. 3. 4. 5. 6. 7."},
        {"everything regrouped into one paragraph", "A.",
         "1. 2. 3. 4. 5.\n\n6. 7. 8. 9. 10.\n\n11."},
        {"an empty translation", "A.\n\nB.", ""},
        {"a blank translation as it stands", "A.\n\nB.", " \n\n "},
        {"terminators only", "A.", "..."},
        {"a space and a mark after a line break", "A.\n\nB.", "x \n\u0301y.\n\nz \u0301w."},
        {"CR LF and a blank line", "A.\n\nB.\n\nC.", "1.\r\n\r\n2. 3.\n\n4."},
    };
    // The expected side takes the long way, laying the translation out as text and cutting that
    // text again. Both values of `grouped` matter: seven sentences laid out as one paragraph are
    // counted into 5 and 2 when ungrouped, but stay together when grouped.
    for (const Case& c : cases)
        for (const bool grouped : {false, true}) {
            const QString original = q(c.original);
            const QString translation = q(c.translation);
            EXPECT_EQ(TranscriptParagraphs::facingParagraphs(spans(original), translation, grouped),
                      TranscriptParagraphs::paragraphs(
                          TranscriptParagraphs::facing(original, translation), grouped))
                << c.name << " grouped " << grouped;
        }

    std::mt19937 rng(30);
    QStringList mixed = plainPieces;
    mixed += clusterPieces;
    for (int round = 0; round < 400; ++round) {
        // Odd rounds mix in clusters and even rounds keep the translation plain, so both ways of
        // reading are covered. The local name hides the `pieces` helper inside this loop.
        const QStringList& pieces = round % 2 ? mixed : plainPieces;
        // The differing cycles of 30 and 50 pair short texts with long ones. Round 30 sets an
        // empty original, with no spans, against 30 pieces, and round 50 sets 20 pieces against an
        // empty translation.
        const QString original = randomText(rng, plainPieces, round % 30);
        const QString translation = randomText(rng, pieces, round % 50);
        for (const bool grouped : {false, true})
            ASSERT_EQ(TranscriptParagraphs::facingParagraphs(spans(original), translation, grouped),
                      TranscriptParagraphs::paragraphs(
                          TranscriptParagraphs::facing(original, translation), grouped))
                << show(original) << " | " << show(translation) << " grouped " << grouped;
    }
}
