// Any document handed to sign(): it is refused (StructureError) or comes back
// as the input with one update appended, and that update verifies as valid
// with exactly the content kind and date that were signed, in a catalog with
// exactly one /Metadata entry.
#include "FuzzSupport.h"
#include "KRMarks/PDFMark.h"
#include "MarkKeysTestSupport.h"
#include "PDFTokens.h"

#include <algorithm>
#include <cmath>

using kr::PDFMark;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Throw-away keys for the life of the process.
    static const kr::test::ScopedMarkKeys keys;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    // The first byte chooses the content kind and the date.
    const auto content =
        data[0] & 1 ? PDFMark::Content::briefingWithTranscript : PDFMark::Content::briefing;
    const double seconds = 1735787045.0 + double(data[0]) * 86400.0 * 97.0;
    const QByteArray pdf = kr::fuzz::bytes(data + 1, size - 1);
    QByteArray out;
    try {
        out = PDFMark::sign(pdf, content, kr::Date::fromUnixSeconds(seconds));
    } catch (const PDFMark::StructureError&) {
        // Refused only where the update cannot be appended: one that can be
        // is also one the signer finds again.
        bool appends = true;
        try {
            (void)PDFMark::appending(PDFMark::packet(content, kr::Date::fromUnixSeconds(seconds)),
                                     pdf);
        } catch (const PDFMark::StructureError&) {
            appends = false;
        }
        kr::fuzz::expect(!appends, "a document refused although its update appends");
        return 0;
    }
    kr::fuzz::expect(out.startsWith(pdf), "signing changed the document's own bytes");
    const auto v = PDFMark::verify(out);
    kr::fuzz::expect(v.has_value(), "a signed file without a statement");
    kr::fuzz::expect(v->isValid, "a signed file that does not verify");
    kr::fuzz::expect(v->content == content, "verified with another content kind");
    kr::fuzz::expect(v->version == PDFMark::version, "verified with another key version");
    kr::fuzz::expect(v->date == kr::Date::fromUnixSeconds(std::floor(seconds)),
                     "verified with another date");
    // The new catalog follows the packet's stream; read as PDF reads it, it
    // names one metadata stream, the new one.
    const QByteArrayView update = QByteArrayView(out).sliced(pdf.size());
    const qsizetype streamEnd = update.indexOf("\nendstream\nendobj\n");
    const auto catalog = PDFMark::dictionary(streamEnd + 18, update);
    const auto entries = catalog ? kr::pdftokens::entries(*catalog) : std::nullopt;
    kr::fuzz::expect(streamEnd >= 0 && entries.has_value(), "a signed catalog that does not read");
    const auto metadata = std::count_if(entries->begin(), entries->end(), [](const auto& e) {
        return e.key == QByteArrayView("Metadata");
    });
    kr::fuzz::expect(metadata == 1, "a signed catalog with another /Metadata beside the new one");
    return 0;
}
