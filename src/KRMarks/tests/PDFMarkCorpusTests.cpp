// Signing a set of real and damaged PDFs, as users' files and other producers'
// output may be: wrong offsets, broken /Prev chains, cross-reference streams,
// encryption, linearization. Each file is either refused with the typed
// structure error or signed so that the original bytes stay an exact prefix,
// qpdf judges the result no worse than the original, no page is lost and the
// statement verifies.
#include "KRMarks/PDFMark.h"
#include "MarkKeysTestSupport.h"
#include "PDFMarkTestSupport.h"
#include "PDFToolTestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

using kr::Date;
using kr::PDFMark;
using kr::test::classicPdf;
using kr::test::onePageObjects;
using kr::test::runTool;
using kr::test::ScopedMarkKeys;

namespace {

enum class Expect { signs, refused };

struct CorpusFile {
    QString name;
    QByteArray bytes;
    Expect expect;
};

class Corpus {
public:
    Corpus() { EXPECT_TRUE(dir_.isValid()); }

    QString path(const QString& name) const { return dir_.filePath(name); }

    // `input` rewritten by qpdf with the given options; empty when qpdf fails.
    QByteArray qpdf(const QByteArray& input, const QStringList& options) {
        const QString in = path(QStringLiteral("qpdf-in-%1.pdf").arg(++count_));
        const QString out = path(QStringLiteral("qpdf-out-%1.pdf").arg(count_));
        if (!kr::test::writeFile(in, input))
            return {};
        const auto r = runTool("qpdf", QStringList(options) << in << out);
        // 3: written, with warnings about the input.
        if (r.exitCode != 0 && r.exitCode != 3) {
            ADD_FAILURE() << "qpdf " << options.join(' ').toStdString() << ": "
                          << r.err.toStdString();
            return {};
        }
        return kr::test::readFile(out);
    }

    // How qpdf judges a file: 0 clean, 1 warnings, 2 errors (or not a PDF).
    int checkRank(const QByteArray& file) {
        const QString p = path(QStringLiteral("check-%1.pdf").arg(++count_));
        if (!kr::test::writeFile(p, file))
            return 2;
        const auto r = runTool("qpdf", {"--check", p});
        return r.exitCode == 0 ? 0 : r.exitCode == 3 ? 1 : 2;
    }

    std::optional<int> pages(const QByteArray& file) {
        const QString p = path(QStringLiteral("pages-%1.pdf").arg(++count_));
        if (!kr::test::writeFile(p, file))
            return std::nullopt;
        const auto r = runTool("qpdf", {"--show-npages", p});
        bool ok = false;
        const int n = r.out.trimmed().toInt(&ok);
        if ((r.exitCode != 0 && r.exitCode != 3) || !ok)
            return std::nullopt;
        return n;
    }

private:
    QTemporaryDir dir_;
    int count_ = 0;
};

qsizetype newestSection(const QByteArray& pdf) {
    return static_cast<qsizetype>(*PDFMark::integer(pdf.lastIndexOf("startxref") + 9, pdf));
}

// The newest trailer dictionary: after "trailer" of a classic table, or the
// dictionary of a cross-reference stream.
QByteArray newestTrailer(const QByteArray& pdf) {
    const qsizetype section = newestSection(pdf);
    const qsizetype at =
        pdf.mid(section).startsWith("xref") ? pdf.indexOf("trailer", section) : section;
    return PDFMark::dictionary(at, pdf).value_or(QByteArray());
}

// The cross-reference offset of the catalog in the newest classic table (one
// subsection from 0) moved by `delta` bytes.
QByteArray withCatalogEntryMoved(QByteArray pdf, qsizetype delta) {
    const auto root = PDFMark::reference("Root", newestTrailer(pdf));
    const qsizetype section = newestSection(pdf);
    const qsizetype entries = pdf.indexOf('\n', pdf.indexOf('\n', section) + 1) + 1;
    const qsizetype entry = entries + 20 * static_cast<qsizetype>(root->number);
    const qsizetype offset = pdf.mid(entry, 10).toLongLong();
    pdf.replace(entry, 10, QByteArray::number(offset + delta).rightJustified(10, '0'));
    return pdf;
}

// Every "n" entry of every classic table set to offset 0, as in the first pass
// of a linearizing writer.
QByteArray withZeroOffsets(QByteArray pdf) {
    for (qsizetype p = pdf.indexOf(" 00000 n"); p >= 10; p = pdf.indexOf(" 00000 n", p + 1))
        pdf.replace(p - 10, 10, "0000000000");
    return pdf;
}

// An incremental update that changes nothing but names `prev` as /Prev.
QByteArray withPrevUpdate(const QByteArray& pdf, const QByteArray& prev) {
    const QByteArray trailer = newestTrailer(pdf);
    const auto root = PDFMark::reference("Root", trailer);
    const auto size = PDFMark::integerEntry("Size", trailer);
    QByteArray out = pdf;
    if (!out.endsWith('\n'))
        out += '\n';
    const qsizetype y = out.size();
    out += "xref\n0 1\n0000000000 65535 f \ntrailer\n<< /Size " + QByteArray::number(*size) +
           " /Root " + QByteArray::number(root->number) + " " +
           QByteArray::number(root->generation) + " R /Prev " + prev + " >>\nstartxref\n" +
           QByteArray::number(y) + "\n%%EOF\n";
    return out;
}

// The one-page document written with CR LF line ends throughout, entries of
// the table ending in "\r\n".
QByteArray crlfPdf() {
    QByteArray pdf = "%PDF-1.4\r\n";
    std::vector<qsizetype> offsets;
    const auto objects = onePageObjects();
    for (size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(pdf.size());
        pdf += QByteArray::number(qulonglong(i + 1)) + " 0 obj\r\n" + objects[i] + "\r\nendobj\r\n";
    }
    const qsizetype xref = pdf.size();
    pdf += "xref\r\n0 5\r\n0000000000 65535 f\r\n";
    for (qsizetype o : offsets)
        pdf += QByteArray::number(o).rightJustified(10, '0') + " 00000 n\r\n";
    pdf += "trailer\r\n<< /Size 5 /Root 1 0 R /Info 4 0 R >>\r\nstartxref\r\n" +
           QByteArray::number(xref) + "\r\n%%EOF\r\n";
    return pdf;
}

} // namespace

TEST(PDFMarkCorpus, EveryFileIsRefusedOrSignedSoundly) {
    ScopedMarkKeys keys;
    Corpus corpus;
    const QByteArray own = classicPdf(onePageObjects(), " /Info 4 0 R /ID [<00112233> <44556677>]");
    const QByteArray qt = kr::test::qtPdf();
    const QByteArray qdf = corpus.qpdf(own, {"--qdf", "--object-streams=disable"});
    const QByteArray linearized = corpus.qpdf(qt, {"--linearize", "--object-streams=disable"});
    const QByteArray xrefStream = corpus.qpdf(qt, {"--object-streams=generate"});
    const QByteArray rc4 = corpus.qpdf(qt, {"--object-streams=disable", "--allow-weak-crypto",
                                            "--encrypt", "user", "owner", "40", "--"});
    const QByteArray aes128 = corpus.qpdf(
        qt, {"--object-streams=disable", "--encrypt", "", "owner", "128", "--use-aes=y", "--"});
    const QByteArray aes256 = corpus.qpdf(qt, {"--encrypt", "", "owner", "256", "--"});
    const QByteArray marked =
        PDFMark::sign(qt, PDFMark::Content::briefing, Date::fromUnixSeconds(1.7e9));
    const qsizetype ownSection = newestSection(own);
    const qsizetype streamSection = newestSection(xrefStream);
    QByteArray startxrefOff = own;
    startxrefOff.replace(startxrefOff.lastIndexOf("startxref\n") + 10,
                         QByteArray::number(ownSection).size(), QByteArray::number(ownSection + 3));

    const std::vector<CorpusFile> files = {
        {"own writer", own, Expect::signs},
        {"Qt's writer", qt, Expect::signs},
        {"qpdf QDF form", qdf, Expect::signs},
        {"already marked", marked, Expect::signs},
        {"linearized", linearized, Expect::signs},
        {"CR LF line ends", crlfPdf(), Expect::signs},
        {"garbage after the end", own + QByteArray("\0\0junk\xff\n", 9), Expect::signs},
        {"catalog entry on the line break before it", withCatalogEntryMoved(own, -1),
         Expect::signs},
        {"catalog entry 8 bytes too far", withCatalogEntryMoved(own, 8), Expect::refused},
        {"catalog entry into another object", withCatalogEntryMoved(qt, 40), Expect::refused},
        {"all offsets 0", withZeroOffsets(own), Expect::refused},
        {"linearized, offsets 0", withZeroOffsets(linearized), Expect::refused},
        {"startxref 3 bytes off", startxrefOff, Expect::refused},
        {"truncated", own.left(own.size() - 40), Expect::refused},
        {"/Prev into the body", withPrevUpdate(own, "20"), Expect::refused},
        {"/Prev past the end", withPrevUpdate(own, "999999"), Expect::refused},
        {"/Prev to itself", withPrevUpdate(own, QByteArray::number(own.size())), Expect::refused},
        {"/Prev to the older table", withPrevUpdate(own, QByteArray::number(ownSection)),
         Expect::signs},
        {"/Prev to a cross-reference stream",
         withPrevUpdate(xrefStream, QByteArray::number(streamSection)), Expect::refused},
        {"cross-reference stream", xrefStream, Expect::refused},
        {"encrypted, RC4 40-bit", rc4, Expect::refused},
        {"encrypted, AES-128", aes128, Expect::refused},
        {"encrypted, AES-256", aes256, Expect::refused},
    };

    for (const auto& f : files) {
        SCOPED_TRACE(f.name.toStdString());
        ASSERT_FALSE(f.bytes.isEmpty());
        std::optional<QByteArray> out;
        try {
            out = PDFMark::sign(f.bytes, PDFMark::Content::briefingWithTranscript,
                                Date::fromUnixSeconds(1.75e9));
        } catch (const PDFMark::StructureError&) {
        }
        EXPECT_EQ(out.has_value(), f.expect == Expect::signs);
        if (!out)
            continue;
        EXPECT_EQ(out->left(f.bytes.size()), f.bytes);
        EXPECT_LE(corpus.checkRank(*out), corpus.checkRank(f.bytes));
        const auto before = corpus.pages(f.bytes);
        if (before) {
            EXPECT_EQ(corpus.pages(*out), before);
        }
        const auto v = PDFMark::verify(*out);
        ASSERT_TRUE(v);
        EXPECT_TRUE(v->isValid);
        EXPECT_EQ(v->content, PDFMark::Content::briefingWithTranscript);
    }
}
