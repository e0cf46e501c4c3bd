/*
 * Judges the text side of the AI-mark check. pdfText() rebuilds lines extracted from a PDF into
 * the "## " heading form that briefing() looks for; watermark() narrows a text to its briefing
 * section, tokenizes it, keeps the best-scoring parameter set and hands the score to
 * WatermarkResult::from(), which adds the verdict. StatementResult::from() does the same packing
 * for a PDF verification. The word tables are function-local statics built on first use,
 * vocabulary() from documentWords(), and are read-only afterwards.
 */
#include "KRMarks/AIMarkDetection.h"

#include "KRCore/TextServices.h"
#include "KRInference/BriefingSection.h"
#include "KRInference/ContentWords.h"

#include <QRegularExpression>
#include <QSet>
#include <QTextBoundaryFinder>
#include <charconv>
#include <cmath>

namespace kr {

namespace {

// The two sets and headingWords are lower-cased because they are compared with the result of
// heading(); leads keep their case because they are compared with the trimmed line itself.
struct Vocabulary {
    QSet<QString> briefings;
    QSet<QString> transcripts;
    QStringList headingWords;
    QStringList leads;
};

const Vocabulary& vocabulary() {
    static const Vocabulary v = [] {
        Vocabulary v;
        for (const auto& w : AIMarkDetection::documentWords()) {
            v.briefings.insert(text::lowercased(w.briefing));
            v.transcripts.insert(text::lowercased(w.transcript));
            v.leads.append(w.briefingNoticeLead);
            v.leads.append(w.transcriptNoticeLead);
        }
        for (const auto& s : v.briefings)
            v.headingWords.append(s);
        // A word that serves as both briefing and transcript heading is listed once. Set iteration
        // order is unspecified, which is harmless because headingWords is used for "does one
        // match" tests.
        for (const auto& s : v.transcripts)
            if (!v.briefings.contains(s))
                v.headingWords.append(s);
        return v;
    }();
    return v;
}

// Lines at every line break, CR LF counting as one; empty lines are kept.
QStringList lines(const QString& text) {
    // The result has at least one element: an empty text gives one empty line, and a final line
    // break gives a trailing empty line.
    QStringList out;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (!text::isLineBreak(c))
            continue;
        out.append(text.mid(start, i - start));
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    out.append(text.mid(start));
    return out;
}

// Gives the lower-cased heading text of a "## " line and also of a line without "#", so "##
// Briefing" and "Briefing" both give "briefing". Other "#" forms, such as "# Briefing" or "###
// Briefing", give an empty string.
QString heading(const QString& line) {
    if (!line.startsWith(u"## ") && line.startsWith(u'#'))
        return {};
    qsizetype i = 0;
    while (i < line.size() && line[i] == u'#')
        ++i;
    return text::lowercased(text::trimmedHorizontally(line.mid(i)));
}

// Characters that meet across a line break without a space: CJK, full-width forms and the dash,
// quotes and ellipsis used with them. Hangul syllables (from 0xAC00) lie outside the ranges, so
// Korean lines are joined with a space.
bool isJoining(char32_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xFF00 && c <= 0xFFEF) || c == 0x2014 ||
           c == 0x2018 || c == 0x2019 || c == 0x201C || c == 0x201D || c == 0x2026;
}

char32_t firstScalar(QStringView s) {
    if (s.isEmpty())
        return 0;
    if (s[0].isHighSurrogate() && s.size() > 1 && s[1].isLowSurrogate())
        return QChar::surrogateToUcs4(s[0], s[1]);
    return s[0].unicode();
}

// First scalar of the last user-perceived character of s.
char32_t lastCharacterScalar(const QString& s) {
    // Looking at a short tail keeps the cost constant while the output of pdfText() grows. Taking
    // the start of the last grapheme finds the base character even when a combining mark or
    // variation selector follows it.
    const QString tail = s.right(32);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, tail);
    finder.toEnd();
    const qsizetype start = finder.toPreviousBoundary();
    return firstScalar(QStringView(tail).mid(start < 0 ? 0 : start));
}

std::string twoDecimals(double z) {
    char buf[64];
    const auto [p, ec] = std::to_chars(buf, buf + sizeof buf, z, std::chars_format::fixed, 2);
    if (ec != std::errc())
        return "nan";
    return std::string(buf, p);
}

} // namespace

const std::vector<AIMarkDetection::DocumentWords>& AIMarkDetection::documentWords() {
    // The same words the exports write, so a document this system made is always
    // recognised, in the vocabulary's fixed language order.
    static const std::vector<DocumentWords> all = [] {
        std::vector<DocumentWords> out;
        for (const auto& c : ContentWords::all()) {
            DocumentWords w{
                c.language, c.briefing, c.transcript, c.briefingNoticeLead, c.transcriptNoticeLead,
                {}};
            for (auto section : BriefingSection::allCases())
                w.sectionTitles.append(c.heading(section));
            out.push_back(std::move(w));
        }
        return out;
    }();
    return all;
}

std::string_view AIMarkDetection::rawValue(Verdict v) {
    switch (v) {
    case Verdict::found:
        return "found";
    case Verdict::likely:
        return "likely";
    case Verdict::notFound:
        break;
    }
    return "notFound";
}

std::optional<AIMarkDetection::Verdict> AIMarkDetection::verdict(std::string_view raw) {
    if (raw == "found")
        return Verdict::found;
    if (raw == "likely")
        return Verdict::likely;
    if (raw == "notFound")
        return Verdict::notFound;
    return std::nullopt;
}

// Both bounds are inclusive: 4.0 is found, 3.0 is likely. A NaN fails both comparisons and ends as
// notFound.
AIMarkDetection::Verdict AIMarkDetection::verdict(double z) {
    if (z >= TextWatermark::detectionThreshold)
        return Verdict::found;
    if (z >= likelyThreshold)
        return Verdict::likely;
    return Verdict::notFound;
}

std::optional<QString> AIMarkDetection::briefing(const QString& text) {
    const QStringList ls = lines(text);
    if (ls.size() < 2)
        return std::nullopt;
    const auto& v = vocabulary();
    qsizetype start = -1;
    // Starts at the second line, so a briefing word on the first line does not open the section.
    for (qsizetype i = 1; i < ls.size(); ++i) {
        if (v.briefings.contains(heading(ls[i]))) {
            start = i;
            break;
        }
    }
    if (start < 0)
        return std::nullopt;
    qsizetype end = ls.size();
    // end == ls.size() doubles as "no end found yet"; the inner breaks leave just their own loop,
    // so the outer one tests it again. Without an end marker the section runs to the last line.
    for (qsizetype j = start + 1; j < ls.size() && end == ls.size(); ++j) {
        const QString t = text::trimmedHorizontally(ls[j]);
        const QString h = heading(t);
        if (v.transcripts.contains(h) || t == u"---") {
            end = j;
            break;
        }
        // With the word "briefing", a later "## Briefing (German)" becomes "briefing (german)" and
        // ends the section, while a word without " (" does not match here.
        for (const auto& w : v.headingWords)
            if (h.startsWith(w + QStringLiteral(" ("))) {
                end = j;
                break;
            }
        if (end != ls.size())
            break;
        for (const auto& lead : v.leads)
            if (t.startsWith(lead)) {
                end = j;
                break;
            }
    }
    const QString section = text::trimmed(ls.mid(start + 1, end - start - 1).join(u'\n'));
    if (section.isEmpty())
        return std::nullopt;
    return section;
}

QString AIMarkDetection::pdfText(const QString& extracted) {
    QStringList ls = lines(extracted);
    for (auto& l : ls)
        l = text::trimmedHorizontally(l);
    const QSet<QString> present(ls.begin(), ls.end());

    std::vector<const DocumentWords*> languages;
    // Limiting the titles to languages whose briefing or transcript heading appears keeps an
    // ordinary line from turning into a heading because it equals another language's title. If
    // none appears, every language is tried.
    for (const auto& w : documentWords())
        if (present.contains(w.briefing) || present.contains(w.transcript))
            languages.push_back(&w);
    if (languages.empty())
        for (const auto& w : documentWords())
            languages.push_back(&w);

    QSet<QString> headingLines;
    QStringList prefixes;
    for (const auto* w : languages) {
        for (const auto& s : w->sectionTitles)
            headingLines.insert(s);
        headingLines.insert(w->briefing);
        headingLines.insert(w->transcript);
        prefixes.append(w->briefing + QStringLiteral(" ("));
        prefixes.append(w->transcript + QStringLiteral(" ("));
    }

    QString out;
    for (const auto& line : ls) {
        if (line.isEmpty())
            continue;
        if (line == u"\u2022") {
            out += u"\n- ";
            continue;
        }
        bool isHeading = headingLines.contains(line);
        for (qsizetype i = 0; !isHeading && i < prefixes.size(); ++i)
            isHeading = line.startsWith(prefixes[i]);
        if (isHeading) {
            // The leading line breaks also keep a heading at the very top off the first line,
            // which briefing() skips.
            out += QStringLiteral("\n\n## ") + line + QStringLiteral("\n\n");
            continue;
        }
        if (out.isEmpty() || out.endsWith(u'\n') || out.endsWith(u"- ")) {
            out += line;
            continue;
        }
        // Both neighbours must be joining characters; a CJK character followed by a Latin letter
        // still gets a space.
        const bool join = isJoining(lastCharacterScalar(out)) && isJoining(firstScalar(line));
        if (!join)
            out += u' ';
        out += line;
    }
    // Removes spaces beside full-width punctuation, including those just added between lines: "。"
    // followed by the line "PDF" gives "。PDF". The classes hold space and tab but no line break,
    // so headings and list items stay on their own lines.
    static const QRegularExpression after(QStringLiteral("(?<=[，。：；、！？）」”])[ \\t]+"));
    static const QRegularExpression before(QStringLiteral("[ \\t]+(?=[，。：；、！？（「“])"));
    out.replace(after, QString());
    out.replace(before, QString());
    return out;
}

AIMarkDetection::WatermarkResult AIMarkDetection::watermark(const QString& text,
                                                            const TokenEncoder& tokenizer) {
    const auto sets = TextWatermark::all();
    // The span refers to the local vector, which must live until this call returns.
    return watermark(text, tokenizer, sets);
}

AIMarkDetection::WatermarkResult AIMarkDetection::watermark(const QString& text,
                                                            const TokenEncoder& tokenizer,
                                                            std::span<const TextWatermark> sets) {
    const auto section = briefing(text);
    const auto ids = tokenizer.encode(section ? *section : text);
    const std::vector<std::int64_t> tokens(ids.begin(), ids.end());
    std::optional<std::pair<std::int64_t, TextWatermark::Score>> best;
    for (const auto& set : sets) {
        const auto score = set.score(tokens);
        // The strict comparison lets the earlier set win a tie, so the order of sets matters.
        if (!best || score.z > best->second.z)
            best = {set.version, score};
    }
    // With no sets the result is version 0, z "0.00" and notFound.
    return WatermarkResult::from(best ? best->first : 0,
                                 best ? best->second : TextWatermark::Score{},
                                 section ? "briefing" : "whole text");
}

AIMarkDetection::WatermarkResult
AIMarkDetection::WatermarkResult::from(std::int64_t version, const TextWatermark::Score& score,
                                       std::string scored) {
    // The text is rounded but the verdict is not: a z of 3.996 is written "4.00" and is still
    // likely.
    return {version, twoDecimals(score.z), score.counted, AIMarkDetection::verdict(score.z),
            std::move(scored)};
}

AIMarkDetection::StatementResult
AIMarkDetection::StatementResult::from(const PDFMark::Verification& verification) {
    // Version, content and date are copied whether or not the statement is valid, so a reader must
    // look at valid before relying on them.
    StatementResult r;
    r.valid = verification.isValid;
    r.keyVersion = verification.version;
    if (verification.content)
        r.digitalSourceType = std::string(PDFMark::rawValue(*verification.content));
    if (verification.date)
        r.date = timestamp(*verification.date);
    return r;
}

std::string AIMarkDetection::StatementResult::timestamp(Date date) {
    return PDFMark::internetDateTime(date).toStdString();
}

} // namespace kr
