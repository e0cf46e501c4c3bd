#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <optional>
#include <vector>

// PDF's own lexical rules (ISO 32000-1, 7.2 and 7.3), as far as reading a
// dictionary's entries takes them: the six white-space bytes, comments from
// "%" to the end of their line, names with "#xx" escapes, literal and
// hexadecimal strings, arrays, dictionaries and indirect references. A
// dictionary read by these rules has the entries every other reader sees,
// whatever comments, odd white space or escapes it is written with.
namespace kr::pdftokens {

inline bool isWhitespace(char c) {
    return c == 0 || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

inline bool isDelimiter(char c) {
    return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' ||
           c == '}' || c == '/' || c == '%';
}

// From a "%" to the line break that ends the comment (not past it).
inline qsizetype commentEnd(QByteArrayView s, qsizetype i) {
    while (i < s.size() && s[i] != '\n' && s[i] != '\r')
        ++i;
    return i;
}

// Past white space and comments.
inline qsizetype skipSpace(QByteArrayView s, qsizetype i) {
    while (i < s.size()) {
        if (isWhitespace(s[i]))
            ++i;
        else if (s[i] == '%')
            i = commentEnd(s, i);
        else
            break;
    }
    return i;
}

// Past the regular characters from i (a name's after its "/", a number's, a
// keyword's).
inline qsizetype regularEnd(QByteArrayView s, qsizetype i) {
    while (i < s.size() && !isWhitespace(s[i]) && !isDelimiter(s[i]))
        ++i;
    return i;
}

// Past the ")" that closes the literal string opening at i; none when the
// string runs to the end. Parentheses nest; a backslash escapes the next byte.
inline std::optional<qsizetype> literalStringEnd(QByteArrayView s, qsizetype i) {
    qsizetype depth = 0;
    while (i < s.size()) {
        const char c = s[i];
        if (c == '\\') {
            i += 2;
            continue;
        }
        ++i;
        if (c == '(')
            ++depth;
        else if (c == ')' && --depth == 0)
            return i;
    }
    return std::nullopt;
}

// Past the ">" that closes the hexadecimal string opening at i.
inline std::optional<qsizetype> hexStringEnd(QByteArrayView s, qsizetype i) {
    const qsizetype close = s.indexOf('>', i + 1);
    return close < 0 ? std::nullopt : std::optional<qsizetype>(close + 1);
}

// A name as it reads: the bytes after "/" with each "#" and two hexadecimal
// digits decoded ("/Met#61data" is /Metadata).
inline QByteArray decodedName(QByteArrayView raw) {
    const auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    QByteArray out;
    out.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (raw[i] == '#' && i + 2 < raw.size()) {
            const int hi = hex(raw[i + 1]);
            const int lo = hex(raw[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out.append(static_cast<char>(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        out.append(raw[i]);
    }
    return out;
}

inline bool isUnsigned(QByteArrayView token) {
    if (token.isEmpty())
        return false;
    for (const char c : token)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// Past the array or dictionary opening at i, with everything nested in it;
// none when it does not close, or closes with the wrong delimiter. Nesting is
// followed with a list of the closers to come, never by recursion.
inline std::optional<qsizetype> containerEnd(QByteArrayView s, qsizetype i) {
    std::vector<char> closers;
    const qsizetype n = s.size();
    for (;;) {
        i = skipSpace(s, i);
        if (i >= n)
            return std::nullopt;
        const char c = s[i];
        const bool twice = i + 1 < n && s[i + 1] == c;
        if (c == '<' && twice) {
            closers.push_back('>');
            i += 2;
        } else if (c == '[') {
            closers.push_back(']');
            ++i;
        } else if ((c == '>' && twice) || c == ']') {
            if (closers.empty() || closers.back() != c)
                return std::nullopt;
            closers.pop_back();
            i += c == '>' ? 2 : 1;
        } else if (c == '(') {
            const auto end = literalStringEnd(s, i);
            if (!end)
                return std::nullopt;
            i = *end;
        } else if (c == '<') {
            const auto end = hexStringEnd(s, i);
            if (!end)
                return std::nullopt;
            i = *end;
        } else if (c == '/') {
            i = regularEnd(s, i + 1);
        } else if (isDelimiter(c)) {
            return std::nullopt; // ")", a lone ">", "{" or "}"
        } else {
            i = regularEnd(s, i);
        }
        if (closers.empty())
            return i;
    }
}

// Past the object that begins at i: a name, a string, an array, a
// dictionary, an indirect reference ("12 0 R"), or a number or keyword. None
// when no object begins there.
inline std::optional<qsizetype> objectEnd(QByteArrayView s, qsizetype i) {
    if (i >= s.size())
        return std::nullopt;
    const char c = s[i];
    if (c == '/')
        return regularEnd(s, i + 1);
    if (c == '(')
        return literalStringEnd(s, i);
    if (c == '[' || (c == '<' && i + 1 < s.size() && s[i + 1] == '<'))
        return containerEnd(s, i);
    if (c == '<')
        return hexStringEnd(s, i);
    if (isDelimiter(c))
        return std::nullopt;
    const qsizetype end = regularEnd(s, i);
    if (isUnsigned(s.sliced(i, end - i))) {
        const qsizetype g = skipSpace(s, end);
        const qsizetype gEnd = regularEnd(s, g);
        if (gEnd > g && isUnsigned(s.sliced(g, gEnd - g))) {
            const qsizetype r = skipSpace(s, gEnd);
            if (r < s.size() && s[r] == 'R' && regularEnd(s, r) == r + 1)
                return r + 1;
        }
    }
    return end;
}

// One entry of a dictionary: its key as it reads, and where its bytes lie,
// from the key's "/" to the end of its value.
struct DictionaryEntry {
    QByteArray key;
    qsizetype begin;
    qsizetype end;
};

// The entries of the dictionary that `dict` is whole ("<<" through its ">>"),
// in order; none when it is not one: a key that is no name, a key without
// a value, anything after its ">>".
inline std::optional<std::vector<DictionaryEntry>> entries(QByteArrayView dict) {
    if (!dict.startsWith("<<"))
        return std::nullopt;
    std::vector<DictionaryEntry> out;
    qsizetype i = 2;
    for (;;) {
        i = skipSpace(dict, i);
        if (dict.sliced(i).startsWith(">>")) {
            if (i + 2 != dict.size())
                return std::nullopt;
            return out;
        }
        if (i >= dict.size() || dict[i] != '/')
            return std::nullopt;
        const qsizetype keyEnd = regularEnd(dict, i + 1);
        const auto end = objectEnd(dict, skipSpace(dict, keyEnd));
        if (!end)
            return std::nullopt;
        out.push_back({decodedName(dict.sliced(i + 1, keyEnd - i - 1)), i, *end});
        i = *end;
    }
}

} // namespace kr::pdftokens
