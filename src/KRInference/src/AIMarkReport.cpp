/*
 * Builds a report about a checked file, signs it, verifies it, and moves it to and from JSON.
 * reportObject turns a report into a key/value object that feeds both the canonical bytes under
 * the signature and the JSON text, so the two agree on which fields are present. Decoding runs the
 * other way through typed readers that throw DecodingError at the first mismatch. Verification
 * rebuilds the canonical bytes from the decoded fields, so the layout of the received JSON has no
 * influence on the result.
 */
#include "CanonicalJSON.h"
#include "KRInference/AIMarkDetection.h"

#include <nlohmann/json.hpp>

namespace kr {

namespace {

using canonicaljson::Object;

// The key names and value forms here are part of the signed bytes; changing one makes signatures
// over earlier reports with a watermark stop verifying. The verdict is written as the raw string
// that decodeWatermark maps back.
Object watermarkObject(const AIMarkDetection::WatermarkResult& w) {
    return {{"version", w.version},
            {"z", w.z},
            {"counted", w.counted},
            {"verdict", std::string(AIMarkDetection::rawValue(w.verdict))},
            {"scored", w.scored}};
}

// An unset optional is left out rather than written as null. Decoding leaves it unset again, so
// the canonical bytes come out the same after a round trip.
Object statementObject(const AIMarkDetection::StatementResult& s) {
    Object o{{"valid", s.valid}, {"keyVersion", s.keyVersion}};
    if (s.digitalSourceType)
        o.emplace("digitalSourceType", *s.digitalSourceType);
    if (s.date)
        o.emplace("date", *s.date);
    return o;
}

Object reportObject(const AIMarkDetection::Report& r) {
    Object o{{"tool", r.tool},           {"toolVersion", r.toolVersion},
             {"checkedAt", r.checkedAt}, {"fileName", r.fileName},
             {"fileBytes", r.fileBytes}, {"fileSHA256", r.fileSHA256}};
    if (r.watermark)
        o.emplace("watermark", watermarkObject(*r.watermark));
    if (r.pdfStatement)
        o.emplace("pdfStatement", statementObject(*r.pdfStatement));
    if (r.pdfHasStatement)
        o.emplace("pdfHasStatement", *r.pdfHasStatement);
    return o;
}

using Json = nlohmann::json;

// Being noreturn lets integerValue end in a call to this without returning a value.
[[noreturn]] void fail(const std::string& what) {
    throw AIMarkDetection::DecodingError(what);
}

// The reference points into j, which must outlive it. A null value counts as present here and is
// then rejected by the typed reader.
const Json& member(const Json& j, const char* key) {
    if (!j.is_object())
        fail("expected an object");
    const auto it = j.find(key);
    if (it == j.end())
        fail(std::string("missing key ") + key);
    return *it;
}

// The pointer refers into j. Since reportObject omits unset fields, a received null and a missing
// key lead to the same canonical bytes.
const Json* optionalMember(const Json& j, const char* key) {
    // A null reads as absent, as an omitted key does.
    const auto it = j.find(key);
    return it == j.end() || it->is_null() ? nullptr : &*it;
}

std::string stringValue(const Json& j, const char* key) {
    if (!j.is_string())
        fail(std::string("not a string: ") + key);
    return j.get<std::string>();
}

// The parser stores non-negative integers as unsigned and negative ones as signed, hence two
// branches: -5 takes the first, 5 the second. 9223372036854775808 is one above INT64_MAX and
// fails, and so does 5.0, which is a floating-point number.
std::int64_t integerValue(const Json& j, const char* key) {
    if (j.is_number_integer() && !j.is_number_unsigned())
        return j.get<std::int64_t>();
    if (j.is_number_unsigned() && j.get<std::uint64_t>() <= INT64_MAX)
        return static_cast<std::int64_t>(j.get<std::uint64_t>());
    fail(std::string("not an integer: ") + key);
}

bool boolValue(const Json& j, const char* key) {
    if (!j.is_boolean())
        fail(std::string("not a Boolean: ") + key);
    return j.get<bool>();
}

AIMarkDetection::WatermarkResult decodeWatermark(const Json& j) {
    AIMarkDetection::WatermarkResult w;
    w.version = integerValue(member(j, "version"), "version");
    w.z = stringValue(member(j, "z"), "z");
    w.counted = integerValue(member(j, "counted"), "counted");
    // An unknown verdict is an error, not a default, so a decoded report cannot carry a verdict
    // its text did not state.
    const auto v = AIMarkDetection::verdict(stringValue(member(j, "verdict"), "verdict"));
    if (!v)
        fail("unknown verdict");
    w.verdict = *v;
    w.scored = stringValue(member(j, "scored"), "scored");
    return w;
}

AIMarkDetection::StatementResult decodeStatement(const Json& j) {
    AIMarkDetection::StatementResult s;
    s.valid = boolValue(member(j, "valid"), "valid");
    s.keyVersion = integerValue(member(j, "keyVersion"), "keyVersion");
    if (const auto* d = optionalMember(j, "digitalSourceType"))
        s.digitalSourceType = stringValue(*d, "digitalSourceType");
    if (const auto* d = optionalMember(j, "date"))
        s.date = stringValue(*d, "date");
    return s;
}

// Declared ahead because the two overloads call each other for nested objects.
Json toJson(const Object& o);

Json toJson(const canonicaljson::Value& v) {
    if (const auto* s = std::get_if<std::string>(&v.v))
        return *s;
    if (const auto* i = std::get_if<std::int64_t>(&v.v))
        return *i;
    if (const auto* b = std::get_if<bool>(&v.v))
        return *b;
    // What is left is taken to be a nested object; std::get throws if the variant holds something
    // else.
    return toJson(*std::get<std::shared_ptr<Object>>(v.v));
}

Json toJson(const Object& o) {
    Json j = Json::object();
    for (const auto& [k, v] : o)
        j[k] = toJson(v);
    return j;
}

} // namespace

// Copies well-formed UTF-8 sequences unchanged and puts U+FFFD in place of each byte that does not
// begin one. For 61 E2 82 62 the lead E2 lacks its third byte, so E2 and then the stray 82 are
// each replaced: "a", two replacement characters, "b".
std::string AIMarkDetection::sanitizedUTF8(QByteArrayView bytes) {
    std::string out;
    out.reserve(static_cast<size_t>(bytes.size()));
    const auto at = [&](qsizetype i) { return static_cast<unsigned char>(bytes[i]); };
    // The bound is tested first, so a sequence cut off by the end of the input is not read past
    // it.
    const auto cont = [&](qsizetype i) { return i < bytes.size() && (at(i) & 0xC0) == 0x80; };
    for (qsizetype i = 0; i < bytes.size();) {
        const unsigned char c = at(i);
        qsizetype len = 0;
        if (c < 0x80) {
            len = 1;
        } else if (c >= 0xC2 && c <= 0xDF) {
            // C0 and C1 are outside the range because they could only begin overlong forms of
            // ASCII characters.
            len = cont(i + 1) ? 2 : 0;
        } else if (c >= 0xE0 && c <= 0xEF) {
            // After E0 a second byte below A0 would be an overlong form; after ED one above 9F
            // would encode a surrogate (U+D800 to U+DFFF).
            const unsigned char lo = c == 0xE0 ? 0xA0 : 0x80;
            const unsigned char hi = c == 0xED ? 0x9F : 0xBF;
            if (i + 1 < bytes.size() && at(i + 1) >= lo && at(i + 1) <= hi && cont(i + 2))
                len = 3;
        } else if (c >= 0xF0 && c <= 0xF4) {
            // F0 90 begins at U+10000, so anything lower is overlong; F4 8F ends at U+10FFFF, the
            // last code point.
            const unsigned char lo = c == 0xF0 ? 0x90 : 0x80;
            const unsigned char hi = c == 0xF4 ? 0x8F : 0xBF;
            if (i + 1 < bytes.size() && at(i + 1) >= lo && at(i + 1) <= hi && cont(i + 2) &&
                cont(i + 3))
                len = 4;
        }
        if (len == 0) {
            out += "\xEF\xBF\xBD";
            // Only the one byte is skipped, so a valid character after a broken lead survives: C3
            // 41 gives U+FFFD and "A".
            ++i;
        } else {
            out.append(bytes.data() + i, static_cast<size_t>(len));
            i += len;
        }
    }
    return out;
}

// Leaves tool and toolVersion at the defaults of Report; the size and the hash are taken from the
// same view of the file.
AIMarkDetection::Report
AIMarkDetection::Report::make(QByteArrayView file, QByteArrayView name, Date at,
                              std::optional<WatermarkResult> watermark, bool isPDF,
                              std::optional<PDFMark::Verification> statement) {
    Report r;
    r.checkedAt = StatementResult::timestamp(at);
    // A file name can hold arbitrary bytes, while the JSON dump in encode throws on a string that
    // is not valid UTF-8.
    r.fileName = sanitizedUTF8(name);
    r.fileBytes = file.size();
    const auto digest = markcrypto::sha256(std::span(
        reinterpret_cast<const unsigned char*>(file.data()), static_cast<size_t>(file.size())));
    r.fileSHA256 = markcrypto::hex(digest);
    r.watermark = std::move(watermark);
    if (statement)
        r.pdfStatement = StatementResult::from(*statement);
    // Three states: unset for a file that is no PDF, false for a PDF without a statement, true for
    // one with a statement.
    if (isPDF)
        r.pdfHasStatement = statement.has_value();
    return r;
}

std::vector<std::string> AIMarkDetection::publishedKeys() {
    return MarkKeys::reportPublishedKeys();
}

std::string AIMarkDetection::canonical(const Report& report) {
    return canonicaljson::write(reportObject(report));
}

// The signature covers the canonical report only; the public key stored beside it is derived from
// the private key and is not part of the signed bytes.
AIMarkDetection::SignedReport AIMarkDetection::sign(const Report& report,
                                                    const Ed25519Seed& privateKey) {
    const std::string bytes = canonical(report);
    const auto signature = markcrypto::signDetached(
        std::span(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()), privateKey);
    return {report, markcrypto::base64(signature),
            markcrypto::base64(markcrypto::publicKey(privateKey))};
}

// Checks against the caller's key and does not consult signedReport.publicKey. Wrong lengths (an
// Ed25519 key has 32 bytes, a signature 64) and undecodable base64 give false, not an exception.
bool AIMarkDetection::verify(const SignedReport& signedReport,
                             std::span<const unsigned char> publicKey) {
    if (publicKey.size() != 32)
        return false;
    const auto signature = markcrypto::decodeBase64(signedReport.signature);
    if (!signature || signature->size() != 64)
        return false;
    const std::string bytes = canonical(signedReport.report);
    return markcrypto::verifyDetached(
        *signature, std::span(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()),
        publicKey);
}

// This text is for transport, not the signed form; verify derives the signed bytes anew from the
// decoded report.
std::string AIMarkDetection::encode(const SignedReport& s) {
    Json j = Json::object();
    j["report"] = toJson(reportObject(s.report));
    j["signature"] = s.signature;
    j["publicKey"] = s.publicKey;
    return j.dump();
}

// The counterpart of reportObject: a field added to one must be added to the other, or verify
// rebuilds different bytes and rejects the report. Unknown keys are ignored.
AIMarkDetection::Report AIMarkDetection::decodeReport(const nlohmann::json& j) {
    Report r;
    r.tool = stringValue(member(j, "tool"), "tool");
    r.toolVersion = integerValue(member(j, "toolVersion"), "toolVersion");
    r.checkedAt = stringValue(member(j, "checkedAt"), "checkedAt");
    r.fileName = stringValue(member(j, "fileName"), "fileName");
    r.fileBytes = integerValue(member(j, "fileBytes"), "fileBytes");
    r.fileSHA256 = stringValue(member(j, "fileSHA256"), "fileSHA256");
    if (const auto* w = optionalMember(j, "watermark"))
        r.watermark = decodeWatermark(*w);
    if (const auto* s = optionalMember(j, "pdfStatement"))
        r.pdfStatement = decodeStatement(*s);
    if (const auto* h = optionalMember(j, "pdfHasStatement"))
        r.pdfHasStatement = boolValue(*h, "pdfHasStatement");
    return r;
}

AIMarkDetection::SignedReport AIMarkDetection::decodeSignedReport(const nlohmann::json& j) {
    SignedReport s;
    s.report = decodeReport(member(j, "report"));
    s.signature = stringValue(member(j, "signature"), "signature");
    s.publicKey = stringValue(member(j, "publicKey"), "publicKey");
    return s;
}

AIMarkDetection::SignedReport AIMarkDetection::parseSignedReport(std::string_view text) {
    Json j;
    try {
        // Syntax errors become DecodingError, so callers handle malformed JSON and wrong fields
        // alike.
        j = Json::parse(text);
    } catch (const nlohmann::json::exception& e) {
        fail(e.what());
    }
    return decodeSignedReport(j);
}

} // namespace kr
