/*
 * Turns the result of checking a file into a report, signs and verifies that report, and moves the
 * signed form to and from JSON text. Signing and verifying both work on the bytes of canonical,
 * which are rebuilt from the report's fields, so the layout of the JSON that carries a report has
 * no effect on its signature. encode sends the same object tree through nlohmann::json instead,
 * and parseSignedReport comes back through the decode helpers, which throw DecodingError on
 * missing or wrongly typed members. Parsing does not check the signature; that takes a separate
 * call to verify with a key the caller supplies.
 */
#include "CanonicalJSON.h"
#include "KRCore/JsonNesting.h"
#include "KRMarks/AIMarkDetection.h"

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace kr {

namespace {

using canonicaljson::Object;

// z and scored travel as text, as decodeWatermark expects, because Value has no floating-point
// kind.
Object watermarkObject(const AIMarkDetection::WatermarkResult& w) {
    return {{"version", w.version},
            {"z", w.z},
            {"counted", w.counted},
            {"verdict", std::string(AIMarkDetection::rawValue(w.verdict))},
            {"scored", w.scored}};
}

Object statementObject(const AIMarkDetection::StatementResult& s) {
    Object o{{"valid", s.valid}, {"keyVersion", s.keyVersion}};
    // An absent optional leaves its key out instead of writing null. decodeStatement restores it
    // as absent, so the canonical bytes come out the same after a round trip.
    if (s.digitalSourceType)
        o.emplace("digitalSourceType", *s.digitalSourceType);
    if (s.date)
        o.emplace("date", *s.date);
    return o;
}

// Whatever goes in here is what the signature covers. A member added here must also be read by
// decodeReport, or a report that was encoded and parsed again can give other canonical bytes and
// fail verify.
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

[[noreturn]] void fail(const std::string& what) {
    throw AIMarkDetection::DecodingError(what);
}

// The reference points into j, so j must outlive it. find on a non-object would just give end();
// the check before it gives that case its own message.
const Json& member(const Json& j, const char* key) {
    if (!j.is_object())
        fail("expected an object");
    const auto it = j.find(key);
    if (it == j.end())
        fail(std::string("missing key ") + key);
    return *it;
}

// Callers read a required member of the same j first, so j is known to be an object by the time
// this runs.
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

std::int64_t integerValue(const Json& j, const char* key) {
    // The parser stores non-negative integers as unsigned, and is_number_integer is true for those
    // too, so both branches are needed: -42 leaves here and 42 below. 9223372036854775808 is one
    // above INT64_MAX and fails, as does 1.0, which parses as floating point.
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
    // A verdict text with no matching value is an error and is not mapped to some default.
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

// Declared ahead because objects and values convert each other recursively.
Json toJson(const Object& o);

Json toJson(const canonicaljson::Value& v) {
    // dump() throws on invalid UTF-8, so strings get the same repair that appendString applies
    // before signing. The text sent out and the bytes signed therefore hold the same characters.
    if (const auto* s = std::get_if<std::string>(&v.v))
        return canonicaljson::validUTF8(*s);
    if (const auto* i = std::get_if<std::int64_t>(&v.v))
        return *i;
    if (const auto* b = std::get_if<bool>(&v.v))
        return *b;
    return toJson(*std::get<std::shared_ptr<Object>>(v.v));
}

Json toJson(const Object& o) {
    Json j = Json::object();
    for (const auto& [k, v] : o)
        j[k] = toJson(v);
    return j;
}

} // namespace

std::string AIMarkDetection::sanitizedUTF8(QByteArrayView bytes) {
    return canonicaljson::validUTF8(
        std::string_view(bytes.data(), static_cast<size_t>(bytes.size())));
}

AIMarkDetection::Report
AIMarkDetection::Report::make(QByteArrayView file, QByteArrayView name, Date at,
                              std::optional<WatermarkResult> watermark, bool isPDF,
                              std::optional<PDFMark::Verification> statement) {
    // tool and toolVersion are not assigned here and keep what Report itself gives them.
    Report r;
    r.checkedAt = StatementResult::timestamp(at);
    // Repaired before it is stored, so the name in memory equals the one read back after encoding.
    r.fileName = sanitizedUTF8(name);
    r.fileBytes = file.size();
    const auto digest = markcrypto::sha256(std::span(
        reinterpret_cast<const unsigned char*>(file.data()), static_cast<size_t>(file.size())));
    r.fileSHA256 = markcrypto::hex(digest);
    r.watermark = std::move(watermark);
    if (statement)
        r.pdfStatement = StatementResult::from(*statement);
    // Three cases stay apart: true for a PDF with a statement, false for a PDF without one, and
    // absent when the file is not a PDF.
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

AIMarkDetection::SignedReport AIMarkDetection::sign(const Report& report,
                                                    const Ed25519Seed& privateKey) {
    const std::string bytes = canonical(report);
    const auto signature = markcrypto::signDetached(
        std::span(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()), privateKey);
    // The public key is derived from the seed and placed beside the report, outside the signed
    // bytes.
    return {report, markcrypto::base64(signature),
            markcrypto::base64(markcrypto::publicKey(privateKey))};
}

// Checks against the publicKey argument and does not look at signedReport.publicKey, which arrives
// with the report and so says nothing about who signed it. A wrong key length, undecodable base64
// or a signature that is not 64 bytes gives false, not an exception.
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

std::string AIMarkDetection::encode(const SignedReport& s) {
    Json j = Json::object();
    j["report"] = toJson(reportObject(s.report));
    j["signature"] = s.signature;
    j["publicKey"] = s.publicKey;
    return j.dump();
}

// Members with other names are ignored. The optional ones may be missing or null, but one that is
// present with the wrong type still throws.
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
    // Depth is measured on the raw text, before the parser builds anything from it.
    if (json_nesting::nestsDeeperThan(text))
        fail("nested deeper than " + std::to_string(json_nesting::maxDepth) + " levels");
    Json j;
    try {
        j = Json::parse(text);
    } catch (const nlohmann::json::exception& e) {
        // Rethrown as DecodingError, so malformed text and wrong members reach the caller as the
        // same type.
        fail(e.what());
    }
    return decodeSignedReport(j);
}

} // namespace kr
