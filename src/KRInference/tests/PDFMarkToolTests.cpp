// Marked files from real producers must stay valid PDFs with a readable XMP
// packet for independent tools, not just for our own reader.
#include "KRInference/PDFMark.h"
#include "MarkKeysTestSupport.h"
#include "PDFMarkTestSupport.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using kr::Date;
using kr::PDFMark;
using kr::test::ScopedMarkKeys;

namespace {

// An exit code of -1 stands for a tool that is not installed, did not finish in time or crashed,
// so a check for 0 fails in those cases too.
struct ToolRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Looks the program up on the PATH first, so that a missing tool leaves a readable reason in err
// for the failing test to print.
ToolRun run(const QString& program, const QStringList& args) {
    ToolRun r;
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty()) {
        r.err = "not installed: " + program.toUtf8();
        return r;
    }
    QProcess p;
    p.start(path, args);
    // Gives the tool up to 60 seconds. On a timeout the result keeps its defaults, with no output
    // collected.
    if (!p.waitForFinished(60000))
        return r;
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

// A short write counts as a failure, so no tool is run on a truncated file.
bool write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Qt's PDF engine without text (text needs a GUI application for its font
// database): vector shapes, an embedded image and document information.
QByteArray qtPdf() {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner scope matters: the painter is destroyed first and ends the document, then the
        // writer, and only after that are the bytes complete enough to return.
        QPdfWriter writer(&buffer);
        // Parentheses and ">>" are PDF delimiters, so this title would mislead a parser that
        // searches the bytes for the end of a string or dictionary.
        writer.setTitle(QStringLiteral("Weekly sync (draft) >> notes"));
        writer.setCreator(QStringLiteral("Kestrel Room"));
        QPainter painter(&writer);
        painter.drawRect(100, 100, 2000, 1000);
        painter.drawEllipse(300, 1500, 800, 400);
        QImage image(16, 16, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        painter.drawImage(QRect(2500, 2500, 600, 600), image);
        writer.newPage();
        painter.drawLine(0, 0, 3000, 3000);
    }
    return bytes;
}

// Has qpdf rewrite a small PDF in its plain QDF form, without object streams. A failure at some
// step returns an empty array, which checkMarkedFile rejects at its start.
QByteArray qpdfQdf(const QTemporaryDir& dir) {
    const QString in = dir.filePath("plain.pdf");
    const QString out = dir.filePath("qdf.pdf");
    if (!write(in, kr::test::classicPdf(kr::test::onePageObjects())))
        return {};
    const auto r = run("qpdf", {"--qdf", "--object-streams=disable", in, out});
    if (r.exitCode != 0)
        return {};
    QFile f(out);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Signs the PDF, then has qpdf, pdfinfo and xmllint judge the result before our own verify does.
// It returns void because the ASSERT macros need that; a failed one leaves this function but not
// the calling test.
void checkMarkedFile(const QByteArray& pdf, const QTemporaryDir& dir, const QString& name) {
    SCOPED_TRACE(name.toStdString());
    ASSERT_FALSE(pdf.isEmpty());
    const QByteArray marked =
        PDFMark::sign(pdf, PDFMark::Content::briefingWithTranscript, Date::fromUnixSeconds(1.7e9));
    const QString path = dir.filePath(name + "-marked.pdf");
    ASSERT_TRUE(write(path, marked));

    const auto check = run("qpdf", {"--check", path});
    EXPECT_EQ(check.exitCode, 0) << check.out.toStdString() << check.err.toStdString();

    const auto meta = run("pdfinfo", {"-meta", path});
    EXPECT_EQ(meta.exitCode, 0) << meta.err.toStdString();
    EXPECT_TRUE(meta.out.contains("<krai:Signature>")) << meta.out.toStdString();
    EXPECT_TRUE(meta.out.contains("compositeWithTrainedAlgorithmicMedia"));

    // Searches from the end to get the last packet in the file, in case the producer had written
    // one before it.
    const qsizetype begin = marked.lastIndexOf("<?xpacket begin=");
    // The closing marker is 19 characters long, so end lies just past it and the extracted packet
    // includes it.
    const qsizetype end = marked.lastIndexOf("<?xpacket end=\"r\"?>") + 19;
    const QString xmp = dir.filePath(name + ".xmp");
    ASSERT_TRUE(write(xmp, marked.mid(begin, end - begin)));
    const auto xml = run("xmllint", {"--noout", xmp});
    EXPECT_EQ(xml.exitCode, 0) << xml.err.toStdString();

    const auto v = PDFMark::verify(marked);
    ASSERT_TRUE(v);
    EXPECT_TRUE(v->isValid);
    QByteArray flipped = marked;
    // The xor flips one bit and so is certain to change the byte. The mark must still be found,
    // but no longer count as valid.
    flipped[flipped.size() / 3] = static_cast<char>(flipped[flipped.size() / 3] ^ 0x20);
    EXPECT_FALSE(PDFMark::verify(flipped)->isValid);
}

} // namespace

TEST(PDFMarkTools, MarkedFilesOfOtherProducersStayValid) {
    // Declared first and therefore destroyed last, so it stays in place for all signing and
    // verifying in this test.
    ScopedMarkKeys keys;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    checkMarkedFile(qtPdf(), dir, "qt");
    const QByteArray qdf = qpdfQdf(dir);
    // Also fails when qpdf produced nothing, since the array is then empty.
    EXPECT_TRUE(qdf.contains("/ID"));
    checkMarkedFile(qdf, dir, "qdf");
    // A file marked twice is still one valid document.
    const QByteArray twice = PDFMark::sign(
        PDFMark::sign(qtPdf(), PDFMark::Content::briefing, Date::fromUnixSeconds(1.7e9)),
        PDFMark::Content::briefing, Date::fromUnixSeconds(1.8e9));
    const QString path = dir.filePath("twice.pdf");
    ASSERT_TRUE(write(path, twice));
    const auto check = run("qpdf", {"--check", path});
    EXPECT_EQ(check.exitCode, 0) << check.out.toStdString() << check.err.toStdString();
    // If exiftool is not installed, out is empty and this check fails with the reason from err.
    const auto exif = run("exiftool", {"-XMP:all", "-s", path});
    EXPECT_TRUE(exif.out.contains("KeyVersion"))
        << exif.out.toStdString() << exif.err.toStdString();
}
