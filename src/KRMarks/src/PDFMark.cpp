/*
 * Builds, signs and checks an AI-content statement carried by a PDF as an XMP metadata packet.
 * Signing makes a packet with a placeholder signature, appends it to the document as an
 * incremental update, hashes the result around the placeholder and writes the base64 signature
 * over it in place. Verification finds the packet through the same structural lookup, reads its
 * fields, rebuilds the same message and checks it against the published key of the stated version.
 * Both directions share the tags, the fixed signature length and the message layout, so a change
 * to one of these must suit both.
 */
#include "KRMarks/PDFMark.h"

#include "KRMarks/MarkKeys.h"
#include "PDFMarkBytes.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <sodium.h>

namespace kr {

namespace {

// These strings are written into the packet and compared byte for byte when it is read back, so
// editing one makes statements already written with it lose their content kind.
constexpr std::string_view trainedAlgorithmicMedia =
    "http://cv.iptc.org/newscodes/digitalsourcetype/trainedAlgorithmicMedia";
constexpr std::string_view compositeWithTrainedAlgorithmicMedia =
    "http://cv.iptc.org/newscodes/digitalsourcetype/compositeWithTrainedAlgorithmicMedia";

QByteArrayView view(std::string_view s) {
    return QByteArrayView(s.data(), static_cast<qsizetype>(s.size()));
}

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // The year is counted from March, which puts the leap day last and keeps the month formula
    // free of leap cases. 2024-03-01 gives era 5, yoe 24, doy 0 and doe 8766, so 730485 + 8766 -
    // 719468 = day 19783.
    y -= m <= 2;
    // Division truncates toward zero, so negative years are shifted first to round down: January
    // of year 0 becomes y = -1, era -1, yoe 399.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// Inverse of daysFromCivil, using the same March-based years: day 19783 gives doe 8766, yoe 24,
// doy 0 and so 2024-03-01.
void civilFromDays(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    // Takes the leap days out before dividing by 365. The last term matters only on the final day
    // of an era: doe 146096 gives 145999 / 365 = 399, where 146000 would give a year 400 that the
    // era does not have.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
}

void appendTwo(QByteArray& out, unsigned v) {
    out.append(static_cast<char>('0' + v / 10 % 10));
    out.append(static_cast<char>('0' + v % 10));
}

// Reads exactly count ASCII digits; a sign, a space or a text that ends too soon gives nothing.
std::optional<unsigned> fixedDigits(std::string_view s, size_t at, size_t count) {
    if (at + count > s.size())
        return std::nullopt;
    unsigned v = 0;
    for (size_t i = at; i < at + count; ++i) {
        if (!pdfbytes::isDigit(s[i]))
            return std::nullopt;
        v = v * 10 + static_cast<unsigned>(s[i] - '0');
    }
    return v;
}

// The 88 bytes between the last opening tag and the closing tag after it.
std::optional<PDFMark::Range> signatureRange(QByteArrayView file, qsizetype offset = 0) {
    // The search starts from the last opening tag, and a body of any other length is refused. The
    // length is that of 64 signature bytes in padded base64: 22 groups of 4 characters, 88 in all.
    const qsizetype open = file.lastIndexOf(view(PDFMark::signatureOpen));
    if (open < 0)
        return std::nullopt;
    const qsizetype begin = open + static_cast<qsizetype>(PDFMark::signatureOpen.size());
    const qsizetype close = file.indexOf(view(PDFMark::signatureClose), begin);
    if (close < 0 || close - begin != PDFMark::signatureLength)
        return std::nullopt;
    return PDFMark::Range{offset + begin, PDFMark::signatureLength};
}

// The signature of the newest statement's packet. Only that packet is read:
// the copied catalog after it is the input's text, and a statement-like string
// there must neither be signed nor be believed.
std::optional<PDFMark::Range> packetSignatureRange(QByteArrayView file,
                                                   std::optional<PDFMark::Range> packet) {
    if (!packet)
        return std::nullopt;
    // The search runs inside the slice, so the packet's start is added back to give a range in
    // whole-file positions, which message and the in-place write in sign expect.
    return signatureRange(file.sliced(packet->begin, packet->length), packet->begin);
}

} // namespace

std::string_view PDFMark::rawValue(Content content) {
    return content == Content::briefing ? trainedAlgorithmicMedia
                                        : compositeWithTrainedAlgorithmicMedia;
}

// Inverse of rawValue. The match is exact, so an unknown source type gives nothing rather than a
// nearest guess.
std::optional<PDFMark::Content> PDFMark::content(std::string_view raw) {
    if (raw == trainedAlgorithmicMedia)
        return Content::briefing;
    if (raw == compositeWithTrainedAlgorithmicMedia)
        return Content::briefingWithTranscript;
    return std::nullopt;
}

std::map<std::int64_t, std::vector<unsigned char>> PDFMark::publicKeys() {
    std::map<std::int64_t, std::vector<unsigned char>> keys;
    // A key text that does not decode keeps its version with an empty key; the length check in
    // verify then treats it like a version without a key.
    for (const auto& [v, text] : MarkKeys::pdfPublishedKeys())
        keys.emplace(v, markcrypto::decodeBase64(text).value_or(std::vector<unsigned char>{}));
    return keys;
}

// Asks for the key of the same version that packet writes into KeyVersion, so verify looks up the
// matching public key.
std::optional<MarkKeys::SigningKey> PDFMark::signingKey() {
    return MarkKeys::pdfSigningKey(version);
}

// Prefix of every signed message, which keeps a signature made here from fitting a bare digest.
// Changing a byte of it, the final line feed included, invalidates all signatures made before.
QByteArray PDFMark::domain() {
    return QByteArrayLiteral("Kestrel Room AI statement, signed digest of the document\n");
}

QByteArray PDFMark::internetDateTime(Date date) {
    // Years 0 to 9999 are what the four-digit form can hold.
    const double unix = std::clamp(std::floor(date.unixSeconds()), -62167219200.0, 253402300799.0);
    // NaN passes through floor and clamp unchanged, and converting it to an integer would be
    // undefined, so it becomes the epoch.
    const auto seconds = static_cast<std::int64_t>(std::isnan(unix) ? 0.0 : unix);
    std::int64_t days = seconds / 86400;
    std::int64_t rest = seconds % 86400;
    // The remainder of a negative time is negative, so a day is borrowed: -1 gives day -1 and rest
    // 86399, which prints as 1969-12-31T23:59:59Z.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    std::int64_t y = 0;
    unsigned m = 0, d = 0;
    civilFromDays(days, y, m, d);
    QByteArray out;
    char buf[24];
    const auto [p, ec] = std::to_chars(buf, buf + sizeof buf, y);
    (void)ec;
    // Pads the year to four digits; the clamp above keeps it from being negative or longer. Year
    // 63 prints as 0063.
    for (auto len = p - buf; len < 4; ++len)
        out.append('0');
    out.append(buf, p - buf);
    out.append('-');
    appendTwo(out, m);
    out.append('-');
    appendTwo(out, d);
    out.append('T');
    appendTwo(out, static_cast<unsigned>(rest / 3600));
    out.append(':');
    appendTwo(out, static_cast<unsigned>(rest / 60 % 60));
    out.append(':');
    appendTwo(out, static_cast<unsigned>(rest % 60));
    out.append('Z');
    return out;
}

std::optional<Date> PDFMark::parseInternetDateTime(std::string_view s) {
    // YYYY-MM-DDTHH:MM:SS then Z or +hh:mm / -hh:mm, nothing more.
    const auto year = fixedDigits(s, 0, 4);
    const auto month = fixedDigits(s, 5, 2);
    const auto day = fixedDigits(s, 8, 2);
    const auto hour = fixedDigits(s, 11, 2);
    const auto minute = fixedDigits(s, 14, 2);
    const auto second = fixedDigits(s, 17, 2);
    // The digit checks come first on purpose: seconds at 17 and 18 exist only in a text of at
    // least 19 bytes, which makes the indexing here and the substr(19) below valid.
    if (!year || !month || !day || !hour || !minute || !second || s[4] != '-' || s[7] != '-' ||
        s[10] != 'T' || s[13] != ':' || s[16] != ':')
        return std::nullopt;
    // February is given 29 days here, and the leap test refuses the 29th in common years. A leap
    // second, written as 60, is refused too.
    static constexpr unsigned monthDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (*year % 4 == 0 && *year % 100 != 0) || *year % 400 == 0;
    if (*month < 1 || *month > 12 || *day < 1 || *day > monthDays[*month - 1] ||
        (*month == 2 && *day == 29 && !leap) || *hour > 23 || *minute > 59 || *second > 59)
        return std::nullopt;
    std::int64_t offset = 0;
    const std::string_view zone = s.substr(19);
    if (zone == "Z") {
        offset = 0;
    } else if (zone.size() == 6 && (zone[0] == '+' || zone[0] == '-') && zone[3] == ':') {
        const auto oh = fixedDigits(zone, 1, 2);
        const auto om = fixedDigits(zone, 4, 2);
        if (!oh || !om || *oh > 23 || *om > 59)
            return std::nullopt;
        // The zone is how far local time runs ahead of UTC, so it is subtracted below:
        // 12:00:00+02:00 gives 7200 and becomes 10:00:00Z.
        offset = (zone[0] == '-' ? -1 : 1) * static_cast<std::int64_t>(*oh * 3600 + *om * 60);
    } else {
        return std::nullopt;
    }
    const std::int64_t unix =
        daysFromCivil(*year, *month, *day) * 86400 + *hour * 3600 + *minute * 60 + *second - offset;
    return Date::fromUnixSeconds(static_cast<double>(unix));
}

// Builds the complete packet before any signature exists. Apart from the signature, its text is
// covered by the signed digest, so the wording, version and date cannot change afterwards without
// failing verification.
QByteArray PDFMark::packet(Content content, Date date) {
    QByteArray p;
    p.reserve(1200);
    p.append("<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n");
    p.append("<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n");
    p.append(" <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n");
    p.append("  <rdf:Description rdf:about=\"\"\n");
    p.append("    xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"\n");
    p.append("    xmlns:dc=\"http://purl.org/dc/elements/1.1/\"\n");
    p.append("    xmlns:Iptc4xmpExt=\"http://iptc.org/std/Iptc4xmpExt/2008-02-29/\"\n");
    p.append("    xmlns:krai=\"https://");
    p.append(view(namespaceHost));
    p.append("/ns/ai-mark/1.0/\">\n");
    p.append("   <xmp:CreatorTool>Kestrel Room</xmp:CreatorTool>\n");
    p.append("   <xmp:MetadataDate>");
    p.append(internetDateTime(date));
    p.append("</xmp:MetadataDate>\n");
    p.append("   <dc:description>\n");
    p.append("    <rdf:Alt>\n");
    p.append("     <rdf:li xml:lang=\"x-default\">AI-generated content. The briefing in this "
             "document was generated by AI.</rdf:li>\n");
    p.append("    </rdf:Alt>\n");
    p.append("   </dc:description>\n");
    p.append("   <Iptc4xmpExt:DigitalSourceType>");
    p.append(view(rawValue(content)));
    p.append("</Iptc4xmpExt:DigitalSourceType>\n");
    p.append("   <krai:KeyVersion>");
    p.append(QByteArray::number(static_cast<qlonglong>(version)));
    p.append("</krai:KeyVersion>\n");
    p.append("   ");
    p.append(view(signatureOpen));
    // Holds the signature's place at its final length. Because sign overwrites it without moving a
    // byte, the stream length and cross-reference offsets written by appending stay correct.
    p.append(QByteArray(signatureLength, '='));
    p.append(view(signatureClose));
    p.append('\n');
    p.append("  </rdf:Description>\n");
    p.append(" </rdf:RDF>\n");
    p.append("</x:xmpmeta>\n");
    p.append("<?xpacket end=\"r\"?>");
    return p;
}

// The message is the domain text followed by the SHA-256 of the file without the excluded range,
// since a signature cannot cover itself. For 1000 bytes and a range of 88 at 600, bytes 0 to 599
// and 688 to 999 are hashed as one stream.
QByteArray PDFMark::message(QByteArrayView file, Range excluding) {
    // Both ends are clamped to the file, so a range reaching outside it cannot make the hash read
    // out of bounds or get a negative length.
    const qsizetype begin = std::clamp<qsizetype>(excluding.begin, 0, file.size());
    const qsizetype end = std::clamp<qsizetype>(begin + excluding.length, begin, file.size());
    crypto_hash_sha256_state state;
    crypto_hash_sha256_init(&state);
    crypto_hash_sha256_update(&state, reinterpret_cast<const unsigned char*>(file.data()),
                              static_cast<unsigned long long>(begin));
    crypto_hash_sha256_update(&state, reinterpret_cast<const unsigned char*>(file.data()) + end,
                              static_cast<unsigned long long>(file.size() - end));
    std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
    crypto_hash_sha256_final(&state, digest.data());
    QByteArray m = domain();
    m.append(reinterpret_cast<const char*>(digest.data()), static_cast<qsizetype>(digest.size()));
    return m;
}

// Returns the text of the last such element. The opening tag must match exactly, without
// attributes, and entities are not decoded; an absent element gives nothing, an empty one an empty
// string.
std::optional<QString> PDFMark::value(std::string_view element, QByteArrayView file) {
    QByteArray open = "<";
    open.append(view(element));
    open.append('>');
    QByteArray close = "</";
    close.append(view(element));
    close.append('>');
    const qsizetype o = file.lastIndexOf(open);
    if (o < 0)
        return std::nullopt;
    const qsizetype begin = o + open.size();
    const qsizetype c = file.indexOf(close, begin);
    if (c < 0)
        return std::nullopt;
    // Trimmed on bytes first, so a large element costs no extra decoding.
    return QString::fromUtf8(pdfbytes::trimmed(file.sliced(begin, c - begin))).trimmed();
}

// Returns a marked copy and leaves the input as it was. A document whose structure cannot be
// extended throws StructureError, and a missing key or failed signature throws SigningError, so no
// file with a placeholder signature is returned.
QByteArray PDFMark::sign(const QByteArray& pdf, Content content, Date at) {
    QByteArray out = appending(packet(content, at), pdf);
    // Looks the packet up again the way verify does, so an output in which verify would not find
    // the statement is refused here.
    const auto range = packetSignatureRange(out, statementPacket(out));
    if (!range)
        throw StructureError();
    const auto key = signingKey();
    if (!key)
        throw SigningError(SigningFailure::noSigningKey);
    const QByteArray m = message(out, *range);
    std::array<unsigned char, 64> sig{};
    try {
        sig = markcrypto::signDetached(
            std::span(reinterpret_cast<const unsigned char*>(m.constData()),
                      static_cast<size_t>(m.size())),
            key->seed);
    } catch (const std::exception&) {
        throw SigningError(SigningFailure::signingFailed);
    }
    const std::string text = markcrypto::base64(sig);
    // The text is copied over the placeholder without resizing, so a longer one would run into the
    // closing tag and a shorter one would leave filler behind.
    if (static_cast<qsizetype>(text.size()) != signatureLength)
        throw SigningError(SigningFailure::signingFailed);
    std::copy(text.begin(), text.end(), out.begin() + range->begin);
    return out;
}

// Has three outcomes: nothing when there is no statement, a default Verification when a signature
// element stands outside the expected place, and otherwise the packet's fields with the result of
// the check.
std::optional<PDFMark::Verification> PDFMark::verify(const QByteArray& file) {
    const auto packet = statementPacket(file);
    const auto range = packetSignatureRange(file, packet);
    if (!range) {
        // No statement where the update puts it. A signature element elsewhere
        // looks like a statement that does not hold; none at all is no
        // statement.
        if (signatureRange(file))
            return Verification{};
        return std::nullopt;
    }
    // The fields come from the signed packet alone.
    const QByteArrayView statement = QByteArrayView(file).sliced(packet->begin, packet->length);
    // The fields are filled before the signature is checked and are returned even when it fails,
    // so callers must look at isValid before relying on them.
    Verification v;
    if (const auto text = value("krai:KeyVersion", statement)) {
        const QByteArray utf8 = text->toUtf8();
        // A version that is not a whole 64-bit decimal becomes 0 and goes through the same key
        // lookup as the others.
        v.version = pdfbytes::decimal(utf8).value_or(0);
    }
    if (const auto text = value("Iptc4xmpExt:DigitalSourceType", statement))
        v.content = content(text->toStdString());
    if (const auto text = value("xmp:MetadataDate", statement))
        v.date = parseInternetDateTime(text->toStdString());

    const auto keys = publicKeys();
    const auto key = keys.find(v.version);
    // An unknown version or a key of the wrong length ends the check here, before the key bytes
    // reach verifyDetached.
    if (key == keys.end() || key->second.size() != crypto_sign_ed25519_PUBLICKEYBYTES)
        return v;
    const auto signature = markcrypto::decodeBase64(
        std::string_view(file.constData() + range->begin, static_cast<size_t>(range->length)));
    if (!signature)
        return v;
    // Hashes the whole file rather than the packet alone, so a byte changed, added or removed
    // anywhere outside the signature text alters the message.
    const QByteArray m = message(file, *range);
    v.isValid =
        markcrypto::verifyDetached(*signature,
                                   std::span(reinterpret_cast<const unsigned char*>(m.constData()),
                                             static_cast<size_t>(m.size())),
                                   key->second);
    return v;
}

} // namespace kr
