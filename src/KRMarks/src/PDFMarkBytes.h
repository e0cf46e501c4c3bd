#pragma once

#include <QByteArrayView>
#include <cstdint>
#include <optional>
#include <string_view>

// Byte-level helpers for reading PDF structure and XMP text without decoding
// the file: everything copied into the output keeps its bytes exactly.
namespace kr::pdfbytes {

inline unsigned char at(QByteArrayView s, qsizetype i) {
    return static_cast<unsigned char>(s[i]);
}

// Length of the Unicode white-space character (line breaks included) encoded
// in UTF-8 at i, or 0.
inline qsizetype whitespaceLength(QByteArrayView s, qsizetype i) {
    const qsizetype n = s.size();
    if (i >= n)
        return 0;
    const unsigned char c = at(s, i);
    if ((c >= 0x09 && c <= 0x0D) || c == 0x20)
        return 1;
    if (c == 0xC2 && i + 1 < n && (at(s, i + 1) == 0x85 || at(s, i + 1) == 0xA0))
        return 2;
    if (i + 2 < n) {
        const unsigned char b = at(s, i + 1), d = at(s, i + 2);
        if (c == 0xE1 && b == 0x9A && d == 0x80)
            return 3;
        if (c == 0xE2 && b == 0x80 &&
            ((d >= 0x80 && d <= 0x8A) || d == 0xA8 || d == 0xA9 || d == 0xAF))
            return 3;
        if (c == 0xE2 && b == 0x81 && d == 0x9F)
            return 3;
        if (c == 0xE3 && b == 0x80 && d == 0x80)
            return 3;
    }
    return 0;
}

// Length of the white-space character that ends just before `end`, or 0.
inline qsizetype whitespaceLengthBefore(QByteArrayView s, qsizetype end) {
    for (qsizetype len = 1; len <= 3 && len <= end; ++len)
        if (whitespaceLength(s, end - len) == len)
            return len;
    return 0;
}

// Length of the line break at i (LF, VT, FF, CR, CR LF, U+0085, U+2028,
// U+2029), or 0.
inline qsizetype lineBreakLength(QByteArrayView s, qsizetype i) {
    const qsizetype n = s.size();
    if (i >= n)
        return 0;
    const unsigned char c = at(s, i);
    if (c == '\r')
        return (i + 1 < n && s[i + 1] == '\n') ? 2 : 1;
    if (c >= 0x0A && c <= 0x0C)
        return 1;
    if (c == 0xC2 && i + 1 < n && at(s, i + 1) == 0x85)
        return 2;
    if (c == 0xE2 && i + 2 < n && at(s, i + 1) == 0x80 &&
        (at(s, i + 2) == 0xA8 || at(s, i + 2) == 0xA9))
        return 3;
    return 0;
}

inline bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

inline QByteArrayView trimmed(QByteArrayView s) {
    qsizetype b = 0, e = s.size();
    while (qsizetype len = whitespaceLength(s.first(e), b))
        b += len;
    while (e > b) {
        const qsizetype len = whitespaceLengthBefore(s.first(e), e);
        if (len == 0 || e - len < b)
            break;
        e -= len;
    }
    return s.sliced(b, e - b);
}

// A decimal integer with an optional leading "+" or "-", the whole text, that
// fits a signed 64-bit integer.
std::optional<std::int64_t> decimal(QByteArrayView text);

} // namespace kr::pdfbytes
