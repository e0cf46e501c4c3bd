/*
 * Turns a session into the text of an export, as Markdown or plain text, and supplies the names,
 * labels and PDF mark that go with it. A session is first reduced to a Document; sectionsOf then
 * settles which parts appear, so that both text forms follow the same rules. Original and
 * translation are cut into paragraphs and paired by position, and the pairs become a table, two
 * sections in a row or indented lines. Markdown is written through small overloaded pieces into
 * one preallocated string, while the functions that return single lines share the same writers
 * through a template.
 */
#include "export/TranscriptExport.h"

#include "KRCore/TextServices.h"
#include "KRPersistence/Session.h"
#include "KRUI/InterfaceLanguage.h"
#include "KRUI/Messages.h"
#include "text/TranscriptParagraphs.h"

#include <QTextBoundaryFinder>
#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>
#include <utility>

namespace kr::ui {

namespace {

bool isBlank(const QString& s) {
    return text::trimmed(s).isEmpty();
}

bool isPresentAndNotBlank(const std::optional<QString>& s) {
    return s && !isBlank(*s);
}

icu::UnicodeString toIcu(const QString& s) {
    // Both libraries hold UTF-16, so the units are copied as they are and size() counts the same
    // thing on both sides.
    return icu::UnicodeString(reinterpret_cast<const UChar*>(s.utf16()),
                              static_cast<int32_t>(s.size()));
}

QString fromIcu(const icu::UnicodeString& s) {
    return QString(reinterpret_cast<const QChar*>(s.getBuffer()), s.length());
}

icu::Locale icuLocale(const QString& identifier) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale locale = icu::Locale::forLanguageTag(identifier.toStdString(), status);
    // A tag that ICU rejects falls back to the root locale, so dates and capitals still come out,
    // without language-specific rules.
    return U_SUCCESS(status) ? locale : icu::Locale::getRoot();
}

// One long-date, short-time formatter per locale and time zone, made on first
// use and kept for the life of the process.
QString formattedDate(Date date, const QString& localeIdentifier, const QString& timeZone) {
    static std::mutex mutex;
    static std::map<std::pair<QString, QString>, std::unique_ptr<icu::DateFormat>> formatters;
    // The lock is held until the text is made, not just for the lookup, because callers share one
    // formatter and formatting changes its inner state.
    const std::lock_guard lock(mutex);
    auto& slot = formatters[{localeIdentifier, timeZone}];
    if (!slot) {
        slot.reset(icu::DateFormat::createDateTimeInstance(
            icu::DateFormat::kLong, icu::DateFormat::kShort, icuLocale(localeIdentifier)));
        // The empty slot stays in the map after a failure, so the next call with the same key
        // tries again.
        if (!slot)
            return {};
        // The formatter takes ownership of the zone. With an empty name it keeps ICU's default
        // zone.
        if (!timeZone.isEmpty())
            slot->adoptTimeZone(icu::TimeZone::createTimeZone(toIcu(timeZone)));
    }
    icu::UnicodeString out;
    // ICU counts dates in milliseconds since 1970, hence the factor of 1000.
    slot->format(date.unixSeconds() * 1000.0, out);
    return fromIcu(out);
}

QString upperCased(const QString& s, const QString& localeIdentifier) {
    icu::UnicodeString u = toIcu(s);
    // Capitals depend on the language: in Turkish "i" becomes "İ", elsewhere "I".
    u.toUpper(icuLocale(localeIdentifier));
    return fromIcu(u);
}

bool isLineBreak(char16_t c) {
    // Besides LF and CR the range takes in vertical tab and form feed; the rest are next line,
    // line separator and paragraph separator.
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

bool isControl(char16_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

bool isSpace(QChar c) {
    // Separator_Space covers the no-break space too, but no line breaks.
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

QString trimmedSpaces(const QString& s) {
    return text::trimmedWhere(s, isSpace);
}

// The number of "#" that open a line and are followed by a space; 0 otherwise.
qsizetype headingMarks(const QString& line) {
    qsizetype n = 0;
    while (n < line.size() && line[n] == u'#')
        ++n;
    // "## Plan" gives 2. "#plan" gives 0 for want of a space, and so does a line of marks alone.
    // Marks after an indent are not counted, since counting starts at the first character.
    return n < line.size() && line[n] == u' ' ? n : 0;
}

// The stem cut to at most `limit` bytes of UTF-8, at a character boundary.
QString cutToBytes(const QString& stem, qsizetype limit) {
    if (stem.toUtf8().size() <= limit)
        return stem;
    // Cutting between graphemes keeps an accent with its letter and a joined emoji whole, which a
    // cut at a byte or UTF-16 unit could tear apart.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, stem);
    qsizetype kept = 0;
    qsizetype bytes = 0;
    // toNextBoundary returns -1 past the end, which ends the loop as well.
    for (qsizetype at = finder.toNextBoundary(); at > 0; at = finder.toNextBoundary()) {
        // Just the newly reached grapheme is converted. With a limit of 4, "aéé" counts 1, 3, then
        // 5 bytes; the loop stops and kept still marks "aé". A first grapheme over the limit
        // leaves an empty stem.
        bytes += QStringView(stem).mid(kept, at - kept).toUtf8().size();
        if (bytes > limit)
            break;
        kept = at;
    }
    return stem.left(kept);
}

} // namespace

const std::array<TranscriptExport::Format, 3>& TranscriptExport::allFormats() {
    static const std::array<Format, 3> all = {Format::markdown, Format::plainText, Format::pdf};
    return all;
}

QString TranscriptExport::rawValue(Format format) {
    switch (format) {
    case Format::markdown:
        return QStringLiteral("markdown");
    case Format::plainText:
        return QStringLiteral("plainText");
    case Format::pdf:
        // The last case leaves the switch for the return below, so the function yields a value on
        // every path while the compiler can still warn about a format without a case.
        break;
    }
    return QStringLiteral("pdf");
}

std::optional<TranscriptExport::Format> TranscriptExport::format(QStringView raw) {
    // Searching the list through rawValue keeps the two directions in step. The comparison is
    // exact, so "PDF" finds nothing.
    for (Format f : allFormats())
        if (raw == rawValue(f))
            return f;
    return std::nullopt;
}

QString TranscriptExport::fileExtension(Format format) {
    switch (format) {
    case Format::markdown:
        return QStringLiteral("md");
    case Format::plainText:
        return QStringLiteral("txt");
    case Format::pdf:
        break;
    }
    return QStringLiteral("pdf");
}

QString TranscriptExport::menuTitle(Format format) {
    switch (format) {
    case Format::markdown:
        return message(QStringLiteral("Markdown…"));
    case Format::plainText:
        return message(QStringLiteral("Plain Text…"));
    case Format::pdf:
        break;
    }
    return message(QStringLiteral("PDF…"));
}

const TranscriptExport::Language& TranscriptExport::Language::interface() {
    // Built on the first call and kept, so the interface language has to be settled before then;
    // later calls return the same words and locale.
    static const Language language{ContentWords::in(InterfaceLanguage::code()),
                                   InterfaceLanguage::locale().identifier, QString(),
                                   message(QStringLiteral("Kestrel Room Session"))};
    return language;
}

TranscriptExport::Document TranscriptExport::document(const Session& session) {
    Document d;
    d.title = session.title;
    d.date = session.date();
    d.duration = session.duration;
    d.transcript = session.transcript;
    d.paragraphStarts = session.paragraphStarts;
    // Of the briefings a session holds, the one under this key is exported, and its translation is
    // looked up under the same key. When the key is missing the field stays empty.
    const QString automatic = QStringLiteral("auto");
    if (const auto found = session.briefings.find(automatic); found != session.briefings.end())
        d.briefing = found->second;
    d.translatedTranscript = session.translatedTranscript;
    if (const auto found = session.translatedBriefings.find(automatic);
        found != session.translatedBriefings.end())
        d.translatedBriefing = found->second;
    d.targetLanguage = session.translationTarget;
    return d;
}

bool TranscriptExport::canExportTranslation(const Session& session) {
    // This tests for an empty string without trimming, so a translation of spaces alone counts as
    // present.
    return session.translatedTranscript && !session.translatedTranscript->isEmpty();
}

QString TranscriptExport::durationLabel(double seconds) {
    // Rounding comes before the split into minutes and hours, so 59.6 seconds read "1:00" and not
    // "0:60". Infinite, undefined and negative values end up as 0.
    const double rounded = std::isfinite(seconds) ? std::round(seconds) : 0.0;
    // Beyond any real recording; keeps the conversion to an integer defined.
    const long long total = rounded > 0 ? static_cast<long long>(std::min(rounded, 1e15)) : 0;
    const QChar zero = u'0';
    // Below an hour the minutes are not padded: 65 seconds give "1:05".
    if (total < 3600)
        return QStringLiteral("%1:%2").arg(total / 60).arg(total % 60, 2, 10, zero);
    // 3725 seconds give "1:02:05": 3725 / 3600 is 1, 62 % 60 is 2 and 3725 % 60 is 5.
    return QStringLiteral("%1:%2:%3")
        .arg(total / 3600)
        .arg(total / 60 % 60, 2, 10, zero)
        .arg(total % 60, 2, 10, zero);
}

QString TranscriptExport::dateLine(const Document& document, const Language& language) {
    return formattedDate(document.date, language.localeIdentifier, language.timeZone) +
           QStringLiteral(" \u00B7 ") + durationLabel(document.duration);
}

bool TranscriptExport::carriesBriefing(const Document& document, const Options& options) {
    // The mark, the closing notice and the choice of sections all ask this function, so they agree
    // on whether a briefing is in the export.
    return options.includeBriefing && isPresentAndNotBlank(document.briefing);
}

std::optional<PDFMark::Content> TranscriptExport::mark(const Document& document,
                                                       const Options& options) {
    if (!carriesBriefing(document, options))
        return std::nullopt;
    // A blank transcript counts as left out even when its option is on, matching what sectionsOf
    // decides for the text.
    if (!options.includeTranscript || isBlank(document.transcript))
        return PDFMark::Content::briefing;
    return PDFMark::Content::briefingWithTranscript;
}

QString TranscriptExport::demotingHeadings(const QString& text) {
    QStringList lines = text.split(u'\n');
    bool inFence = false;
    for (QString& line : lines) {
        const QString trimmed = trimmedSpaces(line);
        // Fences are looked for after trimming, so an indented one counts. The fence line itself
        // is left unchanged.
        if (trimmed.startsWith(QStringLiteral("```")) ||
            trimmed.startsWith(QStringLiteral("~~~"))) {
            inFence = !inFence;
            continue;
        }
        // Inside a code block a leading "#" may be a comment or a directive, so it must stay as
        // written.
        if (inFence)
            continue;
        const qsizetype marks = headingMarks(line);
        // Levels 1 to 5 move down by one, so "# Plan" becomes "## Plan". Markdown has six levels,
        // so a sixth-level heading stays where it is.
        if (marks >= 1 && marks <= 5)
            line.prepend(u'#');
    }
    return lines.join(u'\n');
}

QStringList TranscriptExport::blocks(const QString& text) {
    QStringList out;
    for (const QString& piece : text.split(TranscriptParagraphs::separator())) {
        QString trimmed = text::trimmed(piece);
        // Blank pieces are dropped, so extra separators in a row do not shift the pairing by
        // position.
        if (!trimmed.isEmpty())
            out.append(std::move(trimmed));
    }
    return out;
}

namespace {

std::vector<TranscriptExport::Pair> byPosition(const QStringList& originals,
                                               const QStringList& translations) {
    // The longer side sets the count so that no paragraph is lost: three originals and two
    // translations give three pairs, the last with an empty translation.
    const qsizetype n = std::max(originals.size(), translations.size());
    std::vector<TranscriptExport::Pair> pairs;
    pairs.reserve(static_cast<size_t>(n));
    for (qsizetype i = 0; i < n; ++i)
        pairs.push_back({i < originals.size() ? originals[i] : QString(),
                         i < translations.size() ? translations[i] : QString()});
    return pairs;
}

} // namespace

std::vector<TranscriptExport::Pair> TranscriptExport::pairedBlocks(const QString& original,
                                                                   const QString& translation) {
    return byPosition(blocks(original), blocks(translation));
}

namespace {

// The pairs of a transcript whose paragraphs are already cut. The translation
// faces the formatted transcript, those paragraphs joined, which has a span for
// each of them: the original is read only once, and never joined.
std::vector<TranscriptExport::Pair> pairedWith(const QStringList& originals,
                                               const QString& original, const QString& translation,
                                               bool wasGrouped) {
    // When cutting yielded no paragraphs, the spans are counted from the original text instead.
    // byPosition then sets each translated paragraph against an empty original.
    const qsizetype spans =
        originals.isEmpty()
            ? static_cast<qsizetype>(TranscriptParagraphs::paragraphSpans(original).size())
            : originals.size();
    return byPosition(originals,
                      TranscriptParagraphs::facingParagraphs(spans, translation, wasGrouped));
}

} // namespace

std::vector<TranscriptExport::Pair> TranscriptExport::pairedParagraphs(const QString& original,
                                                                       const QString& translation,
                                                                       bool wasGrouped) {
    return pairedWith(TranscriptParagraphs::paragraphs(original, wasGrouped), original, translation,
                      wasGrouped);
}

namespace {

bool needsEscaping(QChar c) {
    return c == u'|' || c == u'\r' || c == u'\n';
}

// The first character from i on that a table cell escapes; the size when none.
qsizetype nextToEscape(QStringView text, qsizetype i) {
    const qsizetype n = text.size();
    // Blocks without one are passed over whole.
    constexpr qsizetype block = 16;
    // The loop condition keeps all 16 reads inside the text. The three tests are combined without
    // branching, which suits vector instructions; the exact position within a block is left to the
    // loop below.
    while (i + block <= n) {
        unsigned found = 0;
        for (qsizetype j = 0; j < block; ++j) {
            const char16_t c = text[i + j].unicode();
            found |= unsigned(c == u'|') | unsigned(c == u'\r') | unsigned(c == u'\n');
        }
        if (found != 0)
            break;
        i += block;
    }
    // Finds the character inside the block that stopped the search, or goes through the last
    // stretch of fewer than 16 characters.
    while (i < n && !needsEscaping(text[i]))
        ++i;
    return i;
}

// One pass: CR LF, CR and LF each become one "<br>", "|" becomes "\|".
void appendCell(QString& out, QStringView text) {
    // Everything before done has been written. For "a\r\nb|c" the first hit is at 1, the pair
    // becomes one "<br>" and done moves to 3; the bar at 4 moves it to 5, and "c" is added after
    // the loop.
    qsizetype done = 0;
    for (qsizetype i = nextToEscape(text, 0); i < text.size(); i = nextToEscape(text, done)) {
        out += text.mid(done, i - done);
        if (text[i] == u'|') {
            out += u"\\|";
        } else {
            // Stepping over the LF here keeps it from being found again as a second break.
            if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            out += u"<br>";
        }
        done = i + 1;
    }
    out += text.mid(done);
}

// The pieces a Markdown line is written from: text as it is, a table cell, or
// a list of texts joined by a separator.
struct Cell {
    // A view, not a copy: the text has to live until the line is written, as it does within one
    // call of line().
    QStringView text;
};
struct Joined {
    const QStringList& items;
    QStringView separator;
};

void put(QString& out, QStringView text) {
    out += text;
}
void put(QString& out, Cell cell) {
    appendCell(out, cell.text);
}
void put(QString& out, const Joined& joined) {
    for (qsizetype i = 0; i < joined.items.size(); ++i) {
        // The separator goes before every item but the first, so none trails at the end.
        if (i > 0)
            out += joined.separator;
        out += joined.items[i];
    }
}

qsizetype sizeOf(QStringView text) {
    return text.size();
}
qsizetype sizeOf(Cell cell) {
    // Escapes make a cell longer than this. The sizes serve to reserve memory, so a low figure
    // costs a reallocation and nothing else.
    return cell.text.size();
}
qsizetype sizeOf(const Joined& joined) {
    qsizetype n = 0;
    // Counts one separator more than put() writes, which is harmless in a reservation.
    for (const QString& item : joined.items)
        n += item.size() + joined.separator.size();
    return n;
}

// Lines one by one, as the section functions return them.
class LineList {
public:
    template <typename... Pieces>
    void line(const Pieces&... pieces) {
        // The fold expressions add up the sizes of the pieces and then write them from left to
        // right; the overloads of sizeOf and put choose the treatment by type.
        QString text;
        text.reserve((sizeOf(pieces) + ... + 0));
        (put(text, pieces), ...);
        lines.append(std::move(text));
    }
    QStringList lines;
};

// Lines joined by line feeds, written straight into the document: a long
// transcript's table is several megabytes, and building every row on its own
// before joining them costs as much again in memory the system has to hand
// over page by page.
class LineText {
public:
    explicit LineText(qsizetype capacity) { text_.reserve(capacity); }
    template <typename... Pieces>
    void line(const Pieces&... pieces) {
        // The line feed goes in front of each line after the first, so the finished text has none
        // at its end.
        if (started_)
            text_ += u'\n';
        started_ = true;
        (put(text_, pieces), ...);
    }
    // Hands the text over without copying and leaves an empty one. started_ stays set, so this
    // belongs after the last line.
    QString take() { return std::exchange(text_, QString()); }

private:
    QString text_;
    // A flag of its own, because an empty text_ may also mean that the first line was blank.
    bool started_ = false;
};

// About the size of a section's text, so that the document is allocated once.
qsizetype sectionSize(const std::vector<TranscriptExport::Pair>& pairs, const QString& single) {
    // The 8 per pair is what a table row adds: "| ", " | ", " |" and a line feed make 2 + 3 + 2 +
    // 1. The 256 leaves room for headings; escapes are not counted.
    qsizetype n = single.size() + 256;
    for (const TranscriptExport::Pair& pair : pairs)
        n += pair.original.size() + pair.translation.size() + 8;
    return n;
}

// Lines is either LineList or LineText; all that is asked of it is a line() that takes any number
// of pieces.
template <typename Lines>
void writeTable(Lines& out, const std::vector<TranscriptExport::Pair>& pairs,
                const std::optional<QString>& targetLanguage, const ContentWords& words) {
    const QString translationHeader =
        targetLanguage ? words.translation + QStringLiteral(" (") + *targetLanguage + u')'
                       : words.translation;
    out.line(QStringView(u"| "), words.original, QStringView(u" | "), translationHeader,
             QStringView(u" |"));
    out.line(QStringView(u"| --- | --- |"));
    // Both texts go in as Cell, since a bare "|" or line break would end the cell or the row
    // early.
    for (const TranscriptExport::Pair& pair : pairs)
        out.line(QStringView(u"| "), Cell{pair.original}, QStringView(u" | "),
                 Cell{pair.translation}, QStringView(u" |"));
}

// Writes a heading, a blank line and then one of three bodies: the single text, a table, or the
// original followed by the translation under a second heading. Each body ends with a blank line,
// so the next section can start right away.
template <typename Lines>
void writeSection(Lines& out, const QString& heading,
                  const std::vector<TranscriptExport::Pair>& pairs, const QString& single,
                  TranscriptExport::BilingualLayout layout,
                  const std::optional<QString>& targetLanguage, const ContentWords& words) {
    const QStringView none;
    out.line(QStringView(u"## "), heading);
    out.line(none);
    // No pairs means that there is no translation to show; single is read in this case alone.
    if (pairs.empty()) {
        out.line(single);
        out.line(none);
        return;
    }
    if (layout == TranscriptExport::BilingualLayout::table) {
        writeTable(out, pairs, targetLanguage, words);
        out.line(none);
        return;
    }
    QStringList originals;
    QStringList translations;
    originals.reserve(static_cast<qsizetype>(pairs.size()));
    for (const TranscriptExport::Pair& pair : pairs) {
        originals.append(pair.original);
        // Padding from the pairing is left out here, because in this layout the translation stands
        // by itself and need not line up with the original.
        if (!isBlank(pair.translation))
            translations.append(pair.translation);
    }
    const QString& separator = TranscriptParagraphs::separator();
    out.line(Joined{originals, separator});
    out.line(none);
    // Without any translated text the second heading would stand over nothing.
    if (translations.isEmpty())
        return;
    out.line(QStringView(u"## "), heading, QStringView(u" ("),
             targetLanguage.value_or(words.translation), QStringView(u")"));
    out.line(none);
    out.line(Joined{translations, separator});
    out.line(none);
}

} // namespace

QString TranscriptExport::tableCell(const QString& text) {
    // Returning the text itself shares its data, so the common case costs no allocation.
    if (std::none_of(text.begin(), text.end(), needsEscaping))
        return text;
    QString cell;
    cell.reserve(text.size() + 16);
    appendCell(cell, text);
    return cell;
}

QStringList TranscriptExport::bilingualTable(const std::vector<Pair>& pairs,
                                             const std::optional<QString>& targetLanguage,
                                             const ContentWords& words) {
    LineList out;
    // The two extra lines are the header and the rule below it.
    out.lines.reserve(static_cast<qsizetype>(pairs.size()) + 2);
    writeTable(out, pairs, targetLanguage, words);
    // A member of a local object is not moved on return by itself, so without std::move the list
    // would be copied.
    return std::move(out.lines);
}

QStringList TranscriptExport::section(const QString& heading, const std::vector<Pair>& pairs,
                                      const QString& single, BilingualLayout layout,
                                      const std::optional<QString>& targetLanguage,
                                      const ContentWords& words) {
    LineList out;
    writeSection(out, heading, pairs, single, layout, targetLanguage, words);
    return std::move(out.lines);
}

QStringList TranscriptExport::interleaved(const std::vector<Pair>& pairs) {
    QStringList out;
    out.reserve(static_cast<qsizetype>(pairs.size()));
    for (const Pair& pair : pairs) {
        QStringList translated = pair.translation.split(u'\n');
        // Each line is indented, not just the first, so a translation of several lines stays apart
        // from the original above it.
        for (QString& line : translated)
            line.prepend(QStringLiteral("    "));
        out.append(pair.original + u'\n' + translated.join(u'\n'));
    }
    return out;
}

QString TranscriptExport::singleLineTitle(const QString& title) {
    // A title without a line break is returned untouched; flowed sees just those that have one,
    // since a heading or file name must fit on one line.
    for (QChar c : title)
        if (isLineBreak(c.unicode()))
            return TranscriptParagraphs::flowed(title);
    return title;
}

namespace {

struct Sections {
    bool briefing = false;
    bool transcript = false;
    bool wantsTranslation = false;
    bool wasGrouped = false;
};

Sections sectionsOf(const TranscriptExport::Document& d, const TranscriptExport::Options& o) {
    // The flag hangs on the translated transcript alone: without it a translated briefing is not
    // shown either. The markdown and plainText functions rely on this when they dereference the
    // translation.
    return {TranscriptExport::carriesBriefing(d, o), o.includeTranscript && !isBlank(d.transcript),
            o.includeTranslation && d.translatedTranscript.has_value(), !d.paragraphStarts.empty()};
}

// Returns a reference into words, which therefore has to outlive the result.
const QString& notice(const TranscriptExport::Document& d, const TranscriptExport::Options& o,
                      const ContentWords& words) {
    return TranscriptExport::carriesBriefing(d, o) ? words.briefingNotice : words.transcriptNotice;
}

} // namespace

QString TranscriptExport::markdown(const Document& document, const Options& options,
                                   BilingualLayout layout, const Language& language) {
    const ContentWords& words = language.words;
    const Sections s = sectionsOf(document, options);
    const QString title = QStringLiteral("# ") + singleLineTitle(document.title);
    const QString date = dateLine(document, language);
    // The size is summed up while the parts are prepared, so the text can be allocated in one go
    // before the first line is written.
    qsizetype size = title.size() + date.size() + 16;

    QString briefing;
    std::vector<Pair> briefingPairs;
    if (s.briefing) {
        // The document's title is the one first-level heading and the section's own is
        // second-level, so headings within the briefing move down a level. Both languages are
        // demoted before they are paired.
        briefing = demotingHeadings(text::trimmed(*document.briefing));
        if (s.wantsTranslation && isPresentAndNotBlank(document.translatedBriefing))
            briefingPairs = pairedBlocks(
                briefing, demotingHeadings(text::trimmed(*document.translatedBriefing)));
        size += sectionSize(briefingPairs, briefing);
    }
    QString transcript;
    std::vector<Pair> transcriptPairs;
    if (s.transcript) {
        // The transcript is cut once, and the paragraphs serve either the pairing or the plain
        // join.
        const QStringList paragraphs =
            TranscriptParagraphs::paragraphs(document.transcript, s.wasGrouped);
        if (s.wantsTranslation)
            transcriptPairs = pairedWith(paragraphs, document.transcript,
                                         *document.translatedTranscript, s.wasGrouped);
        // Joined just when no pairs came out, which spares a second copy of a long transcript that
        // writeSection would not read.
        if (transcriptPairs.empty())
            transcript = paragraphs.join(TranscriptParagraphs::separator());
        size += sectionSize(transcriptPairs, transcript);
    }
    const QString& closing = notice(document, options, words);
    if (options.includeDisclaimer)
        size += closing.size() + 8;

    // Nothing is written before this point, because the capacity must be known first.
    LineText out(size);
    const QStringView none;
    out.line(title);
    out.line(none);
    out.line(date);
    out.line(none);
    if (s.briefing)
        writeSection(out, words.briefing, briefingPairs, briefing, layout, document.targetLanguage,
                     words);
    if (s.transcript)
        writeSection(out, words.transcript, transcriptPairs, transcript, layout,
                     document.targetLanguage, words);
    if (options.includeDisclaimer) {
        out.line(QStringView(u"---"));
        out.line(none);
        out.line(closing);
    }
    return out.take();
}

QString TranscriptExport::plainText(const Document& document, const Options& options,
                                    const Language& language) {
    const ContentWords& words = language.words;
    const Sections s = sectionsOf(document, options);
    // Each entry becomes a block of its own, set apart by the paragraph separator in the final
    // join.
    QStringList blocks = {singleLineTitle(document.title), dateLine(document, language)};
    if (s.briefing) {
        blocks << upperCased(words.briefing, language.localeIdentifier);
        // Unlike in Markdown, the briefing keeps its headings as they are, since "#" has no rank
        // in plain text.
        const QString briefing = text::trimmed(*document.briefing);
        if (s.wantsTranslation && isPresentAndNotBlank(document.translatedBriefing))
            blocks << interleaved(
                pairedBlocks(briefing, text::trimmed(*document.translatedBriefing)));
        else
            blocks << briefing;
    }
    if (s.transcript) {
        blocks << upperCased(words.transcript, language.localeIdentifier);
        // Here a translation follows its original paragraph by paragraph; plain text has no choice
        // of layout.
        if (s.wantsTranslation)
            blocks << interleaved(pairedParagraphs(document.transcript,
                                                   *document.translatedTranscript, s.wasGrouped));
        else
            blocks << TranscriptParagraphs::paragraphs(document.transcript, s.wasGrouped)
                          .join(TranscriptParagraphs::separator());
    }
    if (options.includeDisclaimer)
        blocks << notice(document, options, words);
    return blocks.join(TranscriptParagraphs::separator());
}

QString TranscriptExport::suggestedFileName(const Document& document, Format format,
                                            const Language& language) {
    static const QString forbidden = QStringLiteral("/:\\?%*|\"<>");
    QString stem;
    stem.reserve(document.title.size());
    for (QChar c : singleLineTitle(document.title)) {
        // A forbidden character becomes a dash so that words stay apart: "Q1/Q2: plan?" turns into
        // "Q1-Q2- plan-". Tabs become spaces, and other control characters vanish.
        if (forbidden.contains(c))
            stem.append(u'-');
        else if (c == u'\t')
            stem.append(u' ');
        else if (!isControl(c.unicode()))
            stem.append(c);
    }
    stem = text::trimmed(stem);
    // A leading dot would hide the file.
    qsizetype dots = 0;
    while (dots < stem.size() && stem[dots] == u'.')
        ++dots;
    // Trimmed again because a space may have followed the dots: ". notes" becomes "notes".
    stem = text::trimmed(stem.mid(dots));
    // Reached by a blank title or one made of dots alone.
    if (stem.isEmpty())
        stem = language.untitledName;
    // The cut can end right after a space, hence one more trim. The limit covers the stem; the dot
    // and extension come on top, up to 4 bytes.
    stem = text::trimmed(cutToBytes(stem, maxFileNameStemBytes));
    return stem + u'.' + fileExtension(format);
}

} // namespace kr::ui
