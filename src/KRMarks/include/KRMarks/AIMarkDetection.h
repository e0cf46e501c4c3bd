#pragma once

#include "KRCore/Identifiers.h"
#include "KRMarks/AIMarkTokenEncoder.h"
#include "KRMarks/MarkKeys.h"
#include "KRMarks/PDFMark.h"
#include "KRMarks/TextWatermark.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace kr {

// Checks a document exported by the system for its two AI marks (the signed
// PDF statement and the text watermark) and packs the results into signed
// reports. Pure static operations; nothing is read from disk here.
class AIMarkDetection {
public:
    AIMarkDetection() = delete;

    enum class Verdict { found, likely, notFound };
    static std::string_view rawValue(Verdict v);
    static std::optional<Verdict> verdict(std::string_view rawValue);

    struct WatermarkResult {
        std::int64_t version = 0;
        std::string z;
        std::int64_t counted = 0;
        Verdict verdict = Verdict::notFound;
        std::string scored;
        friend bool operator==(const WatermarkResult&, const WatermarkResult&) = default;

        // z with exactly two decimals ("%.2f" without the locale), the verdict
        // from the unrounded z.
        static WatermarkResult from(std::int64_t version, const TextWatermark::Score& score,
                                    std::string scored);
    };

    struct StatementResult {
        bool valid = false;
        std::int64_t keyVersion = 0;
        std::optional<std::string> digitalSourceType;
        std::optional<std::string> date;
        friend bool operator==(const StatementResult&, const StatementResult&) = default;

        static StatementResult from(const PDFMark::Verification& verification);
        // ISO 8601 in UTC, whole seconds, "Z".
        static std::string timestamp(Date date);
    };

    static constexpr double likelyThreshold = 3.0;
    static Verdict verdict(double z);

    // The words of one document language that the checks recognise.
    struct DocumentWords {
        QString language;
        QString briefing;
        QString transcript;
        QString briefingNoticeLead;
        QString transcriptNoticeLead;
        QStringList sectionTitles;
    };
    // The nine document languages in their fixed order.
    static const std::vector<DocumentWords>& documentWords();

    static std::optional<QString> briefing(const QString& text);
    static QString pdfText(const QString& extracted);
    // Tokenizes once and scores with every known parameter set.
    static WatermarkResult watermark(const QString& text, const TokenEncoder& tokenizer);
    // The same with explicit parameter sets, for callers that hold their own.
    static WatermarkResult watermark(const QString& text, const TokenEncoder& tokenizer,
                                     std::span<const TextWatermark> sets);

    struct Report {
        std::string tool = "Kestrel Room AI-mark detector";
        std::int64_t toolVersion = 1;
        std::string checkedAt;
        std::string fileName;
        std::int64_t fileBytes = 0;
        std::string fileSHA256;
        std::optional<WatermarkResult> watermark;
        std::optional<StatementResult> pdfStatement;
        std::optional<bool> pdfHasStatement;
        friend bool operator==(const Report&, const Report&) = default;

        // `name` is taken as bytes: what is not valid UTF-8 becomes one U+FFFD
        // per invalid byte, so every party derives the same text.
        static Report make(QByteArrayView file, QByteArrayView name, Date at,
                           std::optional<WatermarkResult> watermark, bool isPDF,
                           std::optional<PDFMark::Verification> statement);
    };

    struct SignedReport {
        Report report;
        std::string signature;
        std::string publicKey;
        friend bool operator==(const SignedReport&, const SignedReport&) = default;
    };

    // Published detector-report public keys as base64 text (MarkKeys).
    static std::vector<std::string> publishedKeys();
    static std::string canonical(const Report& report);
    static SignedReport sign(const Report& report, const Ed25519Seed& privateKey);
    static bool verify(const SignedReport& signedReport, std::span<const unsigned char> publicKey);

    // JSON forms. Reading ignores unknown keys and throws DecodingError on a
    // missing required key, a wrong type or an unknown verdict.
    class DecodingError : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };
    static std::string encode(const SignedReport& signedReport);
    static Report decodeReport(const nlohmann::json& json);
    static SignedReport decodeSignedReport(const nlohmann::json& json);
    static SignedReport parseSignedReport(std::string_view text);

    // Valid UTF-8 with every invalid byte replaced by U+FFFD.
    static std::string sanitizedUTF8(QByteArrayView bytes);
};

} // namespace kr
