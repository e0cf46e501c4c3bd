/*
 * Checks how PDFMark reads the structure of a PDF and which bytes it appends: a metadata stream
 * holding the packet, a new copy of the catalog pointing to it, and a cross-reference section with
 * its trailer. Early tests pass short texts to the reading functions; later ones build whole
 * files, some of them extended or damaged, and look at what appending returns. appendOrEmpty turns
 * a refusal into an empty array, and update cuts the input off so that just the new bytes are
 * compared. The tests share no state and can run in any order.
 */
#include "KRMarks/PDFMark.h"
#include "PDFMarkTestSupport.h"

#include <gtest/gtest.h>
#include <random>

using kr::PDFMark;
using kr::test::classicPdf;
using kr::test::onePageObjects;

namespace {

// An empty result stands for a refusal; an accepted file comes back longer than its input, so the
// two cannot be confused. Just StructureError is caught, so another exception still fails the
// calling test.
QByteArray appendOrEmpty(const QByteArray& packet, const QByteArray& pdf) {
    try {
        return PDFMark::appending(packet, pdf);
    } catch (const PDFMark::StructureError&) {
        return {};
    }
}

// Takes for granted that after begins with before. For a refused file the result is empty: a check
// that some text is present then fails, but a check that text is absent passes and needs one of
// the first kind beside it.
QByteArray update(const QByteArray& before, const QByteArray& after) {
    return after.mid(before.size());
}

} // namespace

// The input's offsets are round numbers, so the expected ones can be added up by hand. The
// metadata stream becomes object 9 because of /Size 9, although the table lists just objects 0 and
// 1, and the new /Size is 10.
TEST(PDFMarkStructure, WorkedExampleByteForByte) {
    // 1,000 bytes ending in LF; catalog 1 0 at offset 9; newest section at 700.
    QByteArray input = "%PDF-1.4\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n";
    // The 2 subtracted is for the % and the line feed around the filler, which puts the table at
    // exactly 700, the value after startxref.
    input += '%' + QByteArray(700 - input.size() - 2, 'p') + '\n';
    ASSERT_EQ(input.size(), 700);
    input += "xref\n0 2\n0000000000 65535 f \n0000000009 00000 n \n";
    const QByteArray tail =
        "trailer\n<< /Size 9 /Root 1 0 R /Info 8 0 R >>\nstartxref\n700\n%%EOF\n";
    input += '%' + QByteArray(1000 - input.size() - tail.size() - 2, 'q') + '\n' + tail;
    ASSERT_EQ(input.size(), 1000);
    const QByteArray packet(1500, 'x');

    const QByteArray out = PDFMark::appending(packet, input);

    // Object 9 begins at 1000 and takes 64 bytes before the packet, 1500 for it and 18 after it,
    // so the catalog begins at 2582; its 67 bytes put the section at 2649. /Length leaves out the
    // line feed before endstream. The doubled spaces appear because the old catalog's inner text
    // keeps its blanks at both ends.
    const QByteArray expected =
        "9 0 obj\n<< /Type /Metadata /Subtype /XML /Length 1500 >>\nstream\n" + packet +
        "\nendstream\nendobj\n"
        "1 0 obj\n<<  /Type /Catalog /Pages 2 0 R  /Metadata 9 0 R >>\nendobj\n"
        "xref\n0 1\n0000000000 65535 f \n1 1\n0000002582 00000 n \n9 1\n0000001000 00000 n \n"
        "trailer\n<< /Size 10 /Root 1 0 R /Info 8 0 R /Prev 700 >>\n"
        "startxref\n2649\n%%EOF\n";
    EXPECT_EQ(out.left(1000), input);
    EXPECT_EQ(update(input, out), expected);
    EXPECT_EQ(out.size(), 2804);
    EXPECT_TRUE(out.mid(1000).startsWith("9 0 obj\n"));
    EXPECT_TRUE(out.mid(2582).startsWith("1 0 obj\n"));
    EXPECT_TRUE(out.mid(2649).startsWith("xref\n"));
}

// Space, CR, LF, tab and form feed are skipped, then digits are read up to the first other byte,
// so 42x gives 42. A sign, a lack of digits or a value above INT64_MAX gives no result.
TEST(PDFMarkStructure, IntegerAfterPosition) {
    struct Case {
        QByteArray text;
        std::optional<std::int64_t> expected;
    };
    // The vertical tab stands in a literal of its own because \x0b42 would be read as one escape.
    // The NUL case passes its length, as the constructor would otherwise stop at the NUL.
    const std::vector<Case> cases = {
        {" \r\n\t\f42x", 42},
        {"0007", 7},
        {"\x0b"
         "42",
         std::nullopt}, // vertical tab is not skipped
        {QByteArray("\0 42", 4), std::nullopt},
        {"", std::nullopt},
        {" -5", std::nullopt},
        {"9223372036854775807", INT64_MAX},
        {"9223372036854775808", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PDFMark::integer(0, c.text), c.expected) << c.text.toStdString();
}

// The result runs from the first << at or after the position to the >> that closes it. A >> in a
// literal string does not count, and neither does a single >; text that ends too early gives no
// result.
TEST(PDFMarkStructure, BalancedDictionary) {
    struct Case {
        QByteArray text;
        std::optional<QByteArray> expected;
    };
    // An escaped parenthesis does not close the string, so in the esc row the first >> is still
    // string text. In the row after it the backslash itself is escaped, and the parenthesis does
    // close the string.
    const std::vector<Case> cases = {
        {"x << /A << /B 2 >> >> y", "<< /A << /B 2 >> >>"},
        {"<< /T (a >> b) /U 1 >> tail", "<< /T (a >> b) /U 1 >>"},
        {"<< /T (x (y) >> z) >>", "<< /T (x (y) >> z) >>"},
        {"<< /T (esc \\) >> ) >>", "<< /T (esc \\) >> ) >>"},
        {"<< /T (a\\\\) >>", "<< /T (a\\\\) >>"},
        {"<< /H <3c3c> /X 1 >>", "<< /H <3c3c> /X 1 >>"},
        {"<< /A > 1 >>", "<< /A > 1 >>"},
        // A comment runs to the end of its line; a "%" in a string is a byte.
        {"<< /A 1 % >> not yet\n>> tail", "<< /A 1 % >> not yet\n>>"},
        {"<< /A 1 %\r>> tail", "<< /A 1 %\r>>"},
        {"<< /T (100% >>) >>", "<< /T (100% >>) >>"},
        {"<< /A 1 % never closed >>", std::nullopt},
        {"<< /A 1", std::nullopt},
        {"<< /T (never closed >>", std::nullopt},
        {"<< /H <no close", std::nullopt},
        {"no dictionary", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PDFMark::dictionary(0, c.text), c.expected) << c.text.toStdString();
    // Position 3 already lies behind the first <<, so the second dictionary is returned.
    EXPECT_EQ(PDFMark::dictionary(3, "<< /A 1 >> << /B 2 >>"), QByteArray("<< /B 2 >>"));
    EXPECT_EQ(PDFMark::dictionary(99, "<< >>"), std::nullopt);
}

// Keys are looked up in the text and not by level, so a /Size inside the nested /X is found as
// well. The key has to match in full: /Sizes is another key.
TEST(PDFMarkStructure, DictionaryEntries) {
    using R = PDFMark::Reference;
    EXPECT_EQ(PDFMark::integerEntry("Size", "<< /Size 12 /Root 1 0 R >>"), 12);
    EXPECT_EQ(PDFMark::integerEntry("Size", "<< /Size 12 0 R >>"), std::nullopt);
    EXPECT_EQ(PDFMark::integerEntry("Size", "<< /Size\n7>>"), 7);
    EXPECT_EQ(PDFMark::integerEntry("Size", "<< /Sizes 3 >>"), std::nullopt);
    EXPECT_EQ(PDFMark::integerEntry("Size", "<< /X << /Size 4 >> >>"), 4);
    // 12 0 R is a reference even with a line break before the R, so this /Size is passed over and
    // the next one gives 3.
    EXPECT_EQ(PDFMark::integerEntry("Size", "<< /Size 12 0\nR /Size 3 >>"), 3);
    EXPECT_EQ(PDFMark::integerEntry("Size", "<< /Size 99999999999999999999 >>"), std::nullopt);
    EXPECT_EQ(PDFMark::integerEntry("Prev", "<< /Prev 5 /Root 1 0 R >>"), 5);

    EXPECT_EQ(PDFMark::reference("Root", "<< /Root 3 0 R >>"), (R{3, 0}));
    EXPECT_EQ(PDFMark::reference("Root", "<< /Root\r\n3\n0\nR >>"), (R{3, 0}));
    EXPECT_EQ(PDFMark::reference("Root", "<< /Root 3 R >>"), std::nullopt);
    EXPECT_EQ(PDFMark::reference("Info", "<< /Info << /Title (x) >> >>"), std::nullopt);

    // A run of line breaks between the elements becomes one space, as the CR LF CR LF in the
    // second case shows; a value that is not an array gives no result.
    EXPECT_EQ(PDFMark::rawEntry("ID", "<< /ID [<AA>\n<BB>] >>"), QByteArray("[<AA> <BB>]"));
    EXPECT_EQ(PDFMark::rawEntry("ID", "<< /ID\r\n[<AA>\r\n\r\n<BB>\r\n] >>"),
              QByteArray("[<AA> <BB> ]"));
    EXPECT_EQ(PDFMark::rawEntry("ID", "<< /ID[<AA><BB>] >>"), QByteArray("[<AA><BB>]"));
    EXPECT_EQ(PDFMark::rawEntry("ID", "<< /ID 5 >>"), std::nullopt);
}

// The line break here is inside a literal string, where it is data, so it has to survive, unlike
// one between the array's elements. The ] in the string must not end the array, nor may the
// escaped parenthesis end the string.
TEST(PDFMarkStructure, IdAndCatalogBytesAreCopiedExactly) {
    // Binary literal strings: invalid UTF-8, a line break and a "]" inside.
    const QByteArray id = QByteArray("[(\x80\xFF\n]\\)x) <00ff>]");
    const QByteArray catalog = "<< /Type /Catalog /Pages 2 0 R /Lang (\xE9\xFF\x01) >>";
    const QByteArray pdf = classicPdf(onePageObjects(catalog), " /Info 4 0 R /ID " + id);
    const QByteArray out = appendOrEmpty("<x/>", pdf);
    ASSERT_FALSE(out.isEmpty());
    // onePageObjects gives four objects, so the input has /Size 5 and the metadata stream becomes
    // object 5.
    const QByteArray u = update(pdf, out);
    EXPECT_TRUE(
        u.contains("<<  /Type /Catalog /Pages 2 0 R /Lang (\xE9\xFF\x01)  /Metadata 5 0 R >>"))
        << u.toStdString();
    EXPECT_TRUE(u.contains("/Info 4 0 R /ID " + id + " /Prev ")) << u.toStdString();
}

// /Info is a direct dictionary here and not a reference, which is why it is missing from the new
// trailer; /X is dropped as a key outside the five.
TEST(PDFMarkStructure, TrailerCarriesOnlySizeRootInfoIdPrev) {
    const QByteArray pdf = classicPdf(onePageObjects(), " /Info << /Title (direct) >> /X 1");
    const QByteArray u = update(pdf, appendOrEmpty("p", pdf));
    EXPECT_TRUE(u.contains("trailer\n<< /Size 6 /Root 1 0 R /Prev ")) << u.toStdString();
}

// #79 is the hex form of y, so /Encr#79pt names the same key as /Encrypt.
TEST(PDFMarkStructure, EncryptedFileIsRefused) {
    const QByteArray pdf = classicPdf(onePageObjects(), " /Encrypt 4 0 R");
    EXPECT_THROW(PDFMark::appending("p", pdf), PDFMark::StructureError);
    // However the key is written.
    EXPECT_THROW(PDFMark::appending("p", classicPdf(onePageObjects(), " /Encr#79pt 4 0 R")),
                 PDFMark::StructureError);
    // A key that merely starts with the same letters is no encryption.
    const QByteArray other = classicPdf(onePageObjects(), " /EncryptionNote 1");
    EXPECT_FALSE(appendOrEmpty("p", other).isEmpty());
}

TEST(PDFMarkStructure, OneLineFeedOnlyWhenMissing) {
    QByteArray pdf = classicPdf(onePageObjects());
    const QByteArray withLf = appendOrEmpty("p", pdf);
    EXPECT_TRUE(update(pdf, withLf).startsWith("5 0 obj\n"));
    // This overwrites the line feed after %%EOF; a CR alone does not count as one.
    pdf.back() = '\r';
    const QByteArray withCr = appendOrEmpty("p", pdf);
    EXPECT_TRUE(update(pdf, withCr).startsWith("\n5 0 obj\n"));
}

TEST(PDFMarkStructure, OldMetadataReferenceIsReplacedEvenAcrossLines) {
    const QByteArray pdf = classicPdf(
        onePageObjects("<< /Type /Catalog /Metadata 4\n0\r\nR /Pages 2 0 R /Metadata 4 0 R >>"));
    const QByteArray u = update(pdf, appendOrEmpty("p", pdf));
    // Taking an entry out leaves the blanks on both sides of it: two before /Pages, and three
    // before the new /Metadata, which brings a blank of its own.
    EXPECT_TRUE(u.contains("1 0 obj\n<<  /Type /Catalog  /Pages 2 0 R   /Metadata 5 0 R >>\n"))
        << u.toStdString();
    EXPECT_FALSE(u.contains("/Metadata 4"));
}

// The catalog is read as PDF reads it: every entry whose key reads as
// /Metadata goes, whatever separates it from its value (a comment, NUL) or
// however the key is written (#xx escapes), and whatever its value; what
// only looks like one (in a string, in a comment, a nested dictionary's) stays.
TEST(PDFMarkStructure, EveryEarlierMetadataEntryGoesAndNothingElse) {
    struct Case {
        QByteArray catalog;
        QByteArray inner;
    };
    // The inner text is what stays between << and the new entry. #61 is the hex form of a. The
    // kept comment must keep its line feed too, or the new /Metadata would become part of the
    // comment.
    const std::vector<Case> cases = {
        {"<< /Type /Catalog /Metadata%c\n4 0 R /Pages 2 0 R >>", " /Type /Catalog  /Pages 2 0 R "},
        {QByteArray("<< /Pages 2 0 R /Metadata") + '\0' + "4 0 R >>", " /Pages 2 0 R  "},
        {"<< /Pages 2 0 R /Met#61d#61ta 4 0 R/Type/Catalog >>", " /Pages 2 0 R /Type/Catalog "},
        {"<< /Metadata null /Pages 2 0 R >>", "  /Pages 2 0 R "},
        {"<< /Metadata << /M [4 0 R (>>)] >> /Pages 2 0 R >>", "  /Pages 2 0 R "},
        {"<< /Pages 2 0 R /Note (/Metadata 4 0 R) % /Metadata 4 0 R\n>>",
         " /Pages 2 0 R /Note (/Metadata 4 0 R) % /Metadata 4 0 R\n"},
        {"<< /Pages 2 0 R /Names << /Metadata 4 0 R >> /MetadataX 1 >>",
         " /Pages 2 0 R /Names << /Metadata 4 0 R >> /MetadataX 1 "},
    };
    for (const auto& c : cases) {
        const QByteArray pdf = classicPdf(onePageObjects(c.catalog));
        const QByteArray u = update(pdf, appendOrEmpty("p", pdf));
        EXPECT_TRUE(u.contains("1 0 obj\n<< " + c.inner + " /Metadata 5 0 R >>\nendobj\n"))
            << c.catalog.toStdString() << "\n"
            << u.toStdString();
    }
}

// A catalog that does not read as a dictionary's entries cannot be given
// exactly one /Metadata, and is not marked.
TEST(PDFMarkStructure, ACatalogThatDoesNotReadAsEntriesIsRefused) {
    // In turn: a word where a key belongs, a key with no value, a closing bracket that was never
    // opened, and a >> while an array is still open.
    for (const QByteArray& catalog :
         {QByteArray("<< /Type /Catalog /Pages 2 0 R junk >>"), QByteArray("<< /Pages >>"),
          QByteArray("<< /Pages 2 0 R /A ] >>"), QByteArray("<< /Pages 2 0 R /A [1 >> ] >>")}) {
        EXPECT_THROW(PDFMark::appending("p", classicPdf(onePageObjects(catalog))),
                     PDFMark::StructureError)
            << catalog.toStdString();
    }
}

TEST(PDFMarkStructure, LiteralStringsDoNotEndTheCatalog) {
    const QByteArray catalog =
        "<< /Type /Catalog /Pages 2 0 R /Note (a >> b \\) (c) >> d) /H <4142> >>";
    const QByteArray pdf = classicPdf(onePageObjects(catalog));
    const QByteArray u = update(pdf, appendOrEmpty("p", pdf));
    EXPECT_TRUE(u.contains("/Note (a >> b \\) (c) >> d) /H <4142>  /Metadata 5 0 R >>"))
        << u.toStdString();
}

// The first update raises /Size to 6, so the second stream is object 6, and its /Prev has to name
// the first update's section and not the original one. The copied catalog comes from the first
// update, whose /Metadata 5 0 R must be gone.
TEST(PDFMarkStructure, AppendingTwiceChainsPrev) {
    const QByteArray pdf = classicPdf(onePageObjects());
    const QByteArray once = appendOrEmpty("first", pdf);
    ASSERT_FALSE(once.isEmpty());
    const QByteArray twice = appendOrEmpty("second", once);
    ASSERT_FALSE(twice.isEmpty());
    const qsizetype firstSection = *PDFMark::integer(once.lastIndexOf("startxref") + 9, once);
    const QByteArray u = update(once, twice);
    EXPECT_TRUE(u.startsWith("6 0 obj\n")) << u.toStdString();
    EXPECT_TRUE(
        u.contains("/Size 7 /Root 1 0 R /Prev " + QByteArray::number(firstSection) + " >>"));
    EXPECT_TRUE(u.contains("/Metadata 6 0 R >>"));
    EXPECT_FALSE(u.contains("/Metadata 5 0 R"));
}

namespace {

// An update that lists the given lines as its only subsection, pointing back
// to the original section.
QByteArray withUpdate(const QByteArray& pdf, const QByteArray& subsection, bool loop = false) {
    const qsizetype prev = *PDFMark::integer(pdf.lastIndexOf("startxref") + 9, pdf);
    QByteArray out = pdf;
    // The new section starts where pdf ends; with loop its /Prev names this same offset.
    const qsizetype y = out.size();
    out += "xref\n" + subsection + "trailer\n<< /Size 5 /Root 1 0 R /Prev " +
           QByteArray::number(loop ? y : prev) + " >>\nstartxref\n" + QByteArray::number(y) +
           "\n%%EOF\n";
    return out;
}

} // namespace

TEST(PDFMarkStructure, CatalogLookupAcrossSections) {
    const QByteArray pdf = classicPdf(onePageObjects());
    struct Case {
        const char* name;
        QByteArray file;
        bool readable;
    };
    // The first case gives object 3 the offset 9, where classicPdf has its binary comment line,
    // and is still accepted: the entry has to be well formed, but its offset is not followed. A
    // newest section that marks object 1 free decides the matter, so the older entry is not used.
    // In the overflow case the first number is INT64_MAX, and adding the count does not fit in 64
    // bits.
    const std::vector<Case> cases = {
        {"catalog only in the older section", withUpdate(pdf, "3 1\n0000000009 00000 n \n"), true},
        {"empty newest section", withUpdate(pdf, ""), true},
        {"newest lists the catalog free", withUpdate(pdf, "1 1\n0000000000 00001 f \n"), false},
        {"lines end inside a subsection", withUpdate(pdf, "3 50\n0000000009 00000 n \n"), false},
        {"header overflows", withUpdate(pdf, "9223372036854775807 1\n"), false},
        {"negative count", withUpdate(pdf, "3 -1\n"), false},
        {"prev loop", withUpdate(pdf, "3 1\n0000000009 00000 n \n", true), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(!appendOrEmpty("p", c.file).isEmpty(), c.readable) << c.name;
}

TEST(PDFMarkStructure, UnreadableStructures) {
    const QByteArray good = classicPdf(onePageObjects());
    QByteArray noStartxref = good;
    noStartxref.replace("startxref", "startXref");
    QByteArray offsetPastKeyword = good;
    // Behind startxref and its line break stand the three digits of the offset, 247 for these
    // objects; 999 lies past the end of this file of 410 bytes.
    offsetPastKeyword.replace(offsetPastKeyword.lastIndexOf("startxref") + 10, 3, "999");
    QByteArray stream = good;
    // The replacement has the same length, so the offsets stay right and the missing keyword is
    // the sole damage.
    stream.replace("trailer", "tr_iler");
    QByteArray noSize = good;
    noSize.replace("/Size 5", "/Size 5 0 R");
    QByteArray noRoot = good;
    noRoot.replace("/Root 1 0 R", "/Root 1 R");
    QByteArray unbalancedCatalog = classicPdf(onePageObjects("<< /Type /Catalog /T (open"));
    unbalancedCatalog = unbalancedCatalog.left(unbalancedCatalog.indexOf("2 0 obj")) + "\n";
    const std::vector<std::pair<const char*, QByteArray>> cases = {
        {"empty", QByteArray()},
        {"no startxref", noStartxref},
        {"section offset past the keyword", offsetPastKeyword},
        {"no trailer (a cross-reference stream)", stream},
        {"size is a reference", noSize},
        {"no root reference", noRoot},
        {"size cannot grow",
         classicPdf(onePageObjects()).replace("/Size 5", "/Size 9223372036854775807")},
    };
    for (const auto& [name, file] : cases)
        EXPECT_THROW(PDFMark::appending("p", file), PDFMark::StructureError) << name;
}

namespace {

// The cross-reference entry of `object` moved by `delta` bytes.
QByteArray withEntryMoved(QByteArray pdf, qsizetype delta, int object = 1) {
    // Skips the xref line and the header line to reach the entry of object 0. An entry is 20
    // bytes, ten of them the padded offset, so rewriting it moves nothing behind it.
    const qsizetype entries = pdf.indexOf('\n', pdf.lastIndexOf("xref\n0 ") + 5) + 1;
    const qsizetype entry = entries + 20 * object;
    const qsizetype offset = pdf.mid(entry, 10).toLongLong();
    pdf.replace(entry, 10, QByteArray::number(offset + delta).rightJustified(10, '0'));
    return pdf;
}

} // namespace

// The object at the catalog's offset must be the catalog: "R G obj" with the
// /Root reference's own number and generation. Anything else would copy some
// other object's dictionary as the new catalog, and the marked file would lose
// its pages.
TEST(PDFMarkStructure, CatalogOffsetMustHoldTheCatalogsHeader) {
    const QByteArray threeObjects = classicPdf({"<< /Type /Catalog /Pages 2 0 R >>",
                                                "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                                "<< /Type /Page /Parent 2 0 R >>"});
    QByteArray zeroOffsets = threeObjects;
    // The ten digits of an offset stand right before the match. The entry of object 0 ends in f
    // and is not touched.
    for (qsizetype p = zeroOffsets.indexOf(" 00000 n "); p >= 0;
         p = zeroOffsets.indexOf(" 00000 n ", p + 1))
        zeroOffsets.replace(p - 10, 10, "0000000000");
    QByteArray otherGeneration = threeObjects;
    otherGeneration.replace("/Root 1 0 R", "/Root 1 1 R");
    QByteArray otherNumber = threeObjects;
    otherNumber.replace("1 0 obj", "7 0 obj");
    QByteArray glued = threeObjects;
    glued.replace("1 0 obj", "1 0obj");
    // Object 1 is the number 42, and the << that follows belongs to object 2; a search that ran on
    // past the object would take that dictionary as the catalog.
    QByteArray notADictionary = classicPdf({"42", "<< /Type /Catalog /Pages 2 0 R >>"});
    struct Case {
        const char* name;
        QByteArray file;
        bool readable;
    };
    // The header 1 0 obj and its line break are 8 bytes, so 8 too far lands on the << itself and 4
    // on obj. One byte early is accepted because white space before the number is skipped. Minus 7
    // for object 2 is the start of endobj, with the right header just behind it.
    const std::vector<Case> cases = {
        {"as written", threeObjects, true},
        {"entry 8 bytes too far (inside the catalog)", withEntryMoved(threeObjects, 8), false},
        {"entry on the \"obj\" of the header", withEntryMoved(threeObjects, 4), false},
        {"entry on the line break before the header", withEntryMoved(threeObjects, -1), true},
        {"entry on the previous object's \"endobj\"",
         withEntryMoved(classicPdf({"<< /Type /Pages >>", "<< /Type /Catalog /Pages 1 0 R >>"}, {})
                            .replace("/Root 1 0 R", "/Root 2 0 R"),
                        -7, 2),
         false},
        {"every offset 0, as in a first pass of linearization", zeroOffsets, false},
        {"generation differs from /Root", otherGeneration, false},
        {"number differs from /Root", otherNumber, false},
        {"no space before \"obj\"", glued, false},
        {"catalog is not a dictionary", notADictionary, false},
    };
    for (const auto& c : cases) {
        const QByteArray out = appendOrEmpty("p", c.file);
        EXPECT_EQ(!out.isEmpty(), c.readable) << c.name;
        if (!out.isEmpty()) {
            EXPECT_TRUE(update(c.file, out).contains("<<  /Type /Catalog /Pages 2 0 R  /Metadata"))
                << c.name;
        }
    }
}

// Every section the update's /Prev leads to must read: readers of the marked
// file walk the whole chain.
TEST(PDFMarkStructure, BrokenPrevChainIsUnreadable) {
    const QByteArray pdf = classicPdf(onePageObjects());
    const qsizetype first = *PDFMark::integer(pdf.lastIndexOf("startxref") + 9, pdf);
    // A newest section that lists the catalog itself, so that the lookup never
    // needs the older sections.
    const auto updateWithPrev = [&](const QByteArray& prev, QByteArray out = {}) {
        if (out.isEmpty())
            out = pdf;
        // The catalog's true offset goes into the new section, so a refusal in these cases comes
        // from the chain.
        const qsizetype catalog = out.indexOf("1 0 obj");
        const qsizetype y = out.size();
        out += "xref\n1 1\n" + QByteArray::number(catalog).rightJustified(10, '0') +
               " 00000 n \ntrailer\n<< /Size 5 /Root 1 0 R" + prev + " >>\nstartxref\n" +
               QByteArray::number(y) + "\n%%EOF\n";
        return out;
    };
    const QByteArray toFirst = " /Prev " + QByteArray::number(first);
    QByteArray damagedOlder = pdf;
    damagedOlder.replace(first + 5, 3, "0 X"); // "0 5" -> "0 X"
    damagedOlder = updateWithPrev(toFirst, damagedOlder);
    QByteArray shortOlder = pdf;
    shortOlder.replace(first, 8, "xref\n0 9");
    shortOlder = updateWithPrev(toFirst, shortOlder);
    // The older trailer names its own section as /Prev; the offsets before it
    // stay as they are.
    QByteArray olderLoops = pdf;
    olderLoops.replace("/Root 1 0 R >>", "/Root 1 0 R" + toFirst + " >>");
    olderLoops = updateWithPrev(toFirst, olderLoops);
    ASSERT_EQ(olderLoops.indexOf("xref"), first);
    struct Case {
        const char* name;
        QByteArray file;
        bool readable;
    };
    // A /Prev that is a reference or a name refuses the file; it is not taken for a missing one,
    // which would be accepted. The self-reference uses pdf.size() because the new section begins
    // there.
    const std::vector<Case> cases = {
        {"no /Prev", updateWithPrev(""), true},
        {"/Prev to the older section", updateWithPrev(toFirst), true},
        {"/Prev into the body", updateWithPrev(" /Prev 20"), false},
        {"/Prev 0", updateWithPrev(" /Prev 0"), false},
        {"/Prev past the end", updateWithPrev(" /Prev 99999999"), false},
        {"/Prev is a reference", updateWithPrev(" /Prev 3 0 R"), false},
        {"/Prev is a name", updateWithPrev(" /Prev /None"), false},
        {"/Prev to itself", updateWithPrev(" /Prev " + QByteArray::number(pdf.size())), false},
        {"older section's entry damaged", damagedOlder, false},
        {"older section has fewer entries than its count", shortOlder, false},
        {"older section's /Prev loops back to it", olderLoops, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(!appendOrEmpty("p", c.file).isEmpty(), c.readable) << c.name;
    // The classic table at the newest offset must read as well.
    QByteArray damagedNewest = pdf;
    damagedNewest.replace(first, 8, "xref\n0 Z");
    EXPECT_THROW(PDFMark::appending("p", damagedNewest), PDFMark::StructureError);
}

// Seeded random mutations of a marked file: the parser must neither crash nor
// read out of bounds (the sanitizer build checks the latter).
TEST(PDFMarkStructure, FuzzSmokeOfMutatedFiles) {
    // The base already carries a packet with an 88-byte signature element, so the mutations also
    // reach the code in verify that reads statements.
    const QByteArray base =
        appendOrEmpty("<krai:Signature>" + QByteArray(88, '=') + "</krai:Signature>",
                      classicPdf(onePageObjects(), " /ID [<AA> <BB>]"));
    ASSERT_FALSE(base.isEmpty());
    static const char* tokens[] = {"startxref",   "xref", "trailer", "<<",
                                   ">>",          "(",    ")",       "\\",
                                   "<",           ">",    "/Prev 0", "/Size",
                                   "/Root 1 0 R", "obj",  "0 9",     "[",
                                   "]",           "\r",   "\n",      "9999999999999999999"};
    // A fixed seed and plain remainders give the same edits with every standard library, whereas
    // the library's distributions may differ; a failing round can be repeated.
    std::mt19937 rng(20261216);
    for (int round = 0; round < 3000; ++round) {
        QByteArray f = base;
        const int edits = 1 + static_cast<int>(rng() % 4);
        // An edit can empty the file, and a remainder by zero must not follow.
        for (int e = 0; e < edits && !f.isEmpty(); ++e) {
            const auto pos = static_cast<qsizetype>(rng() % static_cast<unsigned>(f.size()));
            switch (rng() % 4) {
            case 0:
                f[pos] = static_cast<char>(rng() & 0xFF);
                break;
            case 1:
                f.insert(pos, tokens[rng() % std::size(tokens)]);
                break;
            case 2:
                f.remove(pos, static_cast<qsizetype>(rng() % 16));
                break;
            default:
                f.truncate(pos);
            }
        }
        const QByteArray out = appendOrEmpty("p", f);
        if (!out.isEmpty()) {
            EXPECT_EQ(out.left(f.size()), f);
        }
        (void)PDFMark::verify(f);
    }
}

TEST(PDFMarkStructure, CrossReferenceWindowIsOneMebibyte) {
    // 60,000 entries of 20 bytes: entry 1,000 lies inside the first 1,048,576
    // bytes of the section, entry 55,000 beyond them. Every entry points at
    // the one object, numbered as the catalog.
    const auto file = [](int root) {
        QByteArray pdf =
            "%PDF-1.4\n" + QByteArray::number(root) + " 0 obj\n<< /Type /Catalog >>\nendobj\n";
        const qsizetype xref = pdf.size();
        pdf += "xref\n0 60000\n0000000000 65535 f \n";
        for (int i = 1; i < 60000; ++i)
            pdf += "0000000009 00000 n \n";
        pdf += "trailer\n<< /Size 60000 /Root " + QByteArray::number(root) +
               " 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
        return pdf;
    };
    // Entry 1,000 starts 20,013 bytes into the section and entry 55,000 at 1,100,013. The trailer
    // starts at 1,200,013, also past the window, and yet the first file is accepted: the limit
    // concerns the entries and not the search for the trailer.
    EXPECT_EQ(PDFMark::offset(1000, file(1000).indexOf("xref"), file(1000)), 9);
    EXPECT_EQ(PDFMark::offset(55000, file(55000).indexOf("xref"), file(55000)), std::nullopt);
    EXPECT_FALSE(appendOrEmpty("p", file(1000)).isEmpty());
    EXPECT_THROW(PDFMark::appending("p", file(55000)), PDFMark::StructureError);
}
