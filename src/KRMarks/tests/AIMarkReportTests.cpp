/*
 * Checks the detection report from creation through canonical JSON, signing, storage and
 * verification. The signature covers the canonical form, which is rebuilt from the fields, so
 * stored JSON may change its layout but not its values. The tests share one sample PDF report and
 * sign it with random seeds, or with the configured key in the last test.
 */
#include "KRMarks/AIMarkDetection.h"
#include "MarkKeysTestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using kr::AIMarkDetection;
using kr::Date;
using kr::PDFMark;
using Report = AIMarkDetection::Report;
using Verdict = AIMarkDetection::Verdict;

namespace {

const Date checkTime = Date::fromUnixSeconds(1741944413); // 2025-03-14T09:26:53Z
// The score is held as text, so its canonical form does not depend on how a floating-point number
// is printed.
const AIMarkDetection::WatermarkResult sampleWatermark{1, "4.17", 212, Verdict::found, "briefing"};
// Its time is 413 seconds before checkTime, which gives the 09:20:00Z expected in the canonical
// form.
const PDFMark::Verification sampleVerification{1, PDFMark::Content::briefingWithTranscript,
                                               Date::fromUnixSeconds(1741944000), true};

// Fills every optional part, so tests may dereference watermark and pdfStatement. The file name
// holds quotes, a slash and a non-ASCII letter to exercise escaping.
Report pdfReport() {
    return Report::make("%PDF-1.4 body", "notes/Weekly \"sync\" é.pdf", checkTime, sampleWatermark,
                        true, sampleVerification);
}

// Returns a vector rather than a fixed-size array so that tests can also pass verify() a key of
// the wrong length.
std::vector<unsigned char> publicKeyOf(const kr::Ed25519Seed& seed) {
    const auto pk = kr::markcrypto::publicKey(seed);
    return {pk.begin(), pk.end()};
}

} // namespace

// Pins the exact bytes that get signed: keys in alphabetical order at both levels, no white space,
// "/" and "é" written as they are. A change here would stop signatures on existing reports from
// verifying.
TEST(AIMarkReport, CanonicalFormOfAFullReport) {
    const std::string expected =
        R"({"checkedAt":"2025-03-14T09:26:53Z","fileBytes":13,"fileName":"notes/Weekly \"sync\" é.pdf",)"
        R"("fileSHA256":")" +
        kr::markcrypto::hex(kr::markcrypto::sha256(
            std::span(reinterpret_cast<const unsigned char*>("%PDF-1.4 body"), 13))) +
        R"(","pdfHasStatement":true,"pdfStatement":{"date":"2025-03-14T09:20:00Z",)"
        R"("digitalSourceType":"http://cv.iptc.org/newscodes/digitalsourcetype/compositeWithTrainedAlgorithmicMedia",)"
        R"("keyVersion":1,"valid":true},"tool":"Kestrel Room AI-mark detector","toolVersion":1,)"
        R"("watermark":{"counted":212,"scored":"briefing","verdict":"found","version":1,"z":"4.17"}})";
    EXPECT_EQ(AIMarkDetection::canonical(pdfReport()), expected);
}

TEST(AIMarkReport, OptionalPartsAreLeftOut) {
    struct Case {
        const char* name;
        Report report;
        std::vector<const char*> present;
        std::vector<const char*> absent;
    };
    // An absent part is dropped along with its key, never written as null. pdfHasStatement appears
    // only for a PDF, and is true even when the statement fails verification.
    const std::vector<Case> cases = {
        {"text file",
         Report::make("text", "a.md", checkTime, sampleWatermark, false, std::nullopt),
         {"\"watermark\""},
         {"pdfHasStatement", "pdfStatement"}},
        {"PDF without a statement",
         Report::make("pdf", "a.pdf", checkTime, {}, true, std::nullopt),
         {"\"pdfHasStatement\":false"},
         {"pdfStatement", "watermark", "null"}},
        {"PDF with a failing statement",
         Report::make("pdf", "a.pdf", checkTime, {}, true,
                      PDFMark::Verification{3, std::nullopt, std::nullopt, false}),
         {"\"pdfHasStatement\":true", "\"pdfStatement\":{\"keyVersion\":3,\"valid\":false}"},
         {"digitalSourceType", "\"date\""}},
    };
    for (const auto& c : cases) {
        const std::string json = AIMarkDetection::canonical(c.report);
        for (const char* s : c.present)
            EXPECT_NE(json.find(s), std::string::npos) << c.name << ": " << s;
        for (const char* s : c.absent)
            EXPECT_EQ(json.find(s), std::string::npos) << c.name << ": " << s;
    }
}

TEST(AIMarkReport, EmptyFile) {
    const Report r = Report::make("", "empty", checkTime, {}, false, std::nullopt);
    EXPECT_EQ(r.fileBytes, 0);
    // The SHA-256 digest of empty input.
    EXPECT_EQ(r.fileSHA256, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

TEST(AIMarkReport, FileNamesInTheCanonicalForm) {
    struct Case {
        QByteArray name;
        std::string written;
    };
    // Control characters below 0x20 are escaped, but 0x7F is written raw. The invalid cases are a
    // cut-off sequence, an overlong form, a surrogate and a code point above U+10FFFF; a valid
    // four-byte sequence passes unchanged.
    const std::vector<Case> cases = {
        {"dir/ä ü 会议.pdf", "\"dir/ä ü 会议.pdf\""},
        {"say \"hi\"\\", R"("say \"hi\"\\")"},
        {QByteArray("a\x01\tb\n\x1f\x7f", 7), "\"a\\u0001\\tb\\n\\u001f\x7f\""},
        // Not UTF-8: one U+FFFD for every byte that is not part of a valid sequence.
        {"a\xFF"
         "b",
         "\"a\xEF\xBF\xBD"
         "b\""},
        {"\xE2\x82", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
        {"\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
        {"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
        {"\xF4\x90\x80\x80!", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD!\""},
        {"\xF0\x9F\x98\x80", "\"\xF0\x9F\x98\x80\""},
    };
    for (const auto& c : cases) {
        const std::string json = AIMarkDetection::canonical(
            Report::make("", c.name, checkTime, {}, false, std::nullopt));
        // The key in front and the comma behind make this match the whole value, not just part of
        // it.
        EXPECT_NE(json.find("\"fileName\":" + c.written + ","), std::string::npos) << json;
    }
}

TEST(AIMarkReport, InvalidBytesInAFieldAreRepairedTheSameWayEverywhere) {
    Report direct = Report::make("", "x", checkTime, {}, false, std::nullopt);
    // Set directly to bypass make(). Both routes must turn the three invalid bytes into three
    // U+FFFD.
    direct.fileName = "a\xFF\xE2\x82z";
    const Report made = Report::make("", "a\xFF\xE2\x82z", checkTime, {}, false, std::nullopt);
    EXPECT_EQ(AIMarkDetection::canonical(direct), AIMarkDetection::canonical(made));
    const auto seed = kr::test::randomSeed();
    const auto signed_ = AIMarkDetection::sign(direct, seed);
    const auto stored = AIMarkDetection::parseSignedReport(AIMarkDetection::encode(signed_));
    // Encoding stores the repaired name while the signature was made from the raw one; it still
    // verifies because both have the same canonical form.
    EXPECT_EQ(stored.report.fileName, made.fileName);
    EXPECT_TRUE(AIMarkDetection::verify(stored, publicKeyOf(seed)));
}

TEST(AIMarkReport, SignedReportVerifiesUntilAFieldChanges) {
    const auto seed = kr::test::randomSeed();
    const auto key = publicKeyOf(seed);
    const auto signed_ = AIMarkDetection::sign(pdfReport(), seed);
    // An Ed25519 signature has 64 bytes, which base64 writes as 22 groups of four characters.
    EXPECT_EQ(signed_.signature.size(), 88u);
    EXPECT_EQ(signed_.publicKey, kr::markcrypto::base64(key));
    EXPECT_EQ(signed_.report, pdfReport());
    EXPECT_TRUE(AIMarkDetection::verify(signed_, key));

    // Each change is made to a fresh copy of a report that verifies, so a failure to verify comes
    // from that one field.
    std::vector<std::pair<const char*, std::function<void(Report&)>>> changes = {
        {"verdict", [](Report& r) { r.watermark->verdict = Verdict::likely; }},
        {"digest digit", [](Report& r) { r.fileSHA256[5] = r.fileSHA256[5] == 'a' ? 'b' : 'a'; }},
        {"file name", [](Report& r) { r.fileName += " "; }},
        {"statement validity", [](Report& r) { r.pdfStatement->valid = false; }},
        {"dropped watermark", [](Report& r) { r.watermark.reset(); }},
    };
    for (const auto& [name, change] : changes) {
        auto copy = signed_;
        change(copy.report);
        EXPECT_FALSE(AIMarkDetection::verify(copy, key)) << name;
    }

    // Only the given key counts, not the one the report names.
    const auto other = AIMarkDetection::sign(pdfReport(), kr::test::randomSeed());
    EXPECT_FALSE(AIMarkDetection::verify(other, key));

    // The signature text must be strict base64. The third variant swaps one character for a space,
    // so its length stays 88 and a length check alone would not reject it.
    for (const std::string& sig :
         {signed_.signature + "\n", " " + signed_.signature,
          signed_.signature.substr(0, 40) + " " + signed_.signature.substr(41), std::string()}) {
        auto copy = signed_;
        copy.signature = sig;
        EXPECT_FALSE(AIMarkDetection::verify(copy, key)) << sig;
    }
    // A byte >= 0x80 in place of a "/" of the signature text.
    auto slashed = signed_;
    // Ed25519 signing is deterministic, so signing the same report again would give the same text.
    // The file name grows a number until the signature contains a "/".
    for (int i = 0; slashed.signature.find('/') == std::string::npos; ++i) {
        Report r = pdfReport();
        r.fileName += std::to_string(i);
        slashed = AIMarkDetection::sign(r, seed);
    }
    // Shows that the signature is good before the swap, so the rejection below is due to the
    // swapped byte.
    ASSERT_TRUE(AIMarkDetection::verify(slashed, key));
    slashed.signature[slashed.signature.find('/')] = '\xC0';
    EXPECT_FALSE(AIMarkDetection::verify(slashed, key));

    // A public key has exactly 32 bytes; 31 and 33 must be refused, even when the first 32 are
    // right.
    auto shortKey = key;
    shortKey.pop_back();
    EXPECT_FALSE(AIMarkDetection::verify(signed_, shortKey));
    auto longKey = key;
    longKey.push_back(0);
    EXPECT_FALSE(AIMarkDetection::verify(signed_, longKey));
}

TEST(AIMarkReport, StoredJsonRoundTripsWhateverItsLayout) {
    const auto seed = kr::test::randomSeed();
    const auto signed_ = AIMarkDetection::sign(pdfReport(), seed);
    const std::string text = AIMarkDetection::encode(signed_);
    EXPECT_EQ(AIMarkDetection::parseSignedReport(text), signed_);
    // Pretty-printed, keys in another order, an unknown key, null optionals.
    auto j = nlohmann::ordered_json::parse(text);
    nlohmann::ordered_json reordered;
    reordered["publicKey"] = j["publicKey"];
    reordered["extra"] = {1, 2};
    reordered["signature"] = j["signature"];
    nlohmann::ordered_json report;
    for (auto it = j["report"].rbegin(); it != j["report"].rend(); ++it)
        report[it.key()] = it.value();
    reordered["report"] = report;
    const auto decoded = AIMarkDetection::parseSignedReport(reordered.dump(2));
    // Verification works on the canonical form of the parsed report, so the order, indentation and
    // unknown key do not matter.
    EXPECT_TRUE(AIMarkDetection::verify(decoded, publicKeyOf(seed)));

    auto withNull = nlohmann::json::parse(text);
    // Null is read the same as an absent key.
    withNull["report"]["pdfStatement"] = nullptr;
    EXPECT_FALSE(AIMarkDetection::parseSignedReport(withNull.dump()).report.pdfStatement);
}

TEST(AIMarkReport, DecodingErrors) {
    const std::string good =
        AIMarkDetection::encode(AIMarkDetection::sign(pdfReport(), kr::test::randomSeed()));
    // Covers absent fields and wrong types. Values are not coerced: "1" is no number, 1 is no
    // boolean and 1.5 is no byte count.
    std::vector<std::pair<const char*, std::function<void(nlohmann::json&)>>> breakers = {
        {"missing tool", [](nlohmann::json& j) { j["report"].erase("tool"); }},
        {"missing signature", [](nlohmann::json& j) { j.erase("signature"); }},
        {"toolVersion as text", [](nlohmann::json& j) { j["report"]["toolVersion"] = "1"; }},
        {"fileBytes as a fraction", [](nlohmann::json& j) { j["report"]["fileBytes"] = 1.5; }},
        {"unknown verdict",
         [](nlohmann::json& j) { j["report"]["watermark"]["verdict"] = "maybe"; }},
        {"valid as a number", [](nlohmann::json& j) { j["report"]["pdfStatement"]["valid"] = 1; }},
        {"missing z", [](nlohmann::json& j) { j["report"]["watermark"].erase("z"); }},
        {"report not an object", [](nlohmann::json& j) { j["report"] = "x"; }},
    };
    for (const auto& [name, breakIt] : breakers) {
        // Parsed anew for each case, so that breakages do not add up.
        auto j = nlohmann::json::parse(good);
        breakIt(j);
        EXPECT_THROW(AIMarkDetection::parseSignedReport(j.dump()), AIMarkDetection::DecodingError)
            << name;
    }
    // Malformed JSON must surface as DecodingError too, so callers need to catch just one type.
    EXPECT_THROW(AIMarkDetection::parseSignedReport("{not json"), AIMarkDetection::DecodingError);
}

TEST(AIMarkReport, PublishedKeyVerifiesAReportOfTheConfiguredSigner) {
    // Must come first, as both the published key and the signing key are read from the
    // configuration it sets up.
    kr::test::ScopedMarkKeys keys;
    const auto published = AIMarkDetection::publishedKeys();
    ASSERT_EQ(published.size(), 1u);
    const auto key = kr::markcrypto::decodeBase64(published[0]);
    ASSERT_TRUE(key);
    const auto signingKey = kr::MarkKeys::reportSigningKey();
    ASSERT_TRUE(signingKey);
    // Ties the two together: the published key has to belong to the configured signing key, or
    // reports could not be verified with it.
    EXPECT_TRUE(AIMarkDetection::verify(AIMarkDetection::sign(pdfReport(), *signingKey), *key));
}
