/*
 * Checks the signed statement that PDFMark puts into a PDF: the packet's text, signing, and what
 * verify reports for files that are intact, changed, signed twice or hold misleading text. Tests
 * that call sign first create a ScopedMarkKeys, and many work on samplePdf at the fixed
 * signingTime. signedWithPacket does the steps by hand (appending, message, signature put over the
 * placeholder), which lets a test pair a correct signature with text of its choice. verify gives
 * no value when it finds no statement, and otherwise the fields it read, with isValid telling
 * whether the statement holds.
 */
#include "KRMarks/PDFMark.h"
#include "MarkKeysTestSupport.h"
#include "PDFMarkTestSupport.h"

#include <gtest/gtest.h>

using kr::Date;
using kr::PDFMark;
using kr::test::classicPdf;
using kr::test::onePageObjects;
using kr::test::ScopedMarkKeys;
using Content = PDFMark::Content;

namespace {

const Date signingTime = Date::fromUnixSeconds(1735787045.75); // 2025-01-02T03:04:05.75Z

QByteArray samplePdf() {
    return classicPdf(onePageObjects(), " /Info 4 0 R /ID [<00112233> <44556677>]");
}

// An Ed25519 signature has 64 bytes, which base64 turns into 88 characters. The last opening tag
// is taken, so the file must hold one, and no such text may follow the packet, as it could in a
// copied catalog.
PDFMark::Range lastSignatureRange(const QByteArray& file) {
    const qsizetype open = file.lastIndexOf(PDFMark::signatureOpen.data());
    return {open + static_cast<qsizetype>(PDFMark::signatureOpen.size()), 88};
}

// Appends `packet` and signs it with `seed`, whatever the packet says: lets a
// test vary the statement's text and still hold a correct signature.
QByteArray signedWithPacket(const QByteArray& packet, const kr::Ed25519Seed& seed) {
    QByteArray out = PDFMark::appending(packet, samplePdf());
    const auto range = lastSignatureRange(out);
    const QByteArray m = PDFMark::message(out, range);
    const auto sig = kr::markcrypto::signDetached(
        std::span(reinterpret_cast<const unsigned char*>(m.constData()),
                  static_cast<size_t>(m.size())),
        seed);
    const std::string text = kr::markcrypto::base64(sig);
    // The 88 placeholder bytes give way to 88 others, so the offsets and /Length written by
    // appending stay right.
    out.replace(range.begin, 88, QByteArray::fromStdString(text));
    return out;
}

} // namespace

TEST(PDFMark, PacketShapeAndPlaceholderOffsets) {
    const auto h = static_cast<qsizetype>(PDFMark::namespaceHost.size());
    struct Case {
        Content content;
        qsizetype length;
        qsizetype placeholder;
    };
    // The length of namespaceHost goes into both numbers once. The second kind is 13 bytes longer,
    // 1072 against 1059, and its placeholder starts 13 bytes later, so the longer text stands
    // before the signature. The parts add up: 888 + 88 + 83 = 1059.
    for (const auto& c : {Case{Content::briefing, 1059 + h, 888 + h},
                          Case{Content::briefingWithTranscript, 1072 + h, 901 + h}}) {
        const QByteArray p = PDFMark::packet(c.content, signingTime);
        EXPECT_EQ(p.size(), c.length);
        EXPECT_EQ(p.mid(c.placeholder, 88), QByteArray(88, '='));
        EXPECT_EQ(p.mid(c.placeholder - 16, 16), QByteArray("<krai:Signature>"));
        EXPECT_EQ(p.size() - c.placeholder - 88, 83);
        EXPECT_EQ(p.count('\n'), 21);
        EXPECT_FALSE(p.contains('\r'));
        EXPECT_TRUE(
            p.startsWith("<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"));
        EXPECT_TRUE(p.endsWith("</x:xmpmeta>\n<?xpacket end=\"r\"?>"));
        // signingTime ends in .75; the fraction is cut off and not rounded up.
        EXPECT_TRUE(p.contains("   <xmp:MetadataDate>2025-01-02T03:04:05Z</xmp:MetadataDate>\n"));
    }
}

TEST(PDFMark, SignThenVerify) {
    ScopedMarkKeys keys;
    const QByteArray pdf = samplePdf();
    for (const auto content : {Content::briefing, Content::briefingWithTranscript}) {
        const QByteArray out = PDFMark::sign(pdf, content, signingTime);
        EXPECT_EQ(out.left(pdf.size()), pdf);
        const auto v = PDFMark::verify(out);
        ASSERT_TRUE(v);
        EXPECT_EQ(v->version, 1);
        EXPECT_EQ(v->content, content);
        EXPECT_EQ(v->date, Date::fromUnixSeconds(1735787045));
        EXPECT_TRUE(v->isValid);
        // Signing keeps every offset: the unsigned update differs only in the 88 bytes.
        const QByteArray unsigned_ = PDFMark::appending(PDFMark::packet(content, signingTime), pdf);
        ASSERT_EQ(unsigned_.size(), out.size());
        const auto r = lastSignatureRange(out);
        EXPECT_EQ(unsigned_.left(r.begin), out.left(r.begin));
        EXPECT_EQ(unsigned_.mid(r.begin + 88), out.mid(r.begin + 88));
        EXPECT_TRUE(out.mid(r.begin, 88).endsWith("=="));
    }
}

TEST(PDFMark, AnyChangeOutsideTheSignatureInvalidates) {
    ScopedMarkKeys keys;
    const QByteArray out = PDFMark::sign(samplePdf(), Content::briefing, signingTime);
    const auto r = lastSignatureRange(out);
    // The opening tag has 16 bytes and the closing tag 17, so begin - 17 is the byte right before
    // the element and begin + 88 + 17 the one right after it. Flipping the lowest bit always gives
    // another byte.
    for (const qsizetype pos : {qsizetype(0), qsizetype(20), r.begin - 17, r.begin + 88 + 17,
                                out.size() - 40, out.size() - 1}) {
        QByteArray bad = out;
        bad[pos] = static_cast<char>(bad[pos] ^ 0x01);
        const auto v = PDFMark::verify(bad);
        ASSERT_TRUE(v) << pos;
        // The statement can still be read after these changes, so its version and content are
        // reported beside the failed check.
        EXPECT_FALSE(v->isValid) << pos;
        EXPECT_EQ(v->version, 1);
        EXPECT_EQ(v->content, Content::briefing);
    }
    // Another well-formed signature (of another file) does not fit this one.
    const QByteArray other = PDFMark::sign(samplePdf() + "\n", Content::briefing, signingTime);
    QByteArray swapped = out;
    swapped.replace(r.begin, 88, other.mid(lastSignatureRange(other).begin, 88));
    EXPECT_FALSE(PDFMark::verify(swapped)->isValid);
    // The appended, still unsigned statement.
    const auto placeholder = PDFMark::verify(
        PDFMark::appending(PDFMark::packet(Content::briefing, signingTime), samplePdf()));
    // 88 equals signs have the right length but are no signature: the statement is read and does
    // not hold.
    ASSERT_TRUE(placeholder);
    EXPECT_FALSE(placeholder->isValid);
}

TEST(PDFMark, SignatureTextIsDecodedStrictly) {
    ScopedMarkKeys keys;
    const QByteArray out = PDFMark::sign(samplePdf(), Content::briefing, signingTime);
    const auto r = lastSignatureRange(out);
    static const QByteArray alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // The last character before "==" carries 4 padding bits; setting one gives
    // the same bytes to a lenient decoder.
    QByteArray padding = out;
    // Counted from 0, characters 86 and 87 are ==, so 85 is the last one that holds data: 2 bits
    // of the last byte and 4 padding bits. In a proper text these are zero, so the character is A,
    // Q, g or w, and index ^ 1 makes B, R, h or x of it.
    const qsizetype last = r.begin + 85;
    const auto index = alphabet.indexOf(out[last]);
    padding[last] = alphabet[index ^ 1];
    EXPECT_FALSE(PDFMark::verify(padding)->isValid);
    QByteArray spaced = out;
    spaced[r.begin + 10] = ' ';
    EXPECT_FALSE(PDFMark::verify(spaced)->isValid);

    // A byte >= 0x80 in place of a "/" of the signature: a lenient decoder
    // reads it as "/" and the statement would still verify.
    QByteArray slashed = out;
    // Another second changes the date and with it the signature; this goes on until one has a
    // slash. The date's text keeps its length, so r stays right for the new file.
    for (int second = 0; !slashed.mid(r.begin, 88).contains('/'); ++second)
        slashed = PDFMark::sign(samplePdf(), Content::briefing,
                                Date::fromUnixSeconds(signingTime.unixSeconds() + second));
    ASSERT_TRUE(PDFMark::verify(slashed)->isValid);
    const qsizetype slash = slashed.indexOf('/', r.begin);
    // 0xAF is the slash, 0x2F, with the top bit set.
    for (const char high : {'\x80', '\xAF', '\xC0', '\xFF'}) {
        QByteArray bad = slashed;
        bad[slash] = high;
        const auto v = PDFMark::verify(bad);
        ASSERT_TRUE(v);
        EXPECT_FALSE(v->isValid) << int(static_cast<unsigned char>(high));
    }
}

TEST(PDFMark, StatementFieldsAsRead) {
    ScopedMarkKeys keys;
    const QByteArray base = PDFMark::packet(Content::briefing, signingTime);
    // The packet is changed before it is appended, so /Length and the offsets fit the new text,
    // and a false isValid comes from the version and not from the structure or the signature.
    const auto withVersion = [&](const char* text) {
        QByteArray p = base;
        return p.replace("<krai:KeyVersion>1<", QByteArray("<krai:KeyVersion>") + text + "<");
    };
    struct Case {
        const char* version;
        std::int64_t expected;
        bool valid;
    };
    // Surrounding white space, a leading zero and a plus sign are accepted; the texts that are not
    // whole numbers read as 0. Versions other than 1 are reported but do not hold, although the
    // signature is correct.
    for (const auto& c :
         {Case{"1", 1, true}, Case{"01", 1, true}, Case{"+1", 1, true}, Case{" \n 1 \n", 1, true},
          Case{"1.0", 0, false}, Case{"", 0, false}, Case{"2", 2, false}, Case{"-1", -1, false}}) {
        const auto v = PDFMark::verify(signedWithPacket(withVersion(c.version), keys.pdfSeed));
        ASSERT_TRUE(v) << c.version;
        EXPECT_EQ(v->version, c.expected) << c.version;
        EXPECT_EQ(v->isValid, c.valid) << c.version;
    }

    const std::string raw(PDFMark::rawValue(Content::briefingWithTranscript));
    const auto withSource = [&](const std::string& text) {
        QByteArray p = base;
        return p.replace(
            QByteArray::fromStdString(std::string(PDFMark::rawValue(Content::briefing))),
            QByteArray::fromStdString(text));
    };
    // Surrounding white space is dropped, but the rest must match a known value in full; one more
    // letter leaves content empty.
    EXPECT_EQ(PDFMark::verify(signedWithPacket(withSource("\n  " + raw + " \t\n"), keys.pdfSeed))
                  ->content,
              Content::briefingWithTranscript);
    EXPECT_EQ(PDFMark::verify(signedWithPacket(withSource(raw + "x"), keys.pdfSeed))->content,
              std::nullopt);

    QByteArray noDate = base;
    // A fraction of a second is not accepted, so date stays empty, yet the statement holds: a date
    // that cannot be read does not change the verdict.
    noDate.replace("2025-01-02T03:04:05Z", "2025-01-02T03:04:05.5Z");
    const auto v = PDFMark::verify(signedWithPacket(noDate, keys.pdfSeed));
    EXPECT_EQ(v->date, std::nullopt);
    EXPECT_TRUE(v->isValid);
}

TEST(PDFMark, InternetDateTimes) {
    struct Case {
        const char* text;
        std::optional<double> unix;
    };
    // 05:04:05 at +02:00 and 23:04:05 of the day before at -04:00 are both 03:04:05 UTC. 2023 has
    // no 29 February, and the offset needs its colon.
    for (const auto& c :
         {Case{"2025-01-02T03:04:05Z", 1735787045.0},
          Case{"2025-01-02T05:04:05+02:00", 1735787045.0},
          Case{"2025-01-01T23:04:05-04:00", 1735787045.0},
          Case{"2024-02-29T00:00:00Z", 1709164800.0}, Case{"2023-02-29T00:00:00Z", std::nullopt},
          Case{"2025-01-02T03:04:05.1Z", std::nullopt}, Case{"2025-01-02 03:04:05Z", std::nullopt},
          Case{"2025-01-02T03:04:05", std::nullopt}, Case{"2025-13-02T03:04:05Z", std::nullopt},
          Case{"2025-01-02T03:04:05+0200", std::nullopt}}) {
        const auto d = PDFMark::parseInternetDateTime(c.text);
        EXPECT_EQ(d ? std::optional<double>(d->unixSeconds()) : std::nullopt, c.unix) << c.text;
    }
    EXPECT_EQ(PDFMark::internetDateTime(Date::fromUnixSeconds(0)),
              QByteArray("1970-01-01T00:00:00Z"));
    // Seconds are rounded down and not towards zero, so half a second before 1970 is still 1969.
    EXPECT_EQ(PDFMark::internetDateTime(Date::fromUnixSeconds(-0.5)),
              QByteArray("1969-12-31T23:59:59Z"));
    // A time beyond the year 9999 is held at that year's last second, since the format has four
    // digits for the year.
    EXPECT_EQ(PDFMark::internetDateTime(Date::fromUnixSeconds(1e300)),
              QByteArray("9999-12-31T23:59:59Z"));
}

TEST(PDFMark, FilesWithoutAReadableStatement) {
    EXPECT_EQ(PDFMark::verify(samplePdf()), std::nullopt);
    QByteArray shortSig =
        PDFMark::appending(PDFMark::packet(Content::briefing, signingTime), samplePdf());
    // 87 characters are no signature, and verify then finds no statement at all; the last call
    // checks an opening tag with nothing after it.
    shortSig.replace(QByteArray(88, '='), QByteArray(87, '='));
    EXPECT_EQ(PDFMark::verify(shortSig), std::nullopt);
    EXPECT_EQ(PDFMark::verify("<krai:Signature>"), std::nullopt);
}

TEST(PDFMark, SigningTwiceAppendsASecondStatement) {
    ScopedMarkKeys keys;
    const QByteArray once = PDFMark::sign(samplePdf(), Content::briefing, signingTime);
    const QByteArray twice =
        PDFMark::sign(once, Content::briefingWithTranscript, signingTime.addingSeconds(60));
    EXPECT_EQ(twice.left(once.size()), once);
    EXPECT_EQ(twice.count("<krai:Signature>"), 2);
    const auto v = PDFMark::verify(twice);
    ASSERT_TRUE(v);
    EXPECT_TRUE(v->isValid);
    EXPECT_EQ(v->content, Content::briefingWithTranscript);
    EXPECT_TRUE(twice.mid(once.size()).contains("/Metadata 6 0 R >>"));
    // The older statement is covered by the newer signature.
    QByteArray bad = twice;
    // The 16 skips the opening tag. Putting B for an A, and A for anything else, makes sure that
    // the byte really changes.
    const qsizetype olderSignature = once.lastIndexOf("<krai:Signature>") + 16;
    bad[olderSignature] = bad[olderSignature] == 'A' ? 'B' : 'A';
    EXPECT_FALSE(PDFMark::verify(bad)->isValid);
}

TEST(PDFMark, NoUsableSigningKeyLeavesTheFileUnsigned) {
    struct Case {
        const char* name;
        ScopedMarkKeys::Options options;
    };
    const std::vector<Case> cases = {
        {"no key file", {.pdfSigningKey = false}},
        {"key does not match the published key", {.publishMatchingPdfKey = false}},
    };
    const QByteArray pdf = samplePdf();
    for (const auto& c : cases) {
        ScopedMarkKeys keys(c.options);
        // EXPECT_THROW would not let the test look at failure(), hence the try block; without an
        // exception ADD_FAILURE reports the case.
        try {
            (void)PDFMark::sign(pdf, Content::briefing, signingTime);
            ADD_FAILURE() << c.name;
        } catch (const PDFMark::SigningError& e) {
            EXPECT_EQ(e.failure(), PDFMark::SigningFailure::noSigningKey) << c.name;
        }
    }
    {
        // With usable keys the structure error comes through as itself and not as a SigningError.
        ScopedMarkKeys keys;
        EXPECT_THROW((void)PDFMark::sign("not a pdf", Content::briefing, signingTime),
                     PDFMark::StructureError);
    }
}

// The input's catalog is copied after the packet, so statement text in one of
// its strings lies nearer the end than the packet itself; it must be neither
// believed nor signed in place of the packet.
TEST(PDFMark, StatementTextInTheCatalogIsNotTheStatement) {
    ScopedMarkKeys keys;
    const std::string transcriptSource(PDFMark::rawValue(Content::briefingWithTranscript));
    struct Case {
        const char* name;
        QByteArray note;
    };
    const std::vector<Case> cases = {
        {"another content kind", QByteArray("<Iptc4xmpExt:DigitalSourceType>") +
                                     QByteArray::fromStdString(transcriptSource) +
                                     "</Iptc4xmpExt:DigitalSourceType>"},
        {"an earlier date", "<xmp:MetadataDate>2019-05-06T07:08:09Z</xmp:MetadataDate>"},
        {"another key version", "<krai:KeyVersion>2</krai:KeyVersion>"},
        {"a damaged earlier packet",
         "<Iptc4xmpExt:DigitalSourceType><xmp:MetadataDate><krai:KeyVersion>"},
        {"a signature element", "<krai:Signature>" + QByteArray(88, 'A') + "</krai:Signature>"},
        {"an unfinished signature element", "<krai:Signature>AAAA"},
    };
    for (const auto& c : cases) {
        const QByteArray catalog = "<< /Type /Catalog /Pages 2 0 R /Note (" + c.note + ") >>";
        const QByteArray pdf = classicPdf({catalog, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                           "<< /Type /Page /Parent 2 0 R >>"});
        // lastSignatureRange is not used here, as the note can hold a later opening tag than the
        // packet.
        const QByteArray out = PDFMark::sign(pdf, Content::briefing, signingTime);
        // The copy of the catalog after the packet carries the text unchanged.
        EXPECT_TRUE(out.mid(out.lastIndexOf("<?xpacket end")).contains(c.note)) << c.name;
        const auto v = PDFMark::verify(out);
        ASSERT_TRUE(v) << c.name;
        EXPECT_TRUE(v->isValid) << c.name;
        EXPECT_EQ(v->version, 1) << c.name;
        EXPECT_EQ(v->content, Content::briefing) << c.name;
        EXPECT_EQ(v->date, Date::fromUnixSeconds(1735787045)) << c.name;
    }
}

// What verify() reads is the update appending() writes; a file whose update
// does not read as one has no statement that holds, whatever its text says.
TEST(PDFMark, AStatementOutsideTheUpdateIsNotValid) {
    ScopedMarkKeys keys;
    const QByteArray out = PDFMark::sign(samplePdf(), Content::briefing, signingTime);
    const auto packet = PDFMark::statementPacket(out);
    ASSERT_TRUE(packet);
    EXPECT_TRUE(out.mid(packet->begin, packet->length).startsWith("<?xpacket begin="));
    EXPECT_TRUE(out.mid(packet->begin, packet->length).endsWith("<?xpacket end=\"r\"?>"));
    // The last byte of each text becomes 9, which damages the stream's length, the catalog's
    // header and the end of the catalog without moving anything.
    for (const char* change : {"/Length 1", "endstream\nendobj\n1 0 obj", "/Metadata 5 0 R >>"}) {
        QByteArray bad = out;
        const qsizetype at = bad.lastIndexOf(change);
        ASSERT_GE(at, 0) << change;
        bad[at + qsizetype(qstrlen(change)) - 1] = '9';
        const auto v = PDFMark::verify(bad);
        ASSERT_TRUE(v) << change;
        // The signature element is still there, so verify gives a value, but with its fields at
        // their defaults; a file without a statement gives no value.
        EXPECT_EQ(*v, PDFMark::Verification{}) << change;
    }
}
