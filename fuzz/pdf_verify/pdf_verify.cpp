// Any file offered as a marked PDF: verify() never fails, and what it calls
// valid is a statement the published key signed, whose fields are those of
// the signed packet. The key here is one of the target's own, so only a
// statement this target signed can be valid: the input is signed first when
// it starts with "%S" (the rest then is the document), which lets the
// mutations reach signed files.
#include "FuzzSupport.h"
#include "KRMarks/PDFMark.h"
#include "MarkKeysTestSupport.h"

using kr::PDFMark;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Throw-away keys for the life of the process.
    static const kr::test::ScopedMarkKeys keys;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QByteArray file = kr::fuzz::bytes(data, size);
    bool signedHere = false;
    if (file.startsWith("%S")) {
        try {
            file = PDFMark::sign(file.mid(2), PDFMark::Content::briefing,
                                 kr::Date::fromUnixSeconds(1735787045));
            signedHere = true;
        } catch (const PDFMark::StructureError&) {
        }
    }
    const auto v = PDFMark::verify(file);
    if (signedHere)
        kr::fuzz::expect(v && v->isValid && v->content == PDFMark::Content::briefing,
                         "a statement signed here that does not verify as signed");
    if (v && v->isValid) {
        // Valid means: the published version, a signature over every byte but
        // its own, and fields read from the one packet it covers.
        kr::fuzz::expect(v->version == PDFMark::version, "valid with another key version");
        const auto packet = PDFMark::statementPacket(file);
        kr::fuzz::expect(packet.has_value(), "valid without a packet in the update");
    }
    return 0;
}
