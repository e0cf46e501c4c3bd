// The PDF road: pages on paper, document information, the signed AI
// statement, and what happens to the user's file when something fails.
#include "ExportFixtures.h"
#include "ExportTestSupport.h"
#include "KRDocuments/BriefingAttributedText.h"
#include "KRDocuments/PdfDocumentInfo.h"
#include "KRDocuments/PdfRenderer.h"
#include "KRDocuments/TranscriptExportWriter.h"
#include "KRTestSupport.h"
#include "MarkKeysTestSupport.h"

#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kr;
using kr::test::everything;
using kr::test::planningMeeting;
using Outcome = TranscriptExportWriter::PDFOutcome;

namespace {

// US Letter in points, 72 to the inch: 8.5 × 72 = 612 and 11 × 72 = 792.
const QSizeF letter(612, 792);

// A meeting long enough to fill several pages.
TranscriptExport::Document longMeeting() {
    auto d = planningMeeting();
    QStringList paragraphs;
    for (int i = 0; i < 40; ++i)
        paragraphs.append(QStringLiteral("Paragraph %1. We went through the open items one by one "
                                         "and wrote down who follows up on each of them, so that "
                                         "nothing is lost before the next meeting.")
                              .arg(i + 1));
    d.transcript = paragraphs.join(QStringLiteral("\n\n"));
    // The planning meeting's translation belongs to its own transcript, not to these forty
    // paragraphs. The briefing stays, and the tests of the AI statement rely on it.
    d.translatedTranscript.reset();
    return d;
}

// Each test gets a new fixture, so files, keys and collected alerts do not carry over from one
// test to the next.
class PdfExport : public ::testing::Test {
protected:
    QString path(const QString& name = QStringLiteral("export.pdf")) const {
        return dir.filePath(name);
    }
    // An empty target means the default path, so repeated calls within a test replace the same
    // file. Alerts go to the scripted user, where the test reads them afterwards.
    Outcome write(const TranscriptExport::Document& d, const TranscriptExport::Options& o,
                  qreal bodySize = 13, const QString& to = {}) {
        return kr::test::run(TranscriptExportWriter::writePDF(
            d, o, bodySize, kr::test::printedSecondary(), letter, to.isEmpty() ? path() : to,
            user.interaction().showAlert));
    }

    // Keys are in place for the whole test; a test that needs other keys puts its own
    // ScopedMarkKeys on top.
    kr::test::ScopedMarkKeys keys;
    QTemporaryDir dir;
    kr::test::ScriptedUser user;
};

} // namespace

TEST_F(PdfExport, ABriefingExportCarriesInformationAndAValidStatement) {
    struct Case {
        const char* name;
        // Given in order: the first flag includes the transcript and the second the briefing, so
        // {false, true, ...} is the briefing alone.
        TranscriptExport::Options options;
        PDFMark::Content content;
    };
    const std::vector<Case> cases = {
        {"briefing and transcript", everything(), PDFMark::Content::briefingWithTranscript},
        {"briefing only", {false, true, false, true}, PDFMark::Content::briefing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both cases write to the same path. If the second write failed without ending the test,
        // the checks would read the first case's file.
        ASSERT_EQ(write(longMeeting(), c.options), Outcome::written);
        EXPECT_TRUE(user.alerts.empty());
        const auto info = kr::test::pdfInfo(path());
        EXPECT_EQ(info.value("Creator"), "Kestrel Room");
        EXPECT_EQ(info.value("Subject"), PdfDocumentInfo::subject());
        EXPECT_EQ(info.value("Keywords"),
                  "AI-generated, AI-generated-content, synthetic-text, Kestrel Room");
        // The title may be missing or empty; both pass.
        EXPECT_FALSE(info.contains("Title") && !info.value("Title").isEmpty());
        // qpdf exits with 0 only if it finds neither errors nor warnings, so this also covers the
        // file's structure after the statement was added.
        const auto check = kr::test::runTool("qpdf", {"--check", path()});
        EXPECT_EQ(check.exitCode, 0) << check.out.toStdString() << check.err.toStdString();
        // Two separate questions: an empty result means that the file carries no statement, while
        // isValid tells whether the one it carries holds.
        const auto statement = PDFMark::verify(kr::test::readFile(path()));
        ASSERT_TRUE(statement.has_value());
        EXPECT_TRUE(statement->isValid);
        EXPECT_EQ(statement->content, c.content);
    }
}

TEST_F(PdfExport, WithoutABriefingOnlyTheCreatorIsWritten) {
    auto d = longMeeting();
    // The options still ask for a briefing, so it is its absence from the document that must keep
    // the statement out.
    d.briefing.reset();
    ASSERT_EQ(write(d, everything()), Outcome::written);
    const auto info = kr::test::pdfInfo(path());
    EXPECT_EQ(info.value("Creator"), "Kestrel Room");
    // Checks that the entry is absent; value() alone would give the same empty string for an entry
    // that is there but empty.
    EXPECT_FALSE(info.contains("Subject"));
    EXPECT_FALSE(info.contains("Keywords"));
    EXPECT_FALSE(PDFMark::verify(kr::test::readFile(path())).has_value());
    // Excluding a briefing that exists is the same.
    ASSERT_EQ(write(longMeeting(), {true, false, false, true}), Outcome::written);
    EXPECT_FALSE(kr::test::pdfInfo(path()).contains("Subject"));
    EXPECT_FALSE(PDFMark::verify(kr::test::readFile(path())).has_value());
    EXPECT_TRUE(user.alerts.empty());
}

TEST_F(PdfExport, PagesKeepTheMarginsAndTheColumn) {
    ASSERT_EQ(write(longMeeting(), everything()), Outcome::written);
    const auto pages = kr::test::pdfWords(path());
    // Three pages at least, so that the check for a full page runs on two or more of them and one
    // page has neighbours on both sides.
    ASSERT_GE(pages.size(), 3u);
    for (size_t p = 0; p < pages.size(); ++p) {
        SCOPED_TRACE("page " + std::to_string(p + 1));
        const auto& page = pages[p];
        EXPECT_DOUBLE_EQ(page.width, 612);
        EXPECT_DOUBLE_EQ(page.height, 792);
        ASSERT_FALSE(page.words.empty());
        // Taken as the top of the page; the depth of the text below is measured from this word.
        const double firstTop = page.words.front().yMin;
        EXPECT_NEAR(firstTop, 48, 0.5) << "the first line starts 48 points below the top";
        double lowest = 0;
        for (const auto& w : page.words) {
            EXPECT_GE(w.xMin, 48 - 0.5) << w.text.toStdString();
            // The right margin: 612 − 48 = 564, with half a point of tolerance for glyph edges.
            EXPECT_LE(w.xMax, 612 - 48 + 0.5) << w.text.toStdString();
            lowest = std::max(lowest, w.yMax);
        }
        // The height between the margins is 792 − 2 × 48 = 696 points.
        EXPECT_LE(lowest - firstTop, 696 + 0.5) << "text ends 48 points above the bottom";
        if (p + 1 < pages.size()) {
            // A page may end early by less than 40 points, because a line that no longer fits
            // moves to the next page. Text that stops above 656 points would mean a page broken
            // too soon. The last page is exempt.
            EXPECT_GT(lowest - firstTop, 696 - 40) << "a full page before the next one";
        }
    }
    // The title and the headings have the body size: no word is taller than a
    // body word.
    double tallest = 0;
    for (const auto& w : pages.front().words)
        tallest = std::max(tallest, w.yMax - w.yMin);
    // The limit is 13 × 1.5 = 19.5 points. A word's box is taller than its font size, so comparing
    // with 13 itself would fail for ordinary body text.
    EXPECT_LT(tallest, 13 * 1.5);
}

TEST_F(PdfExport, TheBodySizeIsClampedToTheOfferedSizes) {
    // Reads the file anew at each call and measures the first word on the first page, so it has to
    // be called after the write it is meant to measure. at() throws if the page or the word is
    // missing.
    const auto wordHeight = [&] {
        const auto pages = kr::test::pdfWords(path());
        return pages.at(0).words.at(0).yMax - pages.at(0).words.at(0).yMin;
    };
    ASSERT_EQ(write(longMeeting(), everything(), 13), Outcome::written);
    // The reference for the other sizes, measured rather than computed because a word's box
    // depends on the font as well.
    const double at13 = wordHeight();
    struct Case {
        qreal size;
        double offered;
    };
    // Too large a size ends at 18, and zero or a negative one at 9. A size that is not a number
    // falls back to 13, and 15, which is not offered, prints as 14.
    for (const Case& c :
         {Case{1e6, 18}, Case{0, 9}, Case{-5, 9}, Case{std::nan(""), 13}, Case{15, 14}}) {
        ASSERT_EQ(write(longMeeting(), everything(), c.size), Outcome::written) << c.size;
        // Height grows in proportion to the size: for 18 the word must be 18 / 13, about 1.38
        // times, as tall as at 13.
        EXPECT_NEAR(wordHeight(), at13 * c.offered / 13, 0.3) << c.size;
    }
}

TEST_F(PdfExport, TheStackedLayoutIsPrinted) {
    auto d = planningMeeting();
    // With true the translation is exported too; its headings carry the language code that is
    // looked for below.
    ASSERT_EQ(write(d, everything(true)), Outcome::written);
    const QString text = kr::test::pdfText(path());
    EXPECT_TRUE(text.contains("Transcript (de)"));
    EXPECT_TRUE(text.contains("Briefing (de)"));
    // The header of the side-by-side table in Markdown; the PDF must not print it as text.
    EXPECT_FALSE(text.contains("| Original |"));
    // Headings lose their marks; bullets show as bullets.
    EXPECT_FALSE(text.contains("## "));
    EXPECT_TRUE(text.contains(u'\u2022'));
    // The rule above the notice is printed as the text it is.
    bool rule = false;
    // Looks for a word that is exactly three dashes, so dashes inside a longer word do not count.
    for (const auto& page : kr::test::pdfWords(path()))
        for (const auto& word : page.words)
            rule = rule || word.text == "---";
    EXPECT_TRUE(rule);
}

TEST_F(PdfExport, ChineseJapaneseAndKoreanTextIsPrintedAsText) {
    auto d = planningMeeting();
    d.title = QStringLiteral("会議の記録");
    // 日, 一, 文, 長 and 見 share their glyphs with radicals in CJK fonts.
    d.transcript = QStringLiteral("今日は日本の予算について話しました。一つ目の文書は長いです。"
                                  "来週また会いましょう。\n\n我们讨论了预算，见面再谈。\n\n"
                                  "예산에 대해 이야기했습니다.");
    d.translatedTranscript.reset();
    ASSERT_EQ(write(d, everything()), Outcome::written);
    // Text extraction breaks lines where the page does and may put spaces between characters.
    // Removing both lets a phrase match across a line end, which is why the Korean phrase below is
    // written without its space.
    const QString text = kr::test::pdfText(path()).remove(u' ').remove(u'\n');
    // Compares code points, not looks: a character extracted as the radical that shares its glyph
    // would look right but fail here.
    for (const char* phrase : {"会議の記録", "今日は日本の予算", "一つ目の文書は長いです",
                               "来週また会いましょう", "我们讨论了预算，见面再谈", "예산에대해"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(phrase))) << phrase << "\n"
                                                              << text.toStdString();
}

TEST_F(PdfExport, WithoutASigningKeyTheFileIsSavedAndSaysWhy) {
    kr::test::ScopedMarkKeys noKey({.pdfSigningKey = false});
    ASSERT_EQ(write(longMeeting(), everything()), Outcome::noSigningKey);
    // The document information does not depend on the key: the AI subject is in the file even when
    // the statement is not.
    EXPECT_EQ(kr::test::pdfInfo(path()).value("Subject"), PdfDocumentInfo::subject());
    EXPECT_FALSE(PDFMark::verify(kr::test::readFile(path())).has_value());
    // Asserted before the first alert is read by index.
    ASSERT_EQ(user.alerts.size(), 1u);
    EXPECT_EQ(user.alerts[0].messageText,
              "The PDF was saved without the signed AI statement: no signing key is configured.");
    EXPECT_TRUE(user.alerts[0].informativeText.isEmpty()) << "not a glitch to retry";

    // A key whose public half is not the published one cannot be verified by
    // anyone: the same outcome.
    kr::test::ScopedMarkKeys unpublished({.publishMatchingPdfKey = false});
    EXPECT_EQ(write(longMeeting(), everything()), Outcome::noSigningKey);
}

TEST_F(PdfExport, FailuresLeaveTheOldFileAsItWas) {
    // A folder of its own, so that the listing below shows just the target and whatever an export
    // left beside it.
    const QString folder = dir.filePath("out");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString target = folder + "/minutes.pdf";
    const QByteArray old = "the user's old file";
    ASSERT_TRUE(kr::test::writeFile(target, old));

    {
        // The scope matters: the folder must be writable again before the next block, or that
        // export would fail for this reason instead of the size limit.
        kr::test::ReadOnlyFolder readOnly(folder);
        EXPECT_EQ(write(longMeeting(), everything(), 13, target), Outcome::failed);
    }
    {
        // The export needs more than 4096 bytes, so this one fails while data is being written
        // rather than when the file is opened.
        kr::test::FileSizeLimit fullDisk(4096);
        EXPECT_EQ(write(longMeeting(), everything(), 13, target), Outcome::failed);
    }
    // Checked after both failures, once the guards are gone. The old bytes can survive only if an
    // export does not write over the target before it is complete.
    EXPECT_EQ(kr::test::readFile(target), old);
    EXPECT_EQ(kr::test::folderEntries(folder), QStringList{"minutes.pdf"}) << "no temporary files";
    // One alert for each failed export, both with the same wording.
    ASSERT_EQ(user.alerts.size(), 2u);
    for (const auto& alert : user.alerts) {
        EXPECT_EQ(alert.messageText, "Couldn't save the export");
        EXPECT_TRUE(alert.informativeText.isEmpty());
    }

    // A complete export replaces it, and leaves nothing else behind.
    EXPECT_EQ(write(longMeeting(), everything(), 13, target), Outcome::written);
    EXPECT_TRUE(kr::test::readFile(target).startsWith("%PDF-"));
    EXPECT_EQ(kr::test::folderEntries(folder), QStringList{"minutes.pdf"});
}

TEST(PdfExportSigning, AFileTheStatementCannotReadIsRefusedAndUnchanged) {
    kr::test::ScopedMarkKeys keys;
    QTemporaryDir dir;
    // The same document with a cross-reference stream, which the update
    // reader refuses.
    const QString classic = dir.filePath("classic.pdf");
    const QString streams = dir.filePath("streams.pdf");
    ASSERT_TRUE(kr::test::writeFile(classic, kr::test::qtPdf()));
    // Object streams can be listed only in a cross-reference stream, so this option makes qpdf
    // write one in place of the classic table.
    ASSERT_EQ(kr::test::runTool("qpdf", {"--object-streams=generate", classic, streams}).exitCode,
              0);
    QByteArray pdf = kr::test::readFile(streams);
    // sign works on the array it is given, so the comparison needs a copy. QByteArray shares its
    // data until one side changes, and a change to pdf would leave this copy as it was.
    const QByteArray before = pdf;
    EXPECT_EQ(TranscriptExportWriter::sign(pdf, PDFMark::Content::briefing, Date::now()),
              TranscriptExportWriter::Signing::failed);
    EXPECT_EQ(pdf, before);

    // What the user is told then: the pages are fine, exporting again helps.
    const ExportAlert alert = ExportAlert::of(
        *TranscriptExportWriter::error(TranscriptExportWriter::PDFOutcome::unmarked));
    EXPECT_EQ(alert.messageText, "Couldn't save the export");
    EXPECT_EQ(alert.informativeText,
              "The pages are correct. Exporting again will produce a complete file.");
    // The codes keep the two failures apart: 2 for pages without their statement, 1 for an export
    // that failed altogether.
    EXPECT_EQ(TranscriptExportWriter::metadataError().code(), 2);
    EXPECT_EQ(ExportError::domain(), "KestrelRoom");
    EXPECT_EQ(TranscriptExportWriter::error(TranscriptExportWriter::PDFOutcome::failed)->code(), 1);
    EXPECT_FALSE(TranscriptExportWriter::error(TranscriptExportWriter::PDFOutcome::written));
}

TEST(PdfExportInformation, OtherEntriesStayAndTheTableStaysClassic) {
    const QByteArray original = kr::test::qtPdf(); // carries a title
    // The result is optional, and input that is not a PDF gives none, as the last line of the test
    // checks.
    const auto written = PdfDocumentInfo::withInformation(original, true);
    ASSERT_TRUE(written.has_value());
    QTemporaryDir dir;
    const QString path = dir.filePath("info.pdf");
    ASSERT_TRUE(kr::test::writeFile(path, *written));
    const auto info = kr::test::pdfInfo(path);
    // The title contains parentheses and ">>", which end strings and dictionaries in PDF syntax.
    // It comes through whole only if the information dictionary is read with its strings
    // respected.
    EXPECT_EQ(info.value("Title"), "Weekly sync (draft) >> notes");
    EXPECT_EQ(info.value("Creator"), "Kestrel Room");
    // The expected producer is read from the unchanged original, written to a second file, so the
    // test does not depend on the wording Qt puts there.
    EXPECT_EQ(info.value("Producer"), kr::test::pdfInfo([&] {
                                          const QString p = dir.filePath("original.pdf");
                                          kr::test::writeFile(p, original);
                                          return p;
                                      }())
                                          .value("Producer"));
    // The statement's update needs a classic table.
    const qsizetype at = written->lastIndexOf("startxref");
    ASSERT_GT(at, 0);
    // Skips the nine characters of "startxref" and takes the first line after it: from
    // "startxref\n1234\n%%EOF" it gets 1234, the byte position of the newest table.
    const qsizetype offset = written->mid(at + 9).trimmed().split('\n').first().toLongLong();
    // A classic table begins with the word "xref" at that position, whereas a cross-reference
    // stream begins with an object number.
    EXPECT_TRUE(written->mid(offset, 4) == "xref");
    EXPECT_FALSE(PdfDocumentInfo::withInformation("not a PDF", true).has_value());
}

// Pages to look at: the PDF and its first pages as PNG files in the folder
// KR_EXPORT_SHOTS names (a temporary folder otherwise).
TEST_F(PdfExport, ScreenRendersPagesToLookAt) {
    QString folder = qEnvironmentVariable("KR_EXPORT_SHOTS");
    // Without the variable the pictures go into the fixture's temporary folder and disappear with
    // it at the end of the test.
    if (folder.isEmpty())
        folder = dir.filePath("shots");
    ASSERT_TRUE(QDir().mkpath(folder));
    auto d = planningMeeting();
    d.transcript +=
        QStringLiteral("\n\n今日は日本の予算について話しました。一つ目の文書は長いです。");
    const QString pdf = folder + "/export.pdf";
    ASSERT_EQ(write(d, everything(true), 13, pdf), Outcome::written);
    // Renders pages 1 and 2 at 60 dots per inch, which keeps the pixel check below short.
    const auto render = kr::test::runTool(
        "pdftoppm", {"-png", "-r", "60", "-f", "1", "-l", "2", pdf, folder + "/export-page"});
    ASSERT_EQ(render.exitCode, 0) << render.err.toStdString();
    // pdftoppm pads page numbers to the width of the document's last one, so this name holds as
    // long as the export has fewer than ten pages.
    const QImage first(folder + "/export-page-1.png");
    // A null image has no pixels, and the loops below would pass without looking at anything. They
    // stop at column 38 although the margin is 48 / 72 × 60 = 40 pixels wide, which leaves two
    // pixels for softened glyph edges.
    ASSERT_FALSE(first.isNull());
    // Ink within the margins only: the left 48 points (40 pixels at 60 dpi)
    // stay white.
    for (int y = 0; y < first.height(); ++y)
        for (int x = 0; x < 38; ++x)
            ASSERT_EQ(first.pixelColor(x, y), QColor(Qt::white)) << x << "," << y;
}

namespace {

// The file without its creation time, which differs from one rendering to the
// next.
QByteArray timeless(QByteArray pdf) {
    static const QRegularExpression created(QStringLiteral(R"(/CreationDate \([^)]*\))"));
    // Latin-1 maps each byte to one character and back, so the compressed streams come through
    // unchanged; UTF-8 would damage them.
    return QString::fromLatin1(pdf).replace(created, QString()).toLatin1();
}

// Headings, bullets, bold runs, justified body text, empty paragraphs, a
// paragraph taller than most and paragraphs that end in a carriage return, so
// that every kind of spacing between two paragraphs falls on some slice's edge.
AttributedText variedText() {
    QString markdown;
    for (int i = 0; i < 12; ++i) {
        markdown += QStringLiteral("## Part %1\n\n").arg(i + 1);
        markdown += QStringLiteral("We went through the **open items** one by one and wrote down "
                                   "who follows up on each of them, so that nothing is lost.\n\n");
        markdown += QStringLiteral("- Send the notes\n- Book the room for **Thursday**\n\n");
        // True for i = 0, 4 and 8. The sentence has 40 characters, so 30 repeats make about 1200,
        // more than the slices of 1, 150 and 700 characters used below.
        if (i % 4 == 0)
            markdown +=
                QString(QStringLiteral("A long stretch of talk without a break. ")).repeated(30) +
                QStringLiteral("\n\n");
        // The extra line breaks in front add to those of the text before them, which gives the
        // empty paragraphs.
        markdown += QStringLiteral("\n\nThe next point waited.\n\n");
    }
    AttributedText text =
        BriefingAttributedText::make(markdown, kr::test::printedSecondary(), true, 13);
    // Borrows the style of the last paragraph, so the text needs at least one before this point.
    // The carriage returns come in as plain text and do not pass through the Markdown reader.
    const AttributedText returns =
        AttributedText::plain(u"Spoken on one line\r\nand the next\r\n\r\nthe end\r",
                              text.paragraphs().back().base, text.paragraphs().back().block);
    for (const auto& p : returns.paragraphs())
        text.appendParagraph(p);
    return text;
}

} // namespace

TEST(PdfRendering, SlicesPrintTheSamePagesAsOneDocument) {
    const QSizeF letter(612, 792);
    struct Case {
        const char* name;
        AttributedText text;
    };
    const std::vector<Case> cases = {
        {"no text", AttributedText()},
        {"one paragraph", BriefingAttributedText::make(QStringLiteral("Only this."),
                                                       kr::test::printedSecondary(), true, 13)},
        {"several pages of varied paragraphs", variedText()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // With the largest possible slice size the whole text is laid out in one go; this is the
        // reference for the sliced renderings.
        const auto whole =
            PdfRenderer::render(c.text, letter, std::numeric_limits<qsizetype>::max());
        ASSERT_TRUE(whole);
        // Makes sure the varied text really crosses several page breaks; on a single page the
        // comparison would prove little.
        if (std::string_view(c.name).starts_with("several")) {
            ASSERT_GE(whole->count, 4);
        }
        // One character is the extreme, with as many cuts as the renderer can make. The sizes
        // between move the cuts to other paragraphs, and the last is the renderer's own constant.
        for (const qsizetype slice :
             {qsizetype(1), qsizetype(150), qsizetype(700), PdfRenderer::sliceCharacters}) {
            SCOPED_TRACE("slices of " + std::to_string(slice) + " characters");
            const auto sliced = PdfRenderer::render(c.text, letter, slice);
            ASSERT_TRUE(sliced);
            EXPECT_EQ(sliced->count, whole->count);
            // Apart from the creation time the files must be equal byte for byte, so a line that
            // moves slightly at a slice's edge fails even when the page count agrees.
            EXPECT_EQ(timeless(sliced->pdf), timeless(whole->pdf));
        }
    }
}
