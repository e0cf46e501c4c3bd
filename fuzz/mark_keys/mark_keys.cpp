// The key files of the AI marks: the user's mark-keys file, then, after
// "--8<--" lines, the published keys file, a PDF signing key file and a
// watermark key file. Reading them never fails, and a signing key is only
// ever handed out as the pair of the key published for its version.
#include "FuzzSupport.h"
#include "KRMarks/MarkKeys.h"

#include <QFile>

using kr::MarkKeys;
namespace markcrypto = kr::markcrypto;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto p = kr::fuzz::parts(data, size, 4);
    const auto write = [](const char* name, const std::string& content) {
        const QString path =
            kr::fuzz::writeScratch(QLatin1String(name), QByteArray::fromStdString(content));
        // The user's private keys count only in a file of its owner alone.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        return path.toStdString();
    };
    MarkKeys::Files files;
    files.userKeys = write("MarkKeys.conf", p[0]);
    files.publishedKeys = write("published.keys", p[1]);
    files.pdfSigningKey = write("pdf.key", p[2]);
    files.watermarkKey = write("watermark.key", p[3]);
    MarkKeys::setFiles(files);

    const auto status = MarkKeys::pdfSigningKeyStatus(1);
    const auto key = MarkKeys::pdfSigningKey(1);
    kr::fuzz::expect(key.has_value() == (status.state == MarkKeys::PdfKeyState::ready),
                     "a signing key and its status disagree");
    const auto published = MarkKeys::pdfPublishedKeys();
    if (key) {
        kr::fuzz::expect(markcrypto::publicKey(key->seed) == key->publicKey,
                         "a signing key with another public half");
        const auto text = published.find(1);
        kr::fuzz::expect(text != published.end(), "a signing key of an unpublished version");
        const auto decoded = markcrypto::decodeBase64(text->second);
        kr::fuzz::expect(decoded && decoded->size() == key->publicKey.size() &&
                             std::equal(decoded->begin(), decoded->end(), key->publicKey.begin()),
                         "a signing key that is not the published key's pair");
    }
    (void)MarkKeys::reportPublishedKeys();
    (void)MarkKeys::reportSigningKey();
    (void)MarkKeys::watermarkKey();
    (void)MarkKeys::parseWatermarkKey(p[3]);
    (void)markcrypto::decodeBase64(p[2]);
    return 0;
}
