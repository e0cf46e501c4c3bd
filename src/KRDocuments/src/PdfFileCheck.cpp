/*
 * Decides whether a PDF was written out whole. A cheap look at the last bytes comes first and
 * turns away a file that was cut short; only then is the document parsed, its pages counted and
 * its streams decoded.
 */
#include "KRDocuments/PdfFileCheck.h"

#include <charconv>
#include <exception>
#include <qpdf/Pl_Discard.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

namespace kr {

namespace {

bool isWhite(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\0';
}

} // namespace

// Follows the end of the file back to its cross-reference table. A tail of
// "startxref\n1234\n%%EOF\n" passes when "xref" stands at byte 1234, or after white space from
// there.
bool PdfFileCheck::endsProperly(const QByteArray& pdf) {
    qsizetype end = pdf.size();
    while (end > 0 && (pdf[end - 1] == '\n' || pdf[end - 1] == '\r'))
        --end;
    static const QByteArray eof = "%%EOF";
    if (end < eof.size() || QByteArrayView(pdf).sliced(end - eof.size(), eof.size()) != eof)
        return false;
    end -= eof.size();
    static const QByteArray startxref = "startxref";
    // The last one counts, as an updated file holds an earlier one for each previous state.
    const qsizetype at = QByteArrayView(pdf).first(end).lastIndexOf(startxref);
    if (at < 0)
        return false;
    qsizetype i = at + startxref.size();
    // from_chars skips no white space itself.
    while (i < end && isWhite(pdf[i]))
        ++i;
    long long offset = -1;
    const auto [stop, ec] = std::from_chars(pdf.constData() + i, pdf.constData() + end, offset);
    // The table must lie before the keyword that points to it. This also keeps the slice below
    // within the data.
    if (ec != std::errc() || offset < 0 || offset >= at)
        return false;
    for (const char* c = stop; c < pdf.constData() + end; ++c)
        if (!isWhite(*c))
            return false;
    qsizetype x = static_cast<qsizetype>(offset);
    while (x < at && isWhite(pdf[x]))
        ++x;
    // Only a classic table passes; a cross-reference stream starts with an object number instead.
    return QByteArrayView(pdf).sliced(x).startsWith("xref");
}

bool PdfFileCheck::isComplete(const QByteArray& pdf, std::optional<int> expectedPages) {
    if (!endsProperly(pdf))
        return false;
    try {
        QPDF document;
        document.setSuppressWarnings(true);
        document.setAttemptRecovery(false);
        document.processMemoryFile("export", pdf.constData(), static_cast<size_t>(pdf.size()));
        const auto pages = QPDFPageDocumentHelper(document).getAllPages();
        // Without an expected count, any number of pages is accepted.
        if (expectedPages && static_cast<int>(pages.size()) != *expectedPages)
            return false;
        // Every stream decodes: page contents, fonts and images alike.
        for (QPDFObjectHandle object : document.getAllObjects()) {
            if (!object.isStream())
                continue;
            // A filter that cannot be undone at this level (an image's own
            // compression) passes the data on as it is; damage is a warning.
            Pl_Discard discard;
            object.pipeStreamData(&discard, 0, qpdf_dl_generalized, false, false);
        }
        // Decoding damage may be recorded without an exception, so the warnings are read after the
        // loop.
        return !document.anyWarnings();
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace kr
