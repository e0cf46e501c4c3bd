// Prints "name: value unit" lines: the time to sign and append the AI
// statement to a 50 MB PDF, to verify it, and to run sha256sum over the same
// file in the same run (the signature hashes the whole file, so that is the
// floor to compare against).
#include "KRMarks/PDFMark.h"

#include "BenchSupport.h"
#include "KRMarks/MarkKeys.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace {

using kr::bench::Clock;

double ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// A classic one-page PDF whose page content is one big stream of noise.
QByteArray bigPdf(qsizetype streamBytes) {
    // The fixed seed gives the same bytes on each run, so the timings of two runs cover the same
    // input.
    std::mt19937_64 rng(42);
    // The buffer starts uninitialized and the loop fills it in whole 8-byte words, so streamBytes
    // should be a multiple of 8, as main's 52,428,800 is.
    QByteArray data(streamBytes, Qt::Uninitialized);
    for (qsizetype i = 0; i + 8 <= data.size(); i += 8) {
        const auto v = rng();
        std::memcpy(data.data() + i, &v, 8);
    }
    QByteArray pdf = "%PDF-1.4\n";
    std::vector<qsizetype> offsets;
    // Notes the offset before appending, and takes the object's number from the count after the
    // push: the first call writes "1 0 obj" at offset 9, just past the header line. The calls have
    // to stay in this order, because the bodies refer to one another by number.
    const auto object = [&](const QByteArray& body) {
        offsets.push_back(pdf.size());
        pdf += QByteArray::number(static_cast<qulonglong>(offsets.size())) + " 0 obj\n" + body +
               "\nendobj\n";
    };
    object("<< /Type /Catalog /Pages 2 0 R >>");
    object("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>");
    // Object 4 bypasses the lambda, so its offset is recorded by hand, before its first byte;
    // without it the table would lack the entry that "0 5" promises.
    offsets.push_back(pdf.size());
    pdf += "4 0 obj\n<< /Length " + QByteArray::number(data.size()) + " >>\nstream\n";
    pdf += data;
    pdf += "\nendstream\nendobj\n";
    // Taken before the table is appended, since startxref has to give the position of the word
    // "xref" itself.
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 5\n0000000000 65535 f \n";
    // Entries have a fixed width of 20 bytes, line end included, hence the zero padding: offset 9
    // becomes "0000000009 00000 n ".
    for (qsizetype o : offsets)
        pdf += QByteArray::number(o).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size 5 /Root 1 0 R /ID [<0011> <2233>] >>\nstartxref\n" +
           QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

// Figures are printed without the locale (QCoreApplication adopts the user's).
void line(const char* name, double value, int decimals, const char* unit) {
    char buf[64];
    // to_chars writes no terminating null, so the length goes to printf as the precision; if the
    // value does not fit, that length is 0 and the value is left blank.
    const auto [p, ec] =
        std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    std::printf("%s: %.*s %s\n", name, ec == std::errc() ? static_cast<int>(p - buf) : 0, buf,
                unit);
}

// A partial write counts as failure too. The file is closed on return, before anything reads it by
// path.
bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;

    // Throw-away keys: the benchmark never sees a real one.
    kr::Ed25519Seed seed{};
    std::random_device rd;
    for (auto& b : seed)
        b = static_cast<unsigned char>(rd());
    // Derived from the seed that is written as the signing key; the two files must hold a matching
    // pair for the verification in each round to succeed.
    const std::string pk = kr::markcrypto::base64(kr::markcrypto::publicKey(seed));
    const QString keyPath = dir.filePath("pdf.key");
    const QString publishedPath = dir.filePath("published.keys");
    if (!writeFile(keyPath, QByteArray::fromStdString(kr::markcrypto::base64(seed))) ||
        !writeFile(publishedPath, QByteArray::fromStdString("pdf-statement 1 " + pk + "\n")))
        return 1;
    kr::MarkKeys::Files keys;
    keys.pdfSigningKey = keyPath.toStdString();
    keys.publishedKeys = publishedPath.toStdString();
    kr::MarkKeys::setFiles(keys);

    const QByteArray pdf = bigPdf(50 * 1024 * 1024);
    const QString pdfPath = dir.filePath("big.pdf");
    if (!writeFile(pdfPath, pdf))
        return 1;

    constexpr int rounds = 5;
    std::vector<double> signTimes, verifyTimes, shaTimes;
    QByteArray marked;
    const kr::Date at = kr::Date::fromUnixSeconds(1.7e9);
    // Each round signs the unmarked pdf again, so statements do not pile up and the input size
    // stays constant.
    for (int i = 0; i < rounds; ++i) {
        const auto t0 = Clock::now();
        marked = kr::PDFMark::sign(pdf, kr::PDFMark::Content::briefing, at);
        const auto t1 = Clock::now();
        const auto v = kr::PDFMark::verify(marked);
        const auto t2 = Clock::now();
        // Checked after t2, outside both timings. A failure ends the run before any figure is
        // printed.
        if (!v || !v->isValid) {
            std::fprintf(stderr, "pdfmark: the signed file did not verify\n");
            return 1;
        }
        const QByteArray command = "sha256sum '" + QFile::encodeName(pdfPath) + "' > /dev/null";
        // The interval includes starting the shell and the sha256sum process, and the file hashed
        // is the one without the statement.
        const auto t3 = Clock::now();
        if (std::system(command.constData()) != 0) {
            std::fprintf(stderr, "pdfmark: sha256sum failed\n");
            return 1;
        }
        const auto t4 = Clock::now();
        signTimes.push_back(ms(t1 - t0));
        verifyTimes.push_back(ms(t2 - t1));
        shaTimes.push_back(ms(t4 - t3));
    }

    const double sign = kr::bench::median(signTimes);
    const double verify = kr::bench::median(verifyTimes);
    const double sha = kr::bench::median(shaTimes);
    line("pdfmark_file_size", static_cast<double>(pdf.size()) / (1024.0 * 1024.0), 1, "MB");
    line("sign_append_50mb", sign, 1, "ms");
    line("verify_50mb", verify, 1, "ms");
    line("sha256sum_50mb", sha, 1, "ms");
    // A ratio of the two medians, not of paired rounds: 120 ms against 100 ms prints 1.20.
    line("sign_append_vs_sha256sum", sign / sha, 2, "x");
    return 0;
}
