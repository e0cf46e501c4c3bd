/*
 * Checks that transcript search finds whole characters despite differences in case, accents and
 * Chinese script variants, and that its results are ranges in the text as written. The first test
 * compares the matched words and the second their exact offsets. The last one covers the highlight
 * side, where a range must fit the text and the active index must name an existing range.
 */
#include "KRDocuments/SearchHighlights.h"
#include "KRDocuments/TranscriptSearch.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace kr;

namespace {

QString utf8(const char* text) {
    return QString::fromUtf8(text);
}

// Matches are cut from the searched text, so expectations carry its spelling, not that of the
// query.
QStringList found(const char* query, const char* text) {
    const QString t = utf8(text);
    QStringList out;
    for (const TextRange& r : TranscriptSearch::matches(utf8(query), t))
        out.append(t.mid(r.lower, r.length()));
    return out;
}


} // namespace

// Matching ignores word boundaries but never splits a character. "ß" folds to "ss", so "strasse"
// finds "Straße", yet "s" alone would cover half a character and finds nothing.
TEST(TranscriptSearch, MatchesIgnoringCaseDiacriticsAndScriptVariants) {
    struct Case {
        const char* name;
        const char* query;
        const char* text;
        QStringList matches;
    } cases[] = {
        {"case and accents",
         "resume",
         "Résumé, RESUME and resume.",
         {"Résumé", "RESUME", "resume"}},
        {"accented query finds plain text", "résumé", "resume", {"resume"}},
        {"precomposed query, decomposed text: the whole character",
         "café",
         "cafe\u0301 noir",
         {"cafe\u0301"}},
        {"trimmed query", " ship ", "Flagship shipping", {"ship", "ship"}},
        {"inner space belongs to the query", "a b", "ab a b", {"a b"}},
        {"no overlaps", "aa", "aaaa", {"aa", "aa"}},
        {"Traditional finds Simplified", "說話", "他说话的时候", {"说话"}},
        {"Simplified finds Traditional", "说话", "他說話的時候", {"說話"}},
        {"full case folding", "strasse", "Straße", {"Straße"}},
        {"only whole characters", "s", "ß", {}},
        {"no partial emoji", "👍", "a👍🏽b 👍", {"👍"}},
        {"Greek final sigma", "οδος", "ΟΔΟΣ", {"ΟΔΟΣ"}},
        {"Korean syllables", "한국", "대한국민", {"한국"}},
        {"whitespace query", " \n ", "anything", {}},
        {"empty text", "a", "", {}},
        {"width is not folded", "abc", "ＡＢＣ", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(found(c.query, c.text), c.matches) << c.name;
}

TEST(TranscriptSearch, RangesFallOnCharacterBoundariesOfTheSearchedText) {
    const QString text = utf8("x e\u0301 \u00e9 e");
    const auto ranges = TranscriptSearch::matches(utf8("É"), text);
    // Stops the test before the indexing below could run past the end.
    ASSERT_EQ(ranges.size(), 3u);
    EXPECT_EQ(ranges[0], (TextRange{2, 4})); // base letter and combining mark
    EXPECT_EQ(ranges[1], (TextRange{5, 6}));
    EXPECT_EQ(ranges[2], (TextRange{7, 8}));
}

TEST(SearchHighlights, RangesBeyondTheTextHaveNoUtf16Form) {
    const QString text = QStringLiteral("short");
    EXPECT_EQ(SearchHighlights::nsRange({1, 3}, text), (TextRange{1, 3}));
    // The upper bound is exclusive, so 5 still fits a text of five units.
    EXPECT_EQ(SearchHighlights::nsRange({2, 5}, text), (TextRange{2, 5}));
    EXPECT_FALSE(SearchHighlights::nsRange({4, 9}, text));
    SearchHighlights h{{{0, 1}, {2, 3}}, 7};
    EXPECT_FALSE(h.activeRange());
    // Indexes count from zero, so 1 selects the second range.
    h.activeIndex = 1;
    EXPECT_EQ(h.activeRange(), (TextRange{2, 3}));
}
