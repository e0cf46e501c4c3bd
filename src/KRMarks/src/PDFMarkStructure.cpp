// Reading just enough of a PDF's classic structure to append one incremental
// update: the newest trailer, the catalog through the cross-reference tables,
// and the entries the new trailer carries over.
#include "KRMarks/PDFMark.h"
#include "PDFMarkBytes.h"
#include "PDFTokens.h"

#include <charconv>
#include <limits>
#include <unordered_set>
#include <vector>

namespace kr {

using namespace pdfbytes;

std::optional<std::int64_t> pdfbytes::decimal(QByteArrayView text) {
    const char* b = text.data();
    const char* e = text.data() + text.size();
    if (b != e && *b == '+') {
        ++b;
        if (b == e || !isDigit(*b))
            return std::nullopt;
    }
    std::int64_t value = 0;
    const auto [p, ec] = std::from_chars(b, e, value);
    if (ec != std::errc() || p != e)
        return std::nullopt;
    return value;
}

namespace {

constexpr qsizetype xrefWindow = 1'048'576;

std::optional<std::int64_t> digitsValue(QByteArrayView digits) {
    std::int64_t value = 0;
    const auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (ec != std::errc() || p != digits.data() + digits.size())
        return std::nullopt;
    return value;
}

qsizetype skipWhitespace(QByteArrayView s, qsizetype i) {
    while (qsizetype len = whitespaceLength(s, i))
        i += len;
    return i;
}

qsizetype skipDigits(QByteArrayView s, qsizetype i) {
    while (i < s.size() && isDigit(s[i]))
        ++i;
    return i;
}

// The first match that tryAt accepts, trying every "/" + key in order.
template <typename F>
std::invoke_result_t<F, qsizetype> firstMatch(std::string_view key, QByteArrayView dict,
                                              F&& tryAt) {
    QByteArray needle = "/";
    needle.append(key.data(), static_cast<qsizetype>(key.size()));
    for (qsizetype p = dict.indexOf(needle); p >= 0; p = dict.indexOf(needle, p + 1)) {
        if (auto m = tryAt(p + needle.size()))
            return m;
    }
    return std::nullopt;
}

// "/Metadata\s+\d+\s+\d+\s+R" starting at p; gives the end of the match.
std::optional<qsizetype> referenceMatchEnd(QByteArrayView s, qsizetype afterKey) {
    qsizetype i = afterKey;
    for (int field = 0; field < 2; ++field) {
        const qsizetype w = skipWhitespace(s, i);
        if (w == i)
            return std::nullopt;
        const qsizetype d = skipDigits(s, w);
        if (d == w)
            return std::nullopt;
        i = d;
    }
    const qsizetype w = skipWhitespace(s, i);
    if (w == i || w >= s.size() || s[w] != 'R')
        return std::nullopt;
    return w + 1;
}

// The non-empty lines of a window, split at every line break, read one at a
// time so a section costs only as much as the part of it that is walked.
class LineCursor {
public:
    explicit LineCursor(QByteArrayView window) : window_(window) {}

    std::optional<QByteArrayView> next() {
        while (pos_ < window_.size()) {
            const qsizetype start = pos_;
            qsizetype len = 0;
            while (pos_ < window_.size() && (len = lineBreakLength(window_, pos_)) == 0)
                ++pos_;
            const qsizetype end = pos_;
            pos_ += len;
            if (end > start)
                return window_.sliced(start, end - start);
        }
        return std::nullopt;
    }

    // Skips n lines; false when the lines end first.
    bool skip(std::int64_t n) {
        for (std::int64_t i = 0; i < n; ++i)
            if (!next())
                return false;
        return true;
    }

private:
    QByteArrayView window_;
    qsizetype pos_ = 0;
};

std::vector<QByteArrayView> spacePieces(QByteArrayView line) {
    std::vector<QByteArrayView> pieces;
    qsizetype i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ')
            ++i;
        const qsizetype b = i;
        while (i < line.size() && line[i] != ' ')
            ++i;
        if (i > b)
            pieces.push_back(line.sliced(b, i - b));
    }
    return pieces;
}

enum class Lookup { found, notFound, nextSection };

// One classic cross-reference section at `at`: the object's offset, a clean
// "not found", or "ask the section named by /Prev".
Lookup lookUpSection(std::int64_t object, qsizetype at, QByteArrayView file, std::int64_t& result) {
    LineCursor lines(file.sliced(at, std::min(xrefWindow, file.size() - at)));
    lines.next(); // the "xref" line
    for (;;) {
        const auto header = lines.next();
        if (!header)
            return Lookup::nextSection;
        const auto pieces = spacePieces(*header);
        std::optional<std::int64_t> first, n;
        if (pieces.size() == 2) {
            first = decimal(pieces[0]);
            n = decimal(pieces[1]);
        }
        if (!first || !n)
            return Lookup::nextSection;
        // A negative count cannot describe any lines; the section is unusable.
        if (*n < 0)
            return Lookup::notFound;
        std::int64_t end = 0;
        if (__builtin_add_overflow(*first, *n, &end))
            return Lookup::notFound;
        if (*first <= object && object < end) {
            if (!lines.skip(object - *first))
                return Lookup::notFound;
            const auto entry = lines.next();
            if (!entry)
                return Lookup::notFound;
            const auto fields = spacePieces(*entry);
            if (fields.size() < 3 || fields[2] != QByteArrayView("n"))
                return Lookup::notFound;
            const auto value = decimal(fields[0]);
            if (!value)
                return Lookup::notFound;
            result = *value;
            return Lookup::found;
        }
        if (!lines.skip(*n))
            return Lookup::notFound;
    }
}

} // namespace

std::optional<std::int64_t> PDFMark::integer(qsizetype after, QByteArrayView file) {
    if (after < 0)
        return std::nullopt;
    qsizetype i = after;
    while (i < file.size()) {
        const char c = file[i];
        if (c != 0x09 && c != 0x0A && c != 0x0C && c != 0x0D && c != 0x20)
            break;
        ++i;
    }
    const qsizetype end = skipDigits(file, i);
    if (end == i)
        return std::nullopt;
    return digitsValue(file.sliced(i, end - i));
}

std::optional<QByteArray> PDFMark::dictionary(qsizetype at, QByteArrayView file) {
    if (at < 0 || at > file.size())
        return std::nullopt;
    const qsizetype start = file.indexOf("<<", at);
    if (start < 0)
        return std::nullopt;
    const qsizetype n = file.size();
    int64_t depth = 0;
    qsizetype i = start;
    while (i < n) {
        const char c = file[i];
        if (c == '<') {
            if (i + 1 < n && file[i + 1] == '<') {
                ++depth;
                i += 2;
            } else {
                const std::optional<qsizetype> end = pdftokens::hexStringEnd(file, i);
                if (!end)
                    return std::nullopt;
                i = *end;
            }
        } else if (c == '>') {
            if (i + 1 < n && file[i + 1] == '>') {
                if (--depth == 0)
                    return file.sliced(start, i + 2 - start).toByteArray();
                i += 2;
            } else {
                ++i;
            }
        } else if (c == '(') {
            const std::optional<qsizetype> end = pdftokens::literalStringEnd(file, i);
            if (!end)
                return std::nullopt;
            i = *end;
        } else if (c == '%') {
            // A comment, to the end of its line: a ">>" there ends nothing.
            i = pdftokens::commentEnd(file, i);
        } else {
            ++i;
        }
    }
    return std::nullopt;
}

std::optional<std::int64_t> PDFMark::integerEntry(std::string_view key, QByteArrayView dict) {
    // "/key\s+(\d+)(?![\d\s]*R)": the first direct integer, never the number
    // of an indirect reference.
    struct Match {
        QByteArrayView digits;
    };
    const auto m = firstMatch(key, dict, [&](qsizetype afterKey) -> std::optional<Match> {
        const qsizetype w = skipWhitespace(dict, afterKey);
        if (w == afterKey)
            return std::nullopt;
        const qsizetype d = skipDigits(dict, w);
        if (d == w)
            return std::nullopt;
        qsizetype k = d;
        for (;;) {
            if (k < dict.size() && isDigit(dict[k])) {
                ++k;
            } else if (qsizetype len = whitespaceLength(dict, k)) {
                k += len;
            } else {
                break;
            }
        }
        if (k < dict.size() && dict[k] == 'R')
            return std::nullopt;
        return Match{dict.sliced(w, d - w)};
    });
    if (!m)
        return std::nullopt;
    return digitsValue(m->digits);
}

std::optional<PDFMark::Reference> PDFMark::reference(std::string_view key, QByteArrayView dict) {
    struct Match {
        qsizetype afterKey;
    };
    const auto m = firstMatch(key, dict, [&](qsizetype afterKey) -> std::optional<Match> {
        if (!referenceMatchEnd(dict, afterKey))
            return std::nullopt;
        return Match{afterKey};
    });
    if (!m)
        return std::nullopt;
    const qsizetype a = skipWhitespace(dict, m->afterKey);
    const qsizetype aEnd = skipDigits(dict, a);
    const qsizetype b = skipWhitespace(dict, aEnd);
    const qsizetype bEnd = skipDigits(dict, b);
    const auto number = digitsValue(dict.sliced(a, aEnd - a));
    const auto generation = digitsValue(dict.sliced(b, bEnd - b));
    if (!number || !generation)
        return std::nullopt;
    return Reference{*number, *generation};
}

std::optional<QByteArray> PDFMark::rawEntry(std::string_view key, QByteArrayView dict) {
    // "/key\s*\[ ... ]". The array runs to its first "]" outside a literal
    // string, and line breaks inside literal strings are string bytes, so an
    // /ID written as binary literal strings is carried over unchanged.
    struct Match {
        qsizetype open;
        qsizetype end;
    };
    const auto m = firstMatch(key, dict, [&](qsizetype afterKey) -> std::optional<Match> {
        const qsizetype open = skipWhitespace(dict, afterKey);
        if (open >= dict.size() || dict[open] != '[')
            return std::nullopt;
        qsizetype i = open + 1;
        int64_t parens = 0;
        while (i < dict.size()) {
            const char c = dict[i];
            if (parens > 0 && c == '\\') {
                i += 2;
                continue;
            }
            if (c == '(')
                ++parens;
            else if (c == ')' && parens > 0)
                --parens;
            else if (c == ']' && parens == 0)
                return Match{afterKey, i + 1};
            ++i;
        }
        return std::nullopt;
    });
    if (!m)
        return std::nullopt;
    const QByteArrayView value = trimmed(dict.sliced(m->open, m->end - m->open));
    QByteArray out;
    QByteArray line;
    const auto flush = [&] {
        if (line.isEmpty())
            return;
        if (!out.isEmpty())
            out.append(' ');
        out.append(line);
        line.clear();
    };
    int64_t parens = 0;
    for (qsizetype i = 0; i < value.size();) {
        const char c = value[i];
        if (parens == 0) {
            if (qsizetype len = lineBreakLength(value, i)) {
                flush();
                i += len;
                continue;
            }
        }
        if (parens > 0 && c == '\\' && i + 1 < value.size()) {
            line.append(value.sliced(i, 2));
            i += 2;
            continue;
        }
        if (c == '(')
            ++parens;
        else if (c == ')' && parens > 0)
            --parens;
        line.append(c);
        ++i;
    }
    flush();
    return out;
}

std::optional<std::int64_t> PDFMark::offset(std::int64_t object, std::int64_t xref,
                                            QByteArrayView file) {
    std::unordered_set<std::int64_t> visited;
    std::int64_t current = xref;
    for (;;) {
        if (!visited.insert(current).second)
            return std::nullopt;
        if (current < 0 || current >= file.size() ||
            !file.sliced(static_cast<qsizetype>(current)).startsWith("xref"))
            return std::nullopt;
        std::int64_t result = 0;
        switch (lookUpSection(object, static_cast<qsizetype>(current), file, result)) {
        case Lookup::found:
            return result;
        case Lookup::notFound:
            return std::nullopt;
        case Lookup::nextSection:
            break;
        }
        const qsizetype trailer = file.indexOf("trailer", static_cast<qsizetype>(current));
        if (trailer < 0)
            return std::nullopt;
        const auto dict = dictionary(trailer + 7, file);
        if (!dict)
            return std::nullopt;
        const auto prev = integerEntry("Prev", *dict);
        if (!prev)
            return std::nullopt;
        current = *prev;
    }
}

namespace {

void appendNumber(QByteArray& out, std::int64_t v) {
    char buf[24];
    const auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v);
    (void)ec;
    out.append(buf, p - buf);
}

void appendPadded(QByteArray& out, std::int64_t v, int width) {
    char buf[24];
    const auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v);
    (void)ec;
    for (auto len = p - buf; len < width; ++len)
        out.append('0');
    out.append(buf, p - buf);
}

// Whether the trailer names an encryption dictionary: an appended plain
// Metadata stream would be decrypted into garbage by every reader.
bool hasKey(QByteArrayView dict, QByteArrayView key) {
    for (qsizetype p = dict.indexOf(key); p >= 0; p = dict.indexOf(key, p + 1)) {
        const qsizetype e = p + key.size();
        if (e >= dict.size())
            return true;
        const char c = dict[e];
        const bool regular =
            !(whitespaceLength(dict, e) || c == '/' || c == '<' || c == '>' || c == '[' ||
              c == ']' || c == '(' || c == ')' || c == '{' || c == '}' || c == '%');
        if (!regular)
            return true;
    }
    return false;
}

[[noreturn]] void unreadable() {
    throw PDFMark::StructureError();
}

// The file's own token rules, not Unicode's, separate the numbers and
// keywords of object headers and cross-reference tables (PDFTokens.h).
using pdftokens::isDelimiter;
using pdftokens::isWhitespace;
using pdftokens::skipSpace;

// The regular token at i (after space), moving i past it; empty at a
// delimiter or the end.
QByteArrayView nextToken(QByteArrayView s, qsizetype& i) {
    i = skipSpace(s, i);
    const qsizetype b = i;
    while (i < s.size() && !isWhitespace(s[i]) && !isDelimiter(s[i]))
        ++i;
    return s.sliced(b, i - b);
}

std::optional<std::int64_t> unsignedToken(QByteArrayView token) {
    if (token.isEmpty() || skipDigits(token, 0) != token.size())
        return std::nullopt;
    return digitsValue(token);
}

// Where the dictionary of the object `ref` begins, when `at` holds that
// object's header "<number> <generation> obj" (white space before it is
// allowed). A cross-reference offset that points anywhere else (into another
// object, into "endobj", at the file's header) gives nothing: copying whatever
// dictionary comes next would make a catalog without pages.
std::optional<qsizetype> objectDictionaryStart(QByteArrayView file, qsizetype at,
                                               PDFMark::Reference ref) {
    qsizetype i = at;
    while (i < file.size() && isWhitespace(file[i]))
        ++i;
    const qsizetype numberEnd = skipDigits(file, i);
    if (digitsValue(file.sliced(i, numberEnd - i)) != ref.number)
        return std::nullopt;
    i = numberEnd;
    if (i >= file.size() || !isWhitespace(file[i]))
        return std::nullopt;
    while (i < file.size() && isWhitespace(file[i]))
        ++i;
    const qsizetype generationEnd = skipDigits(file, i);
    if (digitsValue(file.sliced(i, generationEnd - i)) != ref.generation)
        return std::nullopt;
    i = generationEnd;
    if (i >= file.size() || !isWhitespace(file[i]))
        return std::nullopt;
    while (i < file.size() && isWhitespace(file[i]))
        ++i;
    if (!file.sliced(i).startsWith("obj"))
        return std::nullopt;
    i += 3;
    if (i < file.size() && !isWhitespace(file[i]) && !isDelimiter(file[i]))
        return std::nullopt;
    i = skipSpace(file, i);
    if (!file.sliced(i).startsWith("<<"))
        return std::nullopt;
    return i;
}

// The trailer dictionary of the classic cross-reference section at `at`, when
// the section reads as one: "xref", subsections of a first object number and a
// count each followed by that many entries "<offset> <generation> n|f", then
// "trailer" and a balanced dictionary.
std::optional<QByteArray> sectionTrailer(QByteArrayView file, qsizetype at) {
    if (!file.sliced(at).startsWith("xref"))
        return std::nullopt;
    qsizetype i = at + 4;
    for (;;) {
        i = skipSpace(file, i);
        if (file.sliced(i).startsWith("trailer"))
            return PDFMark::dictionary(i + 7, file);
        const auto first = unsignedToken(nextToken(file, i));
        const auto count = unsignedToken(nextToken(file, i));
        if (!first || !count)
            return std::nullopt;
        for (std::int64_t k = 0; k < *count; ++k) {
            const bool offset = unsignedToken(nextToken(file, i)).has_value();
            const bool generation = unsignedToken(nextToken(file, i)).has_value();
            const QByteArrayView kind = nextToken(file, i);
            if (!offset || !generation ||
                (kind != QByteArrayView("n") && kind != QByteArrayView("f")))
                return std::nullopt;
        }
    }
}

// Whether every section from `xref` on, following /Prev, reads. The update's
// trailer points back to the newest one, so a reader of the marked file walks
// this chain; one that does not lead to readable sections (an offset into the
// body, past the end, back to a section already read) would leave the marked
// file unreadable even where the original could be repaired.
bool sectionChainReads(std::int64_t xref, QByteArrayView file) {
    std::unordered_set<std::int64_t> visited;
    for (std::int64_t current = xref;;) {
        if (current < 0 || current >= file.size() || !visited.insert(current).second)
            return false;
        const auto trailer = sectionTrailer(file, static_cast<qsizetype>(current));
        if (!trailer)
            return false;
        if (!hasKey(*trailer, "/Prev"))
            return true;
        const auto prev = PDFMark::integerEntry("Prev", *trailer);
        if (!prev)
            return false;
        current = *prev;
    }
}

// Reads the update's own fixed text one piece at a time: literals must match
// byte for byte, numbers are runs of digits.
class StrictCursor {
public:
    StrictCursor(QByteArrayView file, qsizetype at) : file_(file), pos_(at) {}

    bool literal(QByteArrayView text) {
        if (pos_ < 0 || pos_ > file_.size() || !file_.sliced(pos_).startsWith(text))
            return false;
        pos_ += text.size();
        return true;
    }

    std::optional<std::int64_t> number() {
        if (pos_ < 0 || pos_ > file_.size())
            return std::nullopt;
        const qsizetype end = skipDigits(file_, pos_);
        if (end == pos_)
            return std::nullopt;
        const auto v = digitsValue(file_.sliced(pos_, end - pos_));
        pos_ = end;
        return v;
    }

    qsizetype position() const { return pos_; }

private:
    QByteArrayView file_;
    qsizetype pos_;
};

} // namespace

std::optional<PDFMark::Range> PDFMark::statementPacket(QByteArrayView file) {
    // The last startxref is the update's own: nothing the input's bytes hold
    // (strings of the copied catalog included) comes after it.
    const qsizetype startxref = file.lastIndexOf("startxref");
    if (startxref < 0)
        return std::nullopt;
    const auto y = integer(startxref + 9, file);
    if (!y || *y >= startxref)
        return std::nullopt;

    StrictCursor table(file, static_cast<qsizetype>(*y));
    if (!table.literal("xref\n0 1\n0000000000 65535 f \n"))
        return std::nullopt;
    const auto rootNumber = table.number();
    if (!rootNumber || !table.literal(" 1\n"))
        return std::nullopt;
    const auto catalogAt = table.number();
    if (!catalogAt || !table.literal(" "))
        return std::nullopt;
    const auto rootGeneration = table.number();
    if (!rootGeneration || !table.literal(" n \n"))
        return std::nullopt;
    const auto metadataNumber = table.number();
    if (!metadataNumber || !table.literal(" 1\n"))
        return std::nullopt;
    const auto metadataAt = table.number();
    if (!metadataAt || !table.literal(" 00000 n \ntrailer\n"))
        return std::nullopt;
    if (*metadataAt >= *catalogAt || *catalogAt >= *y)
        return std::nullopt;

    StrictCursor object(file, static_cast<qsizetype>(*metadataAt));
    if (object.number() != metadataNumber ||
        !object.literal(" 0 obj\n<< /Type /Metadata /Subtype /XML /Length "))
        return std::nullopt;
    const auto length = object.number();
    if (!length || !object.literal(" >>\nstream\n"))
        return std::nullopt;
    const qsizetype begin = object.position();
    if (*length > *catalogAt - begin)
        return std::nullopt;
    StrictCursor after(file, begin + static_cast<qsizetype>(*length));
    if (!after.literal("\nendstream\nendobj\n") || after.position() != *catalogAt)
        return std::nullopt;

    // The catalog copy that names the packet, from its header to the table.
    StrictCursor catalog(file, static_cast<qsizetype>(*catalogAt));
    if (catalog.number() != rootNumber || !catalog.literal(" ") ||
        catalog.number() != rootGeneration || !catalog.literal(" obj\n<< "))
        return std::nullopt;
    QByteArray tail = " /Metadata ";
    tail.append(QByteArray::number(static_cast<qlonglong>(*metadataNumber)));
    tail.append(" 0 R >>\nendobj\n");
    const qsizetype tailAt = static_cast<qsizetype>(*y) - tail.size();
    if (tailAt < catalog.position() || file.sliced(tailAt, tail.size()) != tail)
        return std::nullopt;
    return Range{begin, static_cast<qsizetype>(*length)};
}

QByteArray PDFMark::appending(const QByteArray& packet, const QByteArray& pdf) {
    const QByteArrayView file(pdf);
    const qsizetype startxref = file.lastIndexOf("startxref");
    if (startxref < 0)
        unreadable();
    const auto x = integer(startxref + 9, file);
    if (!x || *x >= startxref)
        unreadable();
    const qsizetype trailer = file.indexOf("trailer", static_cast<qsizetype>(*x));
    if (trailer < 0 || trailer + 7 > startxref)
        unreadable();
    const auto trailerDict = dictionary(trailer + 7, file);
    if (!trailerDict)
        unreadable();
    if (hasKey(*trailerDict, "/Encrypt"))
        unreadable();
    // Also when the key is written with an escape ("/Encr#79pt"): readers
    // would decrypt the appended packet into garbage all the same.
    if (const auto entries = pdftokens::entries(*trailerDict))
        for (const auto& e : *entries)
            if (e.key == QByteArrayView("Encrypt"))
                unreadable();
    const auto size = integerEntry("Size", *trailerDict);
    const auto root = reference("Root", *trailerDict);
    if (!size || !root)
        unreadable();
    if (!sectionChainReads(*x, file))
        unreadable();
    const auto catalogOffset = offset(root->number, *x, file);
    if (!catalogOffset || *catalogOffset < 0 || *catalogOffset > file.size())
        unreadable();
    const auto catalogStart =
        objectDictionaryStart(file, static_cast<qsizetype>(*catalogOffset), *root);
    if (!catalogStart)
        unreadable();
    const auto catalog = dictionary(*catalogStart, file);
    if (!catalog)
        unreadable();
    const auto info = reference("Info", *trailerDict);
    const auto id = rawEntry("ID", *trailerDict);
    if (*size == std::numeric_limits<std::int64_t>::max())
        unreadable();

    // The catalog's own bytes, less every earlier /Metadata entry, whatever
    // its value and however its key is written: read as PDF reads it, so that
    // no reader finds a second one beside the new. A catalog that does not
    // read as a dictionary's entries cannot be marked.
    QByteArray inner;
    {
        const QByteArrayView c(*catalog);
        const auto entries = pdftokens::entries(c);
        if (!entries)
            unreadable();
        qsizetype copied = 0;
        for (const auto& e : *entries) {
            if (e.key != QByteArrayView("Metadata"))
                continue;
            inner.append(c.sliced(copied, e.begin - copied));
            copied = e.end;
        }
        inner.append(c.sliced(copied));
        const QByteArrayView t = trimmed(inner);
        inner = t.size() >= 4 ? t.sliced(2, t.size() - 4).toByteArray() : QByteArray();
    }

    const std::int64_t s = *size;
    QByteArray out;
    out.reserve(pdf.size() + packet.size() + inner.size() + 512);
    out.append(pdf);
    if (out.isEmpty() || out.back() != '\n')
        out.append('\n');

    const std::int64_t m = out.size();
    appendNumber(out, s);
    out.append(" 0 obj\n<< /Type /Metadata /Subtype /XML /Length ");
    appendNumber(out, packet.size());
    out.append(" >>\nstream\n");
    out.append(packet);
    out.append("\nendstream\nendobj\n");

    const std::int64_t k = out.size();
    appendNumber(out, root->number);
    out.append(' ');
    appendNumber(out, root->generation);
    out.append(" obj\n<< ");
    out.append(inner);
    out.append(" /Metadata ");
    appendNumber(out, s);
    out.append(" 0 R >>\nendobj\n");

    const std::int64_t y = out.size();
    out.append("xref\n0 1\n0000000000 65535 f \n");
    appendNumber(out, root->number);
    out.append(" 1\n");
    appendPadded(out, k, 10);
    out.append(' ');
    appendPadded(out, root->generation, 5);
    out.append(" n \n");
    appendNumber(out, s);
    out.append(" 1\n");
    appendPadded(out, m, 10);
    out.append(" 00000 n \ntrailer\n<< /Size ");
    appendNumber(out, s + 1);
    out.append(" /Root ");
    appendNumber(out, root->number);
    out.append(' ');
    appendNumber(out, root->generation);
    out.append(" R");
    if (info) {
        out.append(" /Info ");
        appendNumber(out, info->number);
        out.append(' ');
        appendNumber(out, info->generation);
        out.append(" R");
    }
    if (id) {
        out.append(" /ID ");
        out.append(*id);
    }
    out.append(" /Prev ");
    appendNumber(out, *x);
    out.append(" >>\nstartxref\n");
    appendNumber(out, y);
    out.append("\n%%EOF\n");
    return out;
}

} // namespace kr
