/*
 * Checks how text is prepared and judged: finding the briefing section, rebuilding headings from
 * PDF lines, scoring tokens against watermark parameter sets, and summarising a PDF statement.
 * Most tests are tables whose case names show up in the failure message. The scoring tests turn
 * generated tokens into "wN" words, which WordEncoder turns back into the same numbers, so no real
 * tokenizer is needed.
 */
#include "KRMarks/AIMarkDetection.h"
#include "MarkKeysTestSupport.h"
#include "TextWatermarkTestSupport.h"

#include <QRegularExpression>
#include <QStringList>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using kr::AIMarkDetection;
using kr::TextWatermark;
using Verdict = AIMarkDetection::Verdict;

namespace {

QString q(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// A stand-in for the model tokenizer: "wN" words are token N, anything else a
// fixed out-of-range token. Counts its calls.
class WordEncoder : public kr::TokenEncoder {
public:
    // Splits on runs of white space, so line breaks in the text do not alter the tokens. "w12"
    // gives 12, while "##", "Briefing" or a bare "w" gives 9999.
    std::vector<std::int32_t> encode(const QString& text) const override {
        ++calls;
        std::vector<std::int32_t> out;
        for (const auto& word :
             text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
            bool ok = false;
            // ok is still false when the word does not start with "w", so the 0 here is never
            // taken for token 0.
            const int n = word.startsWith(u'w') ? word.mid(1).toInt(&ok) : 0;
            out.push_back(ok ? n : 9999);
        }
        return out;
    }
    // Mutable because encode() is const; the tests read it to see how often the text was
    // tokenized.
    mutable int calls = 0;
};

// The inverse of WordEncoder::encode: tokens 3 and 7 become "w3 w7".
QString words(const std::vector<std::int64_t>& tokens) {
    QStringList out;
    for (auto t : tokens)
        out << QStringLiteral("w%1").arg(t);
    return out.join(u' ');
}

// Shared by the code that marks and the code that scores. The key has to match the one
// ScopedMarkKeys puts in place, since WatermarkUsesTheConfiguredSets marks with these values but
// passes no sets to the detector.
const TextWatermark detectionParams{1, 0x5EED1234u, 4, 30};

} // namespace

TEST(AIMarkDetection, BriefingSection) {
    struct Case {
        const char* name;
        const char* text;
        // Empty when no briefing is to be found, which also covers a heading with nothing under
        // it.
        std::optional<const char*> expected;
    };
    // The first line is taken as the title and never as the heading, so the cases open with a
    // title line. Blank lines around the body and white space at its end go, but indentation
    // inside it stays: "line a\n  line b  \n\n" gives "line a\n  line b".
    const std::vector<Case> cases = {
        {"heading only as the title line", "## Briefing\nbody\nmore", std::nullopt},
        {"between briefing and transcript",
         "# Title\n\n## Briefing\nline a\n  line b  \n\n## Transcript\nspoken", "line a\n  line b"},
        {"one hash is a title", "# T\n# Briefing\nbody", std::nullopt},
        {"three hashes are a sub-heading", "# T\n### Briefing\nbody", std::nullopt},
        {"plain-text heading in capitals", "T\nBRIEFING\nbody\nTRANSCRIPT\nx", "body"},
        {"bare word", "T\n  Briefing\t\nbody", "body"},
        {"empty section", "T\n## Briefing\n\n## Transcript\nx", std::nullopt},
        {"translated part ends it", "T\n## Briefing\nbody\n## Briefing (Deutsch)\nübersetzt",
         "body"},
        {"rule ends it", "T\nBriefing\nbody\n---\nnotice", "body"},
        {"notice lead ends it", "T\nBriefing\nbody\nAI-generated content. This document", "body"},
        {"transcript notice lead ends it",
         "T\nBriefing\nbody\n Automatic transcript produced by AI.", "body"},
        {"lead inside a line does not", "T\nBriefing\nsee: AI-generated content.",
         "see: AI-generated content."},
        {"section headings stay inside", "T\n## Briefing\n## Summary\ns\n### Summary\nt",
         "## Summary\ns\n### Summary\nt"},
        {"runs to the end", "T\nBriefing\nlast\n", "last"},
        {"CR LF lines", "T\r\n## Briefing\r\na\r\nb\r\n## Transcript\r\nx", "a\nb"},
        {"another language", "# 标题\n\n## 简报\n内容\n## 转写文本\n说话", "内容"},
        {"French words", "T\n## Synthèse\ncorps\n## Transcription\nx", "corps"},
    };
    for (const auto& c : cases) {
        const auto got = AIMarkDetection::briefing(q(c.text));
        if (c.expected)
            EXPECT_EQ(got, std::optional<QString>(q(*c.expected))) << c.name;
        else
            EXPECT_EQ(got, std::nullopt) << c.name;
    }
}

// A recognised heading line becomes "## " with blank lines around it, a lone "•" becomes "- " in
// front of the text that follows, and other lines are joined into running text. Whether the join
// takes a space depends on the script: Chinese takes none, Korean takes one.
TEST(AIMarkDetection, PdfTextReshaping) {
    struct Case {
        const char* name;
        QStringList lines;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"bullet and heading",
         {"Briefing", "•", "first half", "second half"},
         "\n\n## Briefing\n\n\n- first half second half"},
        {"title and date run together",
         {"Weekly sync", "2 March 2025", "Briefing", "body"},
         "Weekly sync 2 March 2025\n\n## Briefing\n\nbody"},
        {"Chinese lines join without a space",
         {"简报", "第一行", "第二行"},
         "\n\n## 简报\n\n第一行第二行"},
        {"Korean lines join with a space",
         {"브리핑", "첫 줄", "둘째 줄"},
         "\n\n## 브리핑\n\n첫 줄 둘째 줄"},
        {"space after a full-width comma goes",
         {"简报", "你好，", "世界"},
         "\n\n## 简报\n\n你好，世界"},
        {"space before an opening bracket goes",
         {"Briefing", "word", "（注）"},
         "\n\n## Briefing\n\nword（注）"},
        {"translated heading prefix",
         {"Briefing", "a", "Transcript (English)", "b"},
         "\n\n## Briefing\n\na\n\n## Transcript (English)\n\nb"},
        {"only the document's languages",
         {"Briefing", "Resumen", "x"},
         "\n\n## Briefing\n\nResumen x"},
        {"every language when none is named",
         {"Title", "Resumen", "x"},
         "Title\n\n## Resumen\n\nx"},
        {"empty lines are skipped", {"", "  a  ", "", "b", ""}, "a b"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AIMarkDetection::pdfText(c.lines.join(u'\n')), q(c.expected)) << c.name;
    // What pdfText gives is what briefing() finds.
    const QString shaped = AIMarkDetection::pdfText(
        QStringList{"Minutes", "Briefing", "Summary", "•", "one", "Transcript", "said"}.join(
            u'\n'));
    // "Summary" becomes a heading too but does not end the briefing; "Transcript" does, so "said"
    // is left out.
    EXPECT_EQ(AIMarkDetection::briefing(shaped),
              std::optional<QString>(q("## Summary\n\n\n- one")));
}

// The limits 4 and 3 belong to the higher verdict, and the verdict is taken from the unrounded
// score. So 3.999 is shown as "4.00" yet is only likely. NaN must come out as notFound.
TEST(AIMarkDetection, VerdictEdges) {
    struct Case {
        double z;
        Verdict verdict;
        const char* text;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const auto& c :
         {Case{4.0, Verdict::found, "4.00"}, Case{3.999, Verdict::likely, "4.00"},
          Case{3.0, Verdict::likely, "3.00"}, Case{2.999, Verdict::notFound, "3.00"},
          Case{-1.254, Verdict::notFound, "-1.25"}, Case{0, Verdict::notFound, "0.00"},
          Case{nan, Verdict::notFound, "nan"}}) {
        EXPECT_EQ(AIMarkDetection::verdict(c.z), c.verdict) << c.z;
        const auto r = AIMarkDetection::WatermarkResult::from(1, {5, c.z}, "briefing");
        EXPECT_EQ(r.z, c.text) << c.z;
        EXPECT_EQ(r.verdict, c.verdict) << c.z;
    }
}

TEST(AIMarkDetection, WatermarkScoring) {
    const QString marked = words(kr::test::watermarkedTokens(detectionParams, 60, 64, 3));
    // Made with an unrelated key, so it should score like unmarked text under detectionParams.
    const QString plain = words(kr::test::watermarkedTokens({1, 1, 4, 30}, 200, 64, 4));
    const TextWatermark sets[] = {detectionParams};

    WordEncoder encoder;
    const auto inBriefing = AIMarkDetection::watermark(
        "# Minutes\n\n## Briefing\n" + marked + "\n\n## Transcript\n" + plain, encoder, sets);
    // The text is tokenized once, and the unmarked transcript must not dilute the score of the
    // briefing.
    EXPECT_EQ(encoder.calls, 1);
    EXPECT_EQ(inBriefing.scored, "briefing");
    EXPECT_EQ(inBriefing.verdict, Verdict::found);
    EXPECT_EQ(inBriefing.version, 1);
    EXPECT_GT(inBriefing.counted, 40);

    // Without a briefing heading the detector falls back to scoring everything.
    const auto whole = AIMarkDetection::watermark(plain, encoder, sets);
    EXPECT_EQ(whole.scored, "whole text");
    EXPECT_EQ(whole.verdict, Verdict::notFound);

    // Four tokens leave none with a full context of four before it, so nothing is counted and the
    // score stays at zero.
    const auto tooShort = AIMarkDetection::watermark("w1 w2 w3 w4", encoder, sets);
    EXPECT_EQ(tooShort,
              (AIMarkDetection::WatermarkResult{1, "0.00", 0, Verdict::notFound, "whole text"}));

    // The best set wins; a later set only when strictly better.
    const TextWatermark wrong{7, detectionParams.key ^ 1, 4, 30};
    const TextWatermark right{8, detectionParams.key, 4, 30};
    const TextWatermark both[] = {wrong, right};
    EXPECT_EQ(AIMarkDetection::watermark(marked, encoder, both).version, 8);
    // Both sets hold the same key and so reach the same score; the tie goes to the first, version
    // 1.
    const TextWatermark same[] = {detectionParams, right};
    EXPECT_EQ(AIMarkDetection::watermark(marked, encoder, same).version, 1);
}

TEST(AIMarkDetection, WatermarkUsesTheConfiguredSets) {
    // Has to be in place before the detector runs, because the default sets take their key from
    // MarkKeys.
    kr::test::ScopedMarkKeys keys;
    WordEncoder encoder;
    const auto r = AIMarkDetection::watermark(
        words(kr::test::watermarkedTokens(detectionParams, 60, 64, 9)), encoder);
    EXPECT_EQ(r.verdict, Verdict::found);
    EXPECT_EQ(r.version, 1);
}

TEST(AIMarkDetection, StatementSummary) {
    using kr::PDFMark;
    // A statement that fails still reports its key version, with the source type and date left
    // empty.
    const auto bare =
        AIMarkDetection::StatementResult::from({2, std::nullopt, std::nullopt, false});
    EXPECT_EQ(bare, (AIMarkDetection::StatementResult{false, 2, std::nullopt, std::nullopt}));
    // The fraction .9 is cut off, not rounded: rounding would give 09:26:54.
    const auto full = AIMarkDetection::StatementResult::from(
        {1, PDFMark::Content::briefing, kr::Date::fromUnixSeconds(1710408413.9), true});
    EXPECT_TRUE(full.valid);
    EXPECT_EQ(full.digitalSourceType,
              "http://cv.iptc.org/newscodes/digitalsourcetype/trainedAlgorithmicMedia");
    EXPECT_EQ(full.date, "2024-03-14T09:26:53Z");
}
