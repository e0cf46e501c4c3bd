/*
 * Turns a session into Markdown, plain text or the blocks a PDF is typeset from, and suggests a
 * file name. document() copies the needed fields out of the session, prepared() trims, cuts and
 * pairs them with their translations, and writeDocument() sends the result in order to a writer:
 * LineText for Markdown, BlockList for the PDF. plainText() assembles its own list from the same
 * helpers. Spoken text is escaped for Markdown, while text that is already Markdown or fixed
 * passes through. The cached date formatters are the only shared state that changes after its
 * creation, and a mutex guards them.
 */
#include "KRDocuments/TranscriptExport.h"

#include "KRCore/InterfaceLanguage.h"
#include "KRCore/Messages.h"
#include "KRCore/TextServices.h"
#include "KRDocuments/TranscriptParagraphs.h"
#include "KRPersistence/Session.h"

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

namespace kr {

namespace {

bool isBlank(const QString& s) {
    return text::trimmed(s).isEmpty();
}

bool isPresentAndNotBlank(const std::optional<QString>& s) {
    return s && !isBlank(*s);
}

// QString and ICU both use UTF-16, so the units are copied without conversion; ICU takes the
// length as a 32-bit integer.
icu::UnicodeString toIcu(const QString& s) {
    return icu::UnicodeString(reinterpret_cast<const UChar*>(s.utf16()),
                              static_cast<int32_t>(s.size()));
}

QString fromIcu(const icu::UnicodeString& s) {
    return QString(reinterpret_cast<const QChar*>(s.getBuffer()), s.length());
}

icu::Locale icuLocale(const QString& identifier) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale locale = icu::Locale::forLanguageTag(identifier.toStdString(), status);
    // A tag that ICU cannot parse falls back to the root locale, so callers get a usable locale in
    // either case.
    return U_SUCCESS(status) ? locale : icu::Locale::getRoot();
}

// One long-date, short-time formatter per locale and time zone, made on first
// use and kept for the life of the process.
QString formattedDate(Date date, const QString& localeIdentifier, const QString& timeZone) {
    static std::mutex mutex;
    static std::map<std::pair<QString, QString>, std::unique_ptr<icu::DateFormat>> formatters;
    // The lock is held until the text is formatted, not just during the lookup, because an ICU
    // DateFormat must not be used by two threads at once.
    const std::lock_guard lock(mutex);
    auto& slot = formatters[{localeIdentifier, timeZone}];
    if (!slot) {
        slot.reset(icu::DateFormat::createDateTimeInstance(
            icu::DateFormat::kLong, icu::DateFormat::kShort, icuLocale(localeIdentifier)));
        // The slot stays null when ICU cannot make a formatter. The date is then empty, and the
        // next call with the same key tries again.
        if (!slot)
            return {};
        // An empty time zone leaves the formatter on ICU's default zone. adoptTimeZone takes
        // ownership of the new zone, so it is not deleted here.
        if (!timeZone.isEmpty())
            slot->adoptTimeZone(icu::TimeZone::createTimeZone(toIcu(timeZone)));
    }
    icu::UnicodeString out;
    // ICU counts dates in milliseconds since 1970, hence the factor of 1000.
    slot->format(date.unixSeconds() * 1000.0, out);
    return fromIcu(out);
}

// The mapping depends on the locale and can change the length: Turkish turns "i" into a dotted
// capital, and German "ß" becomes "SS".
QString upperCased(const QString& s, const QString& localeIdentifier) {
    icu::UnicodeString u = toIcu(s);
    u.toUpper(icuLocale(localeIdentifier));
    return fromIcu(u);
}

bool isControl(char16_t c) {
    // These are the C0 controls, DEL and the C1 controls.
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

// The number of "#" that open a line and are followed by a space; 0 otherwise.
qsizetype headingMarks(const QString& line) {
    qsizetype n = 0;
    while (n < line.size() && line[n] == u'#')
        ++n;
    // "## Plan" gives 2, while "#tag" and a bare "##" give 0 because no space follows the marks.
    return n < line.size() && line[n] == u' ' ? n : 0;
}

// The stem cut to at most `limit` bytes of UTF-8, at a character boundary.
QString cutToBytes(const QString& stem, qsizetype limit) {
    if (stem.toUtf8().size() <= limit)
        return stem;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, stem);
    qsizetype kept = 0;
    qsizetype bytes = 0;
    // Whole graphemes are added while they fit, so neither a surrogate pair nor a letter with its
    // combining marks is split. With a limit of 5, "ééé" at 2 bytes a letter counts 2, 4, 6 and
    // keeps two letters. The finder returns -1 after the end, which also stops the loop.
    for (qsizetype at = finder.toNextBoundary(); at > 0; at = finder.toNextBoundary()) {
        bytes += QStringView(stem).mid(kept, at - kept).toUtf8().size();
        if (bytes > limit)
            break;
        kept = at;
    }
    return stem.left(kept);
}

} // namespace

const std::array<TranscriptExport::Format, 3>& TranscriptExport::allFormats() {
    // format() searches this list, so a format left out of it cannot be read back from its raw
    // value.
    static const std::array<Format, 3> all = {Format::markdown, Format::plainText, Format::pdf};
    return all;
}

QString TranscriptExport::rawValue(Format format) {
    // There is no default case, which lets the compiler warn about an unhandled format. One added
    // without its own case would come out as "pdf", here and in fileExtension().
    switch (format) {
    case Format::markdown:
        return QStringLiteral("markdown");
    case Format::plainText:
        return QStringLiteral("plainText");
    case Format::pdf:
        break;
    }
    return QStringLiteral("pdf");
}

std::optional<TranscriptExport::Format> TranscriptExport::format(QStringView raw) {
    // Going through rawValue() keeps reading and writing in step. The match is exact and
    // case-sensitive, and unknown text gives nullopt.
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
        return KestrelRoom::tr("Markdown…");
    case Format::plainText:
        return KestrelRoom::tr("Plain Text…");
    case Format::pdf:
        break;
    }
    return KestrelRoom::tr("PDF…");
}

const TranscriptExport::Language& TranscriptExport::Language::interface() {
    // Built on the first call and then kept, so the interface language is read once per process.
    // The empty time zone makes formattedDate() use the default one.
    static const Language language{ContentWords::in(InterfaceLanguage::code()),
                                   InterfaceLanguage::locale().identifier, QString(),
                                   KestrelRoom::tr("Kestrel Room Session")};
    return language;
}

TranscriptExport::Document TranscriptExport::document(const Session& session) {
    Document d;
    d.title = session.title;
    d.date = session.date;
    d.duration = session.duration;
    d.transcript = session.transcript;
    d.paragraphStarts = session.paragraphStarts;
    // Only the briefings stored under this key are exported, both for the original and for the
    // translation; without such an entry the field stays empty.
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
    return session.translatedTranscript && !session.translatedTranscript->isEmpty();
}

QString TranscriptExport::durationLabel(double seconds) {
    // NaN and infinity count as zero, and so do negative values through the test below. Rounding
    // comes before the split into units, so 59.6 seconds gives "1:00" and never "0:60".
    const double rounded = std::isfinite(seconds) ? std::round(seconds) : 0.0;
    // Beyond any real recording; keeps the conversion to an integer defined.
    const long long total = rounded > 0 ? static_cast<long long>(std::min(rounded, 1e15)) : 0;
    const QChar zero = u'0';
    // Below an hour the label has minutes and seconds, with the minutes unpadded: 65 gives "1:05".
    // From 3600 on, hours are added and the minutes padded: 3725 gives 3725 / 3600 = 1, 62 % 60 =
    // 2 and 3725 % 60 = 5, so "1:02:05".
    if (total < 3600)
        return QStringLiteral("%1:%2").arg(total / 60).arg(total % 60, 2, 10, zero);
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
    return options.includeBriefing && isPresentAndNotBlank(document.briefing);
}

std::optional<PDFMark::Content> TranscriptExport::mark(const Document& document,
                                                       const Options& options) {
    // Without a briefing in the export there is nothing to mark, even when the transcript is
    // included.
    if (!carriesBriefing(document, options))
        return std::nullopt;
    // An included but blank transcript is not written, so it does not count here either.
    if (!options.includeTranscript || isBlank(document.transcript))
        return PDFMark::Content::briefing;
    return PDFMark::Content::briefingWithTranscript;
}

QString TranscriptExport::demotingHeadings(const QString& text) {
    // Works line by line, keeping one flag for whether the line lies in a fenced code block. The
    // line count does not change.
    QStringList lines = text.split(u'\n');
    bool inFence = false;
    for (QString& line : lines) {
        const QString trimmed = text::trimmedHorizontally(line);
        // A fence line flips the flag and is itself left alone. Inside a fence "# " is code, such
        // as a shell comment, and must not gain a mark.
        if (trimmed.startsWith(QStringLiteral("```")) ||
            trimmed.startsWith(QStringLiteral("~~~"))) {
            inFence = !inFence;
            continue;
        }
        if (inFence)
            continue;
        const qsizetype marks = headingMarks(line);
        // "## Plan" becomes "### Plan". Six marks stay as they are, because Markdown has no
        // seventh level and the line would turn into ordinary text.
        if (marks >= 1 && marks <= 5)
            line.prepend(u'#');
    }
    return lines.join(u'\n');
}

QStringList TranscriptExport::blocks(const QString& text) {
    QStringList out;
    // Pieces that are blank after trimming are dropped, so extra blank lines between paragraphs do
    // not create empty blocks and shift the pairing by position.
    for (const QString& piece : text.split(TranscriptParagraphs::separator())) {
        QString trimmed = text::trimmed(piece);
        if (!trimmed.isEmpty())
            out.append(std::move(trimmed));
    }
    return out;
}

namespace {

std::vector<TranscriptExport::Pair> byPosition(const QStringList& originals,
                                               const QStringList& translations) {
    // The longer list sets the number of pairs and the shorter one is padded with empty strings,
    // so no text is lost: three originals and two translations give a third pair with an empty
    // translation. Two empty lists give no pairs, which writeSection() takes as "no translation".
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
    // When no paragraphs were cut, the spans are counted from the original text, so that the
    // translation can still be divided.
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
    // Precondition: i is not negative. A value at or past the end is returned unchanged, which
    // ends the loop in appendCell().
    const qsizetype n = text.size();
    // Blocks without one are passed over whole.
    constexpr qsizetype block = 16;
    while (i + block <= n) {
        // The sixteen units are combined without an early exit. A hit only tells that the block
        // contains something to escape; the loop further down finds the exact place, and it also
        // handles a tail shorter than sixteen.
        unsigned found = 0;
        for (qsizetype j = 0; j < block; ++j) {
            const char16_t c = text[i + j].unicode();
            found |= unsigned(c == u'|') | unsigned(c == u'\r') | unsigned(c == u'\n');
        }
        if (found != 0)
            break;
        i += block;
    }
    while (i < n && !needsEscaping(text[i]))
        ++i;
    return i;
}

// One pass: CR LF, CR and LF each become one "<br>", "|" becomes "\|".
void appendCell(QString& out, QStringView text) {
    // Everything before done has been written. Plain stretches are copied in one go between
    // escapes, so "a|b" followed by CR LF and "c" becomes "a\|b<br>c".
    qsizetype done = 0;
    for (qsizetype i = nextToEscape(text, 0); i < text.size(); i = nextToEscape(text, done)) {
        out += text.mid(done, i - done);
        if (text[i] == u'|') {
            out += u"\\|";
        } else {
            // Stepping over the CR of a CR LF pair makes the two units yield one break; done then
            // starts after the LF.
            if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            out += u"<br>";
        }
        done = i + 1;
    }
    out += text.mid(done);
}

using EscapeContext = TranscriptExport::EscapeContext;
using Source = TranscriptExport::Source;

// Characters CommonMark (with the strikethrough extension) reads wherever
// they stand.
bool isInlineSyntax(char16_t c) {
    switch (c) {
    case u'\\':
    case u'`':
    case u'*':
    case u'_':
    case u'[':
    case u'<':
    case u'~':
        return true;
    default:
        return false;
    }
}

bool isAsciiAlnum(char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// An "&" that starts what reads as a character reference ("&amp;", "&#38;").
bool startsReference(QStringView text, qsizetype at) {
    qsizetype i = at + 1;
    if (i < text.size() && text[i] == u'#')
        ++i;
    // Measured from after the "#", so "&#;" has no body and is not a reference. "&amp;" and
    // "&#38;" are, while "R&D" is not because no semicolon follows. The length limit keeps a long
    // run of letters after "&" from being scanned to its end.
    const qsizetype first = i;
    while (i < text.size() && i - first <= 32 && isAsciiAlnum(text[i].unicode()))
        ++i;
    return i > first && i < text.size() && text[i] == u';';
}

// Characters that open a block at the start of a line (headings, quotes,
// lists, a setext underline).
bool opensBlock(char16_t c) {
    return c == u'#' || c == u'>' || c == u'-' || c == u'+' || c == u'=';
}

bool isSpaceOrTabUnit(char16_t c) {
    return c == u' ' || c == u'\t';
}

// Whether the text needs no escaping at all, which most spoken text does not.
bool readsAsItStands(QStringView text, EscapeContext context) {
    // This test may say no too often but must not say yes wrongly: appendEscaped() copies the text
    // untouched on a yes. Any new rule there needs its counterpart here.
    bool lineStart = true;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (isInlineSyntax(c) || (c == u'&' && startsReference(text, i)))
            return false;
        if (context == EscapeContext::heading && c == u'#')
            return false;
        // Line starts and line ends matter only for block text; headings and table cells need just
        // the checks above.
        if (context != EscapeContext::block)
            continue;
        if (c == u'\n') {
            // A blank before the line end, also one before CR LF, needs the slow path, which
            // removes it.
            if (i > 0 &&
                (isSpaceOrTabUnit(text[i - 1].unicode()) ||
                 (text[i - 1] == u'\r' && i > 1 && isSpaceOrTabUnit(text[i - 2].unicode()))))
                return false;
            lineStart = true;
            continue;
        }
        if (lineStart && !isSpaceOrTabUnit(c)) {
            // Any leading digit is enough to leave the fast path. Whether it really opens a
            // numbered list, as in "12. June", is decided in appendEscaped().
            if (opensBlock(c) || (c >= u'0' && c <= u'9'))
                return false;
            lineStart = false;
        }
    }
    return true;
}

void appendEscaped(QString& out, QStringView text, EscapeContext context) {
    if (readsAsItStands(text, context)) {
        out += text;
        return;
    }
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        // One line: its indentation, its text, its end.
        qsizetype end = i;
        // The bounds are ordered i <= k <= last <= stop <= end: the indentation ends at k, the
        // text at last, dropped blanks reach to stop, and an optional CR lies between stop and
        // end.
        while (end < n && text[end] != u'\n')
            ++end;
        qsizetype stop = end;
        if (stop > i && text[stop - 1] == u'\r')
            --stop;
        qsizetype last = stop;
        // Two blanks before a line feed would be a hard line break in Markdown, so trailing blanks
        // are dropped. The last line has no line feed after it and keeps its own.
        if (context == EscapeContext::block && end < n)
            while (last > i && isSpaceOrTabUnit(text[last - 1].unicode()))
                --last;
        qsizetype k = i;
        while (k < last && isSpaceOrTabUnit(text[k].unicode()))
            ++k;
        out += text.mid(i, k - i);
        qsizetype ordinalMark = -1;
        if (context == EscapeContext::block && k < last) {
            qsizetype d = k;
            while (d < last && d - k < 10 && text[d] >= u'0' && text[d] <= u'9')
                ++d;
            // CommonMark reads one to nine digits, then "." or ")", then a blank or the line end
            // as a list number. The scan takes up to ten digits so that a longer number is
            // recognised and rejected. "12. June" becomes "12\. June", while "3.5" stays as it is.
            // The backslash goes before the mark, since a digit cannot be escaped.
            if (d > k && d - k <= 9 && d < last && (text[d] == u'.' || text[d] == u')') &&
                (d + 1 == last || isSpaceOrTabUnit(text[d + 1].unicode())))
                ordinalMark = d;
        }
        for (qsizetype j = k; j < last; ++j) {
            const char16_t c = text[j].unicode();
            // In a heading each "#" is escaped, because a closing run of them would be swallowed
            // as part of the heading syntax. In block text the opening characters matter only in
            // first position: "- yes - no" becomes "\- yes - no".
            const bool escape = isInlineSyntax(c) || (c == u'&' && startsReference(text, j)) ||
                                (context == EscapeContext::heading && c == u'#') ||
                                (context == EscapeContext::block && j == k && opensBlock(c)) ||
                                j == ordinalMark;
            if (escape)
                out += u'\\';
            out += text[j];
        }
        // Resumes at stop rather than last, which leaves out the trimmed blanks but keeps a CR.
        out += text.mid(stop, end - stop);
        if (end < n)
            out += u'\n';
        // For the last line this goes past n and ends the loop; a line feed at the very end does
        // not start another line.
        i = end + 1;
    }
}

// The pieces a Markdown line is written from: text as it is, spoken words (a
// paragraph's or a heading's), a table cell, or a list of texts joined by a
// separator.
struct Spoken {
    // A view, like those in Cell and Joined: the text must outlive the call to line() that
    // consumes the piece.
    QStringView text;
    EscapeContext context = EscapeContext::block;
};
struct Cell {
    QStringView text;
    bool spoken = false;
};
struct Joined {
    // Held by reference, so the list must live until the line is written.
    const QStringList& items;
    QStringView separator;
    bool spoken = false;
};

void put(QString& out, QStringView text) {
    out += text;
}
void put(QString& out, Spoken spoken) {
    appendEscaped(out, spoken.text, spoken.context);
}
void put(QString& out, Cell cell) {
    // Fixed or Markdown cells, and spoken ones with nothing to escape, need only the cell rules
    // and no temporary string.
    if (!cell.spoken || readsAsItStands(cell.text, EscapeContext::cell)) {
        appendCell(out, cell.text);
        return;
    }
    QString escaped;
    escaped.reserve(cell.text.size() + 16);
    // The order matters. Escaping the Markdown first and the cell second keeps the added "<br>"
    // and "\|" intact; the other way round their "<" and "\" would be escaped too.
    appendEscaped(escaped, cell.text, EscapeContext::cell);
    appendCell(out, escaped);
}
void put(QString& out, const Joined& joined) {
    for (qsizetype i = 0; i < joined.items.size(); ++i) {
        if (i > 0)
            out += joined.separator;
        // Each item is escaped on its own, so its first character counts as a line start.
        if (joined.spoken)
            appendEscaped(out, joined.items[i], EscapeContext::block);
        else
            out += joined.items[i];
    }
}

qsizetype sizeOf(QStringView text) {
    return text.size();
}
qsizetype sizeOf(Spoken spoken) {
    return spoken.text.size();
}
qsizetype sizeOf(Cell cell) {
    return cell.text.size();
}
qsizetype sizeOf(const Joined& joined) {
    // Counts one separator more than is written and ignores the backslashes; the result only
    // serves to reserve memory.
    qsizetype n = 0;
    for (const QString& item : joined.items)
        n += item.size() + joined.separator.size();
    return n;
}

// The parts of a document every layout writes, in Markdown: its title, a
// section heading, an empty line, a body and a list of bodies.
template <typename Lines>
class MarkdownParts {
public:
    // writeSection() tests this at compile time to decide whether a table can be written.
    static constexpr bool writesMarkdown = true;
    void title(QStringView text) {
        self().line(QStringView(u"# "), Spoken{text, EscapeContext::heading});
    }
    template <typename... Pieces>
    void heading(const Pieces&... pieces) {
        self().line(QStringView(u"## "), pieces...);
    }
    void blank() { self().line(QStringView()); }
    void body(QStringView text, Source source) {
        // Only spoken text is escaped. A briefing is Markdown already and must keep its markup,
        // and fixed text such as "---" is meant to be read as syntax.
        if (source == Source::spoken)
            self().line(Spoken{text});
        else
            self().line(text);
    }
    void bodies(const QStringList& items, Source source) {
        self().line(Joined{items, TranscriptParagraphs::separator(), source == Source::spoken});
    }

private:
    // The derived class supplies line(), so the call is resolved at compile time without a virtual
    // function. Lines must be the class that derives from this one.
    Lines& self() { return static_cast<Lines&>(*this); }
};

// Lines one by one, as the section functions return them.
class LineList : public MarkdownParts<LineList> {
public:
    template <typename... Pieces>
    void line(const Pieces&... pieces) {
        QString text;
        // The sizes are taken before escaping, so the string may still grow while the pieces are
        // put in, from left to right.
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
class LineText : public MarkdownParts<LineText> {
public:
    explicit LineText(qsizetype capacity) { text_.reserve(capacity); }
    template <typename... Pieces>
    void line(const Pieces&... pieces) {
        // A flag rather than a test for empty text, because an empty first line must also be
        // followed by a line feed.
        if (started_)
            text_ += u'\n';
        started_ = true;
        (put(text_, pieces), ...);
    }
    QString take() { return std::exchange(text_, QString()); }

private:
    QString text_;
    bool started_ = false;
};

// The same parts as the blocks the PDF is typeset from.
class BlockList {
public:
    using Block = TranscriptExport::Block;
    static constexpr bool writesMarkdown = false;
    void title(QStringView text) { add(Block::heading, text.toString()); }
    template <typename... Pieces>
    void heading(const Pieces&... pieces) {
        QString text;
        (text.append(QStringView(pieces)), ...);
        add(Block::heading, std::move(text));
    }
    void blank() { add(Block::blank, {}); }
    void body(QStringView text, Source source) {
        // Spoken and fixed text both become plain blocks, whose characters are not Markdown and so
        // need no escaping.
        add(source == Source::markdown ? Block::markdown : Block::plain, text.toString());
    }
    void bodies(const QStringList& items, Source source) {
        // Markdown stays in one block, so a construct that spans several paragraphs is kept
        // together.
        if (source == Source::markdown) {
            add(Block::markdown, items.join(TranscriptParagraphs::separator()));
            return;
        }
        // Plain paragraphs become a block each, with a blank block between them but none after the
        // last.
        for (qsizetype i = 0; i < items.size(); ++i) {
            if (i > 0)
                blank();
            add(Block::plain, items[i]);
        }
    }
    std::vector<Block> blocks;

private:
    void add(Block::Kind kind, QString text) { blocks.push_back({kind, std::move(text)}); }
};

// About the size of a section's text, so that the document is allocated once.
qsizetype sectionSize(const std::vector<TranscriptExport::Pair>& pairs, const QString& single) {
    // The 8 added per pair match what a table row needs besides its cells: "| ", " | " and " |"
    // make 7, plus a line feed. Escapes are not counted, so the text can outgrow the estimate and
    // is then reallocated.
    qsizetype n = single.size() + 256;
    for (const TranscriptExport::Pair& pair : pairs)
        n += pair.original.size() + pair.translation.size() + 8;
    return n;
}

template <typename Lines>
void writeTable(Lines& out, const std::vector<TranscriptExport::Pair>& pairs,
                const std::optional<QString>& targetLanguage, const ContentWords& words,
                Source source) {
    const bool spoken = source == Source::spoken;
    // Gives a header such as "Translation (French)" when the target language is known, and the
    // bare word otherwise.
    const QString translationHeader =
        targetLanguage ? words.translation + QStringLiteral(" (") + *targetLanguage + u')'
                       : words.translation;
    out.line(QStringView(u"| "), words.original, QStringView(u" | "), translationHeader,
             QStringView(u" |"));
    // Markdown recognises a table only by this row of dashes directly below the header.
    out.line(QStringView(u"| --- | --- |"));
    for (const TranscriptExport::Pair& pair : pairs)
        out.line(QStringView(u"| "), Cell{pair.original, spoken}, QStringView(u" | "),
                 Cell{pair.translation, spoken}, QStringView(u" |"));
}

template <typename Out>
void writeSection(Out& out, const QString& heading,
                  const std::vector<TranscriptExport::Pair>& pairs, const QString& single,
                  Source source, TranscriptExport::BilingualLayout layout,
                  const std::optional<QString>& targetLanguage, const ContentWords& words) {
    out.heading(heading);
    out.blank();
    // No pairs means there is no translation to show. This is the only case in which single is
    // read, so callers may leave it empty otherwise.
    if (pairs.empty()) {
        out.body(single, source);
        out.blank();
        return;
    }
    if (layout == TranscriptExport::BilingualLayout::table) {
        // The condition must be a compile-time one: BlockList has no line(), so writeTable() would
        // not compile for it. With such a writer a request for a table falls through to the
        // stacked form.
        if constexpr (Out::writesMarkdown) {
            writeTable(out, pairs, targetLanguage, words, source);
            out.blank();
            return;
        }
    }
    QStringList originals;
    QStringList translations;
    originals.reserve(static_cast<qsizetype>(pairs.size()));
    for (const TranscriptExport::Pair& pair : pairs) {
        originals.append(pair.original);
        // Empty translations come from padding the shorter side. Leaving them out avoids gaps, as
        // nothing has to line up by row in the stacked form.
        if (!isBlank(pair.translation))
            translations.append(pair.translation);
    }
    out.bodies(originals, source);
    out.blank();
    if (translations.isEmpty())
        return;
    // Gives a second heading such as "Transcript (French)"; without a known language the word for
    // "translation" stands in the parentheses.
    const QString& target = targetLanguage ? *targetLanguage : words.translation;
    out.heading(heading, QStringView(u" ("), target, QStringView(u")"));
    out.blank();
    out.bodies(translations, source);
    out.blank();
}

} // namespace

QString TranscriptExport::tableCell(const QString& text) {
    // Text without "|" or line breaks is returned as it is, without building a new string. Other
    // Markdown characters are not escaped here; that is what Cell does for spoken text.
    if (std::none_of(text.begin(), text.end(), needsEscaping))
        return text;
    QString cell;
    cell.reserve(text.size() + 16);
    appendCell(cell, text);
    return cell;
}

QString TranscriptExport::escapedMarkdown(QStringView text, EscapeContext context) {
    QString out;
    out.reserve(text.size() + 8);
    appendEscaped(out, text, context);
    return out;
}

QStringList TranscriptExport::bilingualTable(const std::vector<Pair>& pairs,
                                             const std::optional<QString>& targetLanguage,
                                             const ContentWords& words, Source source) {
    LineList out;
    // One line per pair, plus the header and the row of dashes.
    out.lines.reserve(static_cast<qsizetype>(pairs.size()) + 2);
    writeTable(out, pairs, targetLanguage, words, source);
    return std::move(out.lines);
}

QStringList TranscriptExport::section(const QString& heading, const std::vector<Pair>& pairs,
                                      const QString& single, BilingualLayout layout,
                                      const std::optional<QString>& targetLanguage,
                                      const ContentWords& words, Source source) {
    LineList out;
    writeSection(out, heading, pairs, single, source, layout, targetLanguage, words);
    return std::move(out.lines);
}

QStringList TranscriptExport::interleaved(const std::vector<Pair>& pairs) {
    QStringList out;
    out.reserve(static_cast<qsizetype>(pairs.size()));
    for (const Pair& pair : pairs) {
        QStringList translated = pair.translation.split(u'\n');
        // Every line of the translation is indented, not just the first, so that a translation of
        // several lines stays distinct from its original.
        for (QString& line : translated)
            line.prepend(QStringLiteral("    "));
        out.append(pair.original + u'\n' + translated.join(u'\n'));
    }
    return out;
}

QString TranscriptExport::singleLineTitle(const QString& title) {
    // Only a title with a line break is reflowed. In Markdown a break would end the "# " heading
    // and push the rest into the body.
    for (QChar c : title)
        if (text::isLineBreak(c.unicode()))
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
    // The transcript also has to contain text, so a blank one gets no heading. The translation
    // flag guarantees that translatedTranscript has a value, which lets later code dereference it;
    // stored paragraph starts mean that the transcript was grouped.
    return {TranscriptExport::carriesBriefing(d, o), o.includeTranscript && !isBlank(d.transcript),
            o.includeTranslation && d.translatedTranscript.has_value(), !d.paragraphStarts.empty()};
}

const QString& notice(const TranscriptExport::Document& d, const TranscriptExport::Options& o,
                      const ContentWords& words) {
    // The choice follows what is exported, not what the session has: a briefing left out by the
    // options gives the transcript's notice. The reference points into words.
    return TranscriptExport::carriesBriefing(d, o) ? words.briefingNotice : words.transcriptNotice;
}

} // namespace

namespace {

// What the Markdown layouts and the PDF's blocks are written from.
struct Prepared {
    Sections s;
    QString title;
    QString date;
    QString briefing;
    std::vector<TranscriptExport::Pair> briefingPairs;
    QString transcript;
    std::vector<TranscriptExport::Pair> transcriptPairs;
    // Points into the words of the Language given to prepared(), which must therefore outlive this
    // object.
    const QString* closing = nullptr;
    // An estimate in UTF-16 units that markdown() reserves before writing.
    qsizetype size = 0;
};

Prepared prepared(const TranscriptExport::Document& document,
                  const TranscriptExport::Options& options,
                  const TranscriptExport::Language& language) {
    const ContentWords& words = language.words;
    Prepared p;
    p.s = sectionsOf(document, options);
    p.title = TranscriptExport::singleLineTitle(document.title);
    p.date = TranscriptExport::dateLine(document, language);
    p.size = p.title.size() + p.date.size() + 16;
    if (p.s.briefing) {
        // Headings in the briefing move down a level to sit below the document's own title. The
        // translation gets the same treatment, so both sides show matching levels.
        p.briefing = TranscriptExport::demotingHeadings(text::trimmed(*document.briefing));
        // A missing or blank translation leaves the pairs empty, and the briefing is then written
        // alone.
        if (p.s.wantsTranslation && isPresentAndNotBlank(document.translatedBriefing))
            p.briefingPairs = TranscriptExport::pairedBlocks(
                p.briefing,
                TranscriptExport::demotingHeadings(text::trimmed(*document.translatedBriefing)));
        p.size += sectionSize(p.briefingPairs, p.briefing);
    }
    if (p.s.transcript) {
        // The paragraphs are cut once and serve both the pairing and the joined text.
        const QStringList paragraphs =
            TranscriptParagraphs::paragraphs(document.transcript, p.s.wasGrouped);
        if (p.s.wantsTranslation)
            p.transcriptPairs = pairedWith(paragraphs, document.transcript,
                                           *document.translatedTranscript, p.s.wasGrouped);
        // The joined text is needed only without pairs, since writeSection() ignores it otherwise;
        // this spares a second copy of a long transcript.
        if (p.transcriptPairs.empty())
            p.transcript = paragraphs.join(TranscriptParagraphs::separator());
        p.size += sectionSize(p.transcriptPairs, p.transcript);
    }
    p.closing = &notice(document, options, words);
    if (options.includeDisclaimer)
        p.size += p.closing->size() + 8;
    return p;
}

template <typename Out>
void writeDocument(Out& out, const Prepared& p, const TranscriptExport::Document& document,
                   const TranscriptExport::Options& options,
                   TranscriptExport::BilingualLayout layout, const ContentWords& words) {
    // Each part, and each section inside writeSection(), ends with a blank line, so the next one
    // can start without knowing what came before.
    out.title(p.title);
    out.blank();
    out.body(p.date, Source::fixed);
    out.blank();
    if (p.s.briefing)
        writeSection(out, words.briefing, p.briefingPairs, p.briefing, Source::markdown, layout,
                     document.targetLanguage, words);
    if (p.s.transcript)
        writeSection(out, words.transcript, p.transcriptPairs, p.transcript, Source::spoken, layout,
                     document.targetLanguage, words);
    if (options.includeDisclaimer) {
        // The blank line before it is essential: directly under a line of text, "---" would turn
        // that text into a heading instead of drawing a rule.
        out.body(QStringView(u"---"), Source::fixed);
        out.blank();
        out.body(*p.closing, Source::fixed);
    }
}

} // namespace

QString TranscriptExport::markdown(const Document& document, const Options& options,
                                   BilingualLayout layout, const Language& language) {
    const Prepared p = prepared(document, options, language);
    LineText out(p.size);
    writeDocument(out, p, document, options, layout, language.words);
    return out.take();
}

std::vector<TranscriptExport::Block> TranscriptExport::stackedBlocks(const Document& document,
                                                                     const Options& options,
                                                                     const Language& language) {
    const Prepared p = prepared(document, options, language);
    BlockList out;
    writeDocument(out, p, document, options, BilingualLayout::stacked, language.words);
    // A member of a local object is not moved from implicitly on return; without std::move the
    // vector and its strings would be copied.
    return std::move(out.blocks);
}

QString TranscriptExport::plainText(const Document& document, const Options& options,
                                    const Language& language) {
    const ContentWords& words = language.words;
    const Sections s = sectionsOf(document, options);
    // Every entry becomes a paragraph in the final join. The section conditions are the same as in
    // prepared(), but the briefing's headings are not demoted, as no Markdown levels surround it.
    QStringList blocks = {singleLineTitle(document.title), dateLine(document, language)};
    if (s.briefing) {
        // Plain text has no heading syntax, so capitals mark the section titles.
        blocks << upperCased(words.briefing, language.localeIdentifier);
        const QString briefing = text::trimmed(*document.briefing);
        if (s.wantsTranslation && isPresentAndNotBlank(document.translatedBriefing))
            blocks << interleaved(
                pairedBlocks(briefing, text::trimmed(*document.translatedBriefing)));
        else
            blocks << briefing;
    }
    if (s.transcript) {
        blocks << upperCased(words.transcript, language.localeIdentifier);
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
        // Characters that common file systems reject become "-", a tab becomes a space and other
        // control characters vanish. "Plan: A/B?" thus gives "Plan- A-B-".
        if (forbidden.contains(c))
            stem.append(u'-');
        else if (c == u'\t')
            stem.append(u' ');
        else if (!isControl(c.unicode()))
            stem.append(c);
    }
    // Trimmed before the dots are counted, because dots behind leading blanks would otherwise be
    // missed, and once more afterwards, because a blank may follow them.
    stem = text::trimmed(stem);
    // A leading dot would hide the file.
    qsizetype dots = 0;
    while (dots < stem.size() && stem[dots] == u'.')
        ++dots;
    stem = text::trimmed(stem.mid(dots));
    // Reached for titles that are empty or consist only of blanks, controls or leading dots, such
    // as "...".
    if (stem.isEmpty())
        stem = language.untitledName;
    // The limit is in bytes because many file systems count a name that way, and it excludes the
    // extension. The cut can end just after a space, hence the last trim.
    stem = text::trimmed(cutToBytes(stem, maxFileNameStemBytes));
    return stem + u'.' + fileExtension(format);
}

} // namespace kr
