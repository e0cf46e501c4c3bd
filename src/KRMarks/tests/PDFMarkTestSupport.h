/*
 * Builds small PDF files in memory for the tests: onePageObjects gives the object bodies, and
 * classicPdf numbers them, records where each starts and writes the table from that.
 */
#pragma once

#include <QByteArray>
#include <vector>

namespace kr::test {

// A small well-formed PDF with a classic cross-reference table: objects
// numbered from 1 in the given order, a trailer of /Size and /Root 1 0 R plus
// `trailerExtra`.
inline QByteArray classicPdf(const std::vector<QByteArray>& objects,
                             const QByteArray& trailerExtra = {}) {
    QByteArray pdf = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    std::vector<qsizetype> offsets;
    for (size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(pdf.size());
        pdf += QByteArray::number(static_cast<qulonglong>(i + 1)) + " 0 obj\n" + objects[i] +
               "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(static_cast<qulonglong>(objects.size() + 1)) +
           "\n0000000000 65535 f \n";
    // Ten digits and these 10 bytes make the 20-byte entry that the tests count on.
    for (qsizetype o : offsets)
        pdf += QByteArray::number(o).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(static_cast<qulonglong>(objects.size() + 1)) +
           " /Root 1 0 R" + trailerExtra + " >>\nstartxref\n" + QByteArray::number(xref) +
           "\n%%EOF\n";
    return pdf;
}

// The catalog must come first, as classicPdf writes /Root 1 0 R. Object 4 is an information
// dictionary, in use just when trailerExtra names it; trailerExtra needs a leading space.
inline std::vector<QByteArray> onePageObjects(const QByteArray& catalog = {}) {
    return {catalog.isEmpty() ? QByteArray("<< /Type /Catalog /Pages 2 0 R >>") : catalog,
            "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>",
            "<< /Title (Minutes) /Producer (test) >>"};
}

} // namespace kr::test
