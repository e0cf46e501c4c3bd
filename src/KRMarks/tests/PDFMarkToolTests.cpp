// Marked files from real producers must stay valid PDFs with a readable XMP
// packet for independent tools, not just for our own reader.
#include "KRMarks/PDFMark.h"
#include "MarkKeysTestSupport.h"
#include "PDFMarkTestSupport.h"
#include "PDFToolTestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

using kr::Date;
using kr::PDFMark;
using kr::test::classicPdf;
using kr::test::onePageObjects;
using kr::test::qtPdf;
using kr::test::runTool;
using kr::test::ScopedMarkKeys;

namespace {

// Has qpdf rewrite a minimal one-page file in its QDF form, without object streams. Any failure to
// write, run or read gives an empty array, which the first assertion of checkMarkedFile turns into
// a failed test.
QByteArray qpdfQdf(const QTemporaryDir& dir) {
    const QString in = dir.filePath("plain.pdf");
    const QString out = dir.filePath("qdf.pdf");
    if (!kr::test::writeFile(in, kr::test::classicPdf(kr::test::onePageObjects())))
        return {};
    const auto r = runTool("qpdf", {"--qdf", "--object-streams=disable", in, out});
    if (r.exitCode != 0)
        return {};
    QFile f(out);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Signs `pdf` once and shows the result to qpdf, pdfinfo and xmllint, then to our own verifier.
// `name` keeps the files of different inputs apart in the shared directory. A failing ASSERT
// leaves only this function, so the calling test goes on with its next input.
void checkMarkedFile(const QByteArray& pdf, const QTemporaryDir& dir, const QString& name) {
    SCOPED_TRACE(name.toStdString());
    ASSERT_FALSE(pdf.isEmpty());
    const QByteArray marked =
        PDFMark::sign(pdf, PDFMark::Content::briefingWithTranscript, Date::fromUnixSeconds(1.7e9));
    const QString path = dir.filePath(name + "-marked.pdf");
    ASSERT_TRUE(kr::test::writeFile(path, marked));

    const auto check = runTool("qpdf", {"--check", path});
    EXPECT_EQ(check.exitCode, 0) << check.out.toStdString() << check.err.toStdString();

    const auto meta = runTool("pdfinfo", {"-meta", path});
    EXPECT_EQ(meta.exitCode, 0) << meta.err.toStdString();
    // pdfinfo prints the metadata stream the catalog refers to, so a packet that is in the file
    // but not referenced fails here.
    EXPECT_TRUE(meta.out.contains("<krai:Signature>")) << meta.out.toStdString();
    EXPECT_TRUE(meta.out.contains("compositeWithTrainedAlgorithmicMedia"));

    // Takes the last packet, so that one written earlier in the file is not checked instead. 19 is
    // the length of the end marker, which must stay in the slice for the packet to be complete.
    const qsizetype begin = marked.lastIndexOf("<?xpacket begin=");
    const qsizetype end = marked.lastIndexOf("<?xpacket end=\"r\"?>") + 19;
    const QString xmp = dir.filePath(name + ".xmp");
    ASSERT_TRUE(kr::test::writeFile(xmp, marked.mid(begin, end - begin)));
    const auto xml = runTool("xmllint", {"--noout", xmp});
    EXPECT_EQ(xml.exitCode, 0) << xml.err.toStdString();

    const auto v = PDFMark::verify(marked);
    ASSERT_TRUE(v);
    EXPECT_TRUE(v->isValid);
    // XOR with 0x20 flips one bit, so the byte changes whatever its value and the length stays the
    // same: in a file of 3000 bytes, byte 1000. verify must still return a result, with isValid
    // false.
    QByteArray flipped = marked;
    flipped[flipped.size() / 3] = static_cast<char>(flipped[flipped.size() / 3] ^ 0x20);
    EXPECT_FALSE(PDFMark::verify(flipped)->isValid);
}

} // namespace

TEST(PDFMarkTools, MarkedFilesOfOtherProducersStayValid) {
    ScopedMarkKeys keys;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    checkMarkedFile(qtPdf(), dir, "qt");
    const QByteArray qdf = qpdfQdf(dir);
    // Confirms that this input brings an /ID of its own, so that signing a file which already has
    // one is covered.
    EXPECT_TRUE(qdf.contains("/ID"));
    checkMarkedFile(qdf, dir, "qdf");
    // A file marked twice is still one valid document.
    const QByteArray twice = PDFMark::sign(
        PDFMark::sign(qtPdf(), PDFMark::Content::briefing, Date::fromUnixSeconds(1.7e9)),
        PDFMark::Content::briefing, Date::fromUnixSeconds(1.8e9));
    const QString path = dir.filePath("twice.pdf");
    ASSERT_TRUE(kr::test::writeFile(path, twice));
    const auto check = runTool("qpdf", {"--check", path});
    EXPECT_EQ(check.exitCode, 0) << check.out.toStdString() << check.err.toStdString();
    // With -s exiftool prints tag names instead of descriptions, which is why KeyVersion is one
    // word here.
    const auto exif = runTool("exiftool", {"-XMP:all", "-s", path});
    EXPECT_TRUE(exif.out.contains("KeyVersion"))
        << exif.out.toStdString() << exif.err.toStdString();
}

// Catalogs whose earlier /Metadata entry a byte search for "/Metadata", white
// space and a reference misses: after a comment (PDF white space), after NUL,
// with its name written with a #xx escape, or with a value that is no
// reference. Signed, each holds one /Metadata, the new one, for every reader;
// what only looks like an entry (inside a string, a comment) stays as it was.
TEST(PDFMarkTools, ASignedCatalogHoldsExactlyOneMetadataEntry) {
    ScopedMarkKeys keys;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The NUL case is joined from parts: conversion from a C string ends at the first NUL, and
    // within one literal \0 followed by 4 would read as the octal escape \04.
    const std::vector<std::pair<const char*, QByteArray>> catalogs = {
        {"comment", "<< /Type /Catalog /Pages 2 0 R /Metadata%c\n4 0 R >>"},
        {"NUL", QByteArray("<< /Type /Catalog /Metadata") + '\0' + "4 0 R /Pages 2 0 R >>"},
        {"escaped name", "<< /Type /Catalog /Pages 2 0 R /Met#61data 4 0 R >>"},
        {"no reference", "<< /Type /Catalog /Metadata null /Pages 2 0 R >>"},
        {"direct dictionary", "<< /Type /Catalog /Metadata << /A [1 (x) <41>] >> /Pages 2 0 R >>"},
        {"comment holding >>", "<< /Type /Catalog /Pages 2 0 R % not the end >>\n>>"},
        {"comment last", "<< /Type /Catalog /Metadata 4 0 R /Pages 2 0 R %last\n>>"},
        {"string", "<< /Type /Catalog /Pages 2 0 R /Note (/Metadata 4 0 R) >>"},
    };
    for (const auto& [name, catalog] : catalogs) {
        SCOPED_TRACE(name);
        const QByteArray pdf = classicPdf(onePageObjects(catalog));
        const QByteArray marked =
            PDFMark::sign(pdf, PDFMark::Content::briefing, Date::fromUnixSeconds(1.7e9));
        const QString path = dir.filePath(QString::fromLatin1(name) + ".pdf");
        ASSERT_TRUE(kr::test::writeFile(path, marked));
        const auto check = runTool("qpdf", {"--check", path});
        EXPECT_EQ(check.exitCode, 0) << check.out.toStdString() << check.err.toStdString();
        // qpdf only warns about a repeated dictionary key, so the text of both output streams is
        // searched.
        EXPECT_FALSE((check.out + check.err).contains("duplicate")) << check.err.toStdString();
        const auto catalogObject = runTool("qpdf", {"--show-object=1", path});
        EXPECT_EQ(catalogObject.exitCode, 0) << catalogObject.err.toStdString();
        EXPECT_TRUE(catalogObject.out.contains("/Metadata 5 0 R"))
            << catalogObject.out.toStdString();
        EXPECT_TRUE(catalogObject.err.isEmpty()) << catalogObject.err.toStdString();
        EXPECT_TRUE(PDFMark::verify(marked)->isValid);
    }
    // Relies on the string case staying last in the list. Only the bytes after the last stream are
    // searched, so a copy of the string earlier in the file does not count.
    const QByteArray withString =
        PDFMark::sign(classicPdf(onePageObjects(catalogs.back().second)),
                      PDFMark::Content::briefing, Date::fromUnixSeconds(1.7e9));
    EXPECT_TRUE(withString.mid(withString.lastIndexOf("endstream")).contains("(/Metadata 4 0 R)"));
}
