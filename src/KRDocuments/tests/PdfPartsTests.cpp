// The pieces of the PDF road that are pure rules: paper, pagination and the
// check a finished file must pass.
#include "KRDocuments/PaperSize.h"
#include "KRDocuments/PdfFileCheck.h"
#include "KRDocuments/PdfPagination.h"
#include "KRDocuments/PdfToUnicode.h"
#include "PDFToolTestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kr;

// The cases fix an order of precedence: a non-empty variable decides first, then the first word
// the file gives after comments and blank lines, then the territory. Names are matched without
// regard to case, so A4 and a4 give the same paper. An unknown name is no error and falls through
// to the region.
TEST(PaperSize, TheSystemsChoiceThenTheRegion) {
    const QSizeF a4(595, 842);
    const QSizeF letter(612, 792);
    struct Case {
        const char* name;
        std::optional<QString> variable;
        std::optional<QByteArray> file;
        QLocale::Territory territory;
        QSizeF expected;
    };
    const std::vector<Case> cases = {
        {"nothing configured in Germany", std::nullopt, std::nullopt, QLocale::Germany, a4},
        {"nothing configured in the United States", std::nullopt, std::nullopt,
         QLocale::UnitedStates, letter},
        {"nothing configured in Canada", std::nullopt, std::nullopt, QLocale::Canada, letter},
        {"the file names letter", std::nullopt, "letter\n", QLocale::France, letter},
        {"the file names a4", std::nullopt, "a4\n", QLocale::UnitedStates, a4},
        {"comments and blank lines first", std::nullopt, "# paper\n\n  A4  extra\n",
         QLocale::UnitedStates, a4},
        {"the variable wins over the file", QString("letter"), "a4\n", QLocale::Germany, letter},
        {"an empty variable is not set", QString(""), "letter\n", QLocale::Germany, letter},
        {"an unknown name falls back to the region", std::nullopt, "b17\n", QLocale::UnitedStates,
         letter},
        {"an empty file", std::nullopt, "", QLocale::Japan, a4},
        {"legal", std::nullopt, "legal\n", QLocale::Germany, QSizeF(612, 1008)},
        {"a3", QString("A3"), std::nullopt, QLocale::Germany, QSizeF(842, 1191)},
    };
    for (const Case& c : cases) {
        // All three inputs are passed in as arguments, so the result does not depend on the
        // settings of the machine that runs the test.
        const QSizeF size = PaperSize::choose(c.variable, c.file, c.territory);
        // Sizes are in points and A4 is not a whole number of them (about 595.28 by 841.89), so
        // one point of difference is allowed.
        EXPECT_NEAR(size.width(), c.expected.width(), 1) << c.name;
        EXPECT_NEAR(size.height(), c.expected.height(), 1) << c.name;
    }
}

namespace {

// The index of each page's first line; one empty page (start 0) when there are
// no lines.
std::vector<size_t> pageStarts(const std::vector<PdfPagination::Extent>& lines, qreal height) {
    // The first page is entered by hand because the pager reports only the breaks after it. If it
    // also answered true for the first line, 0 would stand here twice and the cases would fail.
    std::vector<size_t> starts = {0};
    PdfPagination::Pager pager(height);
    for (size_t i = 0; i < lines.size(); ++i) {
        // The pager carries the current page's top from call to call, so each line is offered once
        // and in order.
        if (pager.startsPage(lines[i])) {
            EXPECT_EQ(pager.pageTop(), lines[i].top) << "a page starts at its first line's top";
            starts.push_back(i);
        }
    }
    return starts;
}

} // namespace

TEST(PdfPagination, PagesBreakWhereTheNextLineWouldNotFit) {
    using E = PdfPagination::Extent;
    // An extent is a top and a bottom on one continuous column, not a top and a height: {20, 40}
    // is 20 high. The expected values are indexes into lines.
    struct Case {
        const char* name;
        std::vector<E> lines;
        qreal height;
        std::vector<size_t> expected;
    };
    const std::vector<Case> cases = {
        {"no lines: one empty page", {}, 100, {0}},
        {"all fit", {{0, 20}, {20, 40}, {40, 100}}, 100, {0}},
        {"the bottom may touch the limit", {{0, 50}, {50, 100}, {100, 101}}, 100, {0, 2}},
        {"every page starts at its first line's top",
         {{0, 40}, {40, 80}, {80, 120}, {120, 160}, {160, 200}},
         100,
         {0, 2, 4}},
        {"a line taller than the page stands alone",
         {{0, 20}, {20, 300}, {300, 320}},
         100,
         {0, 1, 2}},
        {"space before a paragraph counts", {{0, 20}, {60, 90}, {90, 110}}, 100, {0, 2}},
        {"a height that is no number keeps one page", {{0, 20}, {20, 40}}, std::nan(""), {0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pageStarts(c.lines, c.height), c.expected) << c.name;
}

TEST(PdfFileCheck, OnlyAWholeClassicFilePasses) {
    const QByteArray good = kr::test::qtPdf();
    // This must hold before the damaged copies mean anything: if the good file were refused, every
    // check for a refusal below would pass for nothing.
    ASSERT_TRUE(PdfFileCheck::isComplete(good, 2));
    EXPECT_FALSE(PdfFileCheck::isComplete(good, 3)) << "a page is missing";

    QTemporaryDir dir;
    const QString classic = dir.filePath("classic.pdf");
    const QString streams = dir.filePath("streams.pdf");
    ASSERT_TRUE(kr::test::writeFile(classic, good));
    // Generating object streams makes qpdf write the cross-reference as a stream instead of a
    // classic table. The result is a valid PDF, yet the check has to refuse it.
    ASSERT_EQ(kr::test::runTool("qpdf", {"--object-streams=generate", classic, streams}).exitCode,
              0);

    QByteArray movedXref = good;
    // The search runs from the end because the last startxref is the one that counts.
    const qsizetype at = movedXref.lastIndexOf("startxref\n");
    // The keyword and its line break are 10 bytes, so the digit lands in front of the offset: 5000
    // would become 15000.
    movedXref.insert(at + 10, "1");
    QByteArray damagedStream = good;
    const qsizetype compressed = damagedStream.indexOf("/FlateDecode");
    // indexOf gives -1 when nothing is compressed, and the edit below would then hit an arbitrary
    // place.
    ASSERT_GT(compressed, 0);
    // The data begins 7 bytes after the start of the keyword line. Eight bytes replace eight, so
    // lengths and offsets still agree and the damage shows only in the compressed data.
    damagedStream.replace(damagedStream.indexOf("stream\n", compressed) + 7, 8, "garbage!");
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    const std::vector<Case> cases = {
        {"cut short", good.left(good.size() * 2 / 3)},
        {"cut before the end marker", good.left(good.lastIndexOf("%%EOF"))},
        {"something after the end", good + "junk\n"},
        {"a wrong cross-reference offset", movedXref},
        {"a cross-reference stream", kr::test::readFile(streams)},
        {"a damaged content stream", damagedStream},
        {"empty", QByteArray()},
    };
    // No page count is passed here, so each refusal comes from the bytes alone.
    for (const Case& c : cases)
        EXPECT_FALSE(PdfFileCheck::isComplete(c.bytes)) << c.name;
    EXPECT_TRUE(PdfFileCheck::isComplete(good + "\r\n")) << "line ends after the marker";
}

// A character without an equivalent comes back unchanged. The ligature U+FB01 also stays, so this
// is narrower than a full compatibility normalization, which would split it into two letters.
TEST(PdfToUnicode, RadicalsReadAsTheIdeographsTheyStandFor) {
    const std::vector<std::pair<char32_t, char32_t>> cases = {
        {0x2F47, 0x65E5},  // KANGXI RADICAL SUN: 日
        {0x2F00, 0x4E00},  // KANGXI RADICAL ONE: 一
        {0x2ED1, 0x9577},  // CJK RADICAL LONG ONE: 長
        {0x2E87, 0x20628}, // beyond the Basic Multilingual Plane
        {0x2E80, 0x2E80},  // a radical without an equivalent ideograph
        {0x65E5, 0x65E5},  {0x0041, 0x0041}, {0xFB01, 0xFB01},
    };
    for (const auto& [c, expected] : cases)
        EXPECT_EQ(PdfToUnicode::unifiedIdeograph(c), expected) << std::hex << unsigned(c);
}

TEST(PdfToUnicode, OnlyDestinationTextsAreRewritten) {
    // In a bfchar line the first string is a character code and the second the text, so the same
    // digits <2F47> stay on the left and change on the right. In a bfrange the third entry holds
    // the text, alone or as an array. The range 0005 to 0006 keeps <2F42>: its second code counts
    // up from that start, so a new start would give 0006 the wrong text.
    const QByteArray cmap = "/CIDInit /ProcSet findresource begin\n"
                            "% <2F47> in a comment stays\n"
                            "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n"
                            "2 beginbfchar\n<2F47> <2F47>\n<0002> <0066 0069>\nendbfchar\n"
                            "3 beginbfrange\n<0000> <0000> <0000>\n"
                            "<0001> <0003> [<2F47> <672C> <2ED1>]\n"
                            "<0004> <0004> <2F00>\n<0005> <0006> <2F42>\nendbfrange\nendcmap\n";
    const QByteArray expected = "/CIDInit /ProcSet findresource begin\n"
                                "% <2F47> in a comment stays\n"
                                "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n"
                                "2 beginbfchar\n<2F47> <65E5>\n<0002> <0066 0069>\nendbfchar\n"
                                "3 beginbfrange\n<0000> <0000> <0000>\n"
                                "<0001> <0003> [<65E5> <672C> <9577>]\n"
                                "<0004> <0004> <4E00>\n<0005> <0006> <2F42>\nendbfrange\nendcmap\n";
    EXPECT_EQ(PdfToUnicode::repaired(cmap).toStdString(), expected.toStdString());
    EXPECT_EQ(PdfToUnicode::repaired("<D841DE28>"), "<D841DE28>");
    // Texts in a CMap are UTF-16, so U+20628 needs a surrogate pair: 0x20628 - 0x10000 is 0x10628,
    // which splits into 0x41 and 0x228 and gives D841 DE28.
    const QByteArray beyond = "1 beginbfchar\n<0001> <2E87>\nendbfchar\n";
    EXPECT_EQ(PdfToUnicode::repaired(beyond), "1 beginbfchar\n<0001> <D841DE28>\nendbfchar\n");
}
