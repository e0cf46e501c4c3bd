/*
 * Gives a test its own signing, report and watermark keys, written to a temporary directory and
 * installed through the process-wide MarkKeys::setFiles. The constructor remembers the previous
 * files, and the destructor puts them back, so an instance must outlive all signing and verifying
 * that relies on its keys. Nested instances unwind in reverse order.
 */
#pragma once

#include "KRMarks/MarkKeys.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <random>
#include <string>

namespace kr::test {

// A throw-away key: the system's random source, no cryptographic library needed
// by the tests that include this.
inline Ed25519Seed randomSeed() {
    std::random_device random;
    Ed25519Seed seed{};
    for (auto& byte : seed)
        byte = static_cast<unsigned char>(random() & 0xFF);
    return seed;
}

inline std::string base64Of(const Ed25519Seed& bytes) {
    return markcrypto::base64(bytes);
}

// Throw-away key files for the life of a test; the configured files come back
// afterwards.
class ScopedMarkKeys {
public:
    struct Options {
        bool pdfSigningKey = true;
        bool publishMatchingPdfKey = true; // false: publish some other key
        std::string watermarkKey = "0x5EED1234";
        bool reportKey = true;
    };

    // Both seeds are drawn and their public keys published even when an option leaves the private
    // key file out. That allows a test where a mark can be verified but not made.
    explicit ScopedMarkKeys(Options options) : saved_(MarkKeys::files()) {
        pdfSeed = randomSeed();
        reportSeed = randomSeed();
        const Ed25519Seed other = randomSeed();
        const auto pdfPublic =
            markcrypto::publicKey(options.publishMatchingPdfKey ? pdfSeed : other);
        MarkKeys::Files f;
        if (options.pdfSigningKey)
            f.pdfSigningKey = write("pdf.key", base64Of(pdfSeed) + "\n");
        if (options.reportKey)
            f.reportKey = write("report.key", base64Of(reportSeed));
        if (!options.watermarkKey.empty())
            f.watermarkKey = write("watermark.key", options.watermarkKey + "\n");
        f.publishedKeys = write("published.keys",
                                "# test keys\npdf-statement 1 " + markcrypto::base64(pdfPublic) +
                                    "\ndetector-report 1 " +
                                    markcrypto::base64(markcrypto::publicKey(reportSeed)) + "\n");
        // Installed last, when all the files named in it exist.
        MarkKeys::setFiles(f);
    }
    // A separate constructor, because a default argument `= {}` above would need the member
    // initialisers of Options before the enclosing class is complete.
    ScopedMarkKeys() : ScopedMarkKeys(Options{}) {}
    // Runs before dir_ is destroyed, so MarkKeys no longer names the files when they are deleted.
    ~ScopedMarkKeys() { MarkKeys::setFiles(saved_); }
    ScopedMarkKeys(const ScopedMarkKeys&) = delete;
    ScopedMarkKeys& operator=(const ScopedMarkKeys&) = delete;

    Ed25519Seed pdfSeed{};
    Ed25519Seed reportSeed{};

private:
    // Aborts on failure because the fatal assertions of GoogleTest cannot be used in a function
    // that returns a value.
    std::string write(const char* name, const std::string& text) {
        const QString path = dir_.filePath(QString::fromLatin1(name));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            std::abort();
        f.write(text.data(), static_cast<qint64>(text.size()));
        return path.toStdString();
    }

    MarkKeys::Files saved_;
    QTemporaryDir dir_;
};

} // namespace kr::test
