/*
 * Classifies UTF-8 bytes and converts between bytes and code points. examine does the strict
 * checking, and isValid, makeValid and takeComplete walk a buffer by the length it reports, which
 * is at least 1, so their loops end. They differ in how they treat a broken or unfinished
 * sequence. append and next do only the bit arithmetic, so their input must already be valid.
 */
#include "tokenizer/Utf8.h"

namespace kr::neural::utf8 {

namespace {

bool inRange(unsigned char c, unsigned char lo, unsigned char hi) {
    return c >= lo && c <= hi;
}

} // namespace

// pos must be below s.size(), because the lead byte is read without a check. E2 82 41 gives
// Invalid with length 2, so 41 is examined afresh, while E2 82 at the end of the buffer gives
// Incomplete with length 2.
Sequence examine(std::string_view s, std::size_t pos, std::size_t& length) {
    const auto b0 = static_cast<unsigned char>(s[pos]);
    if (b0 < 0x80) {
        length = 1;
        return Sequence::Valid;
    }
    std::size_t need = 0;
    unsigned char lo = 0x80;
    unsigned char hi = 0xBF;
    if (inRange(b0, 0xC2, 0xDF)) {
        need = 1;
    } else if (b0 == 0xE0) {
        need = 2;
        // A second byte below A0 would encode a value under U+0800, which belongs in a shorter
        // form.
        lo = 0xA0;
    } else if (inRange(b0, 0xE1, 0xEC) || b0 == 0xEE || b0 == 0xEF) {
        need = 2;
    } else if (b0 == 0xED) {
        need = 2;
        // Stops at U+D7FF, which keeps out the surrogates U+D800 to U+DFFF.
        hi = 0x9F;
    } else if (b0 == 0xF0) {
        need = 3;
        // Below 90 the value would be under U+10000 and fit in three bytes.
        lo = 0x90;
    } else if (inRange(b0, 0xF1, 0xF3)) {
        need = 3;
    } else if (b0 == 0xF4) {
        need = 3;
        // Caps the result at U+10FFFF.
        hi = 0x8F;
    } else {
        // Reached by stray continuation bytes 80 to BF, by C0 and C1, which could only start
        // overlong forms, and by F5 to FF.
        length = 1;
        return Sequence::Invalid;
    }
    // Only the second byte has a narrowed range; the rest are plain
    // continuation bytes.
    for (std::size_t k = 1; k <= need; ++k) {
        if (pos + k >= s.size()) {
            length = k;
            return Sequence::Incomplete;
        }
        const auto c = static_cast<unsigned char>(s[pos + k]);
        const bool ok = k == 1 ? inRange(c, lo, hi) : inRange(c, 0x80, 0xBF);
        if (!ok) {
            length = k;
            return Sequence::Invalid;
        }
    }
    length = need + 1;
    return Sequence::Valid;
}

bool isValid(std::string_view s) {
    std::size_t pos = 0;
    while (pos < s.size()) {
        const auto b = static_cast<unsigned char>(s[pos]);
        if (b < 0x80) {
            ++pos;
            continue;
        }
        std::size_t len = 0;
        if (examine(s, pos, len) != Sequence::Valid) {
            return false;
        }
        pos += len;
    }
    return true;
}

std::string makeValid(std::string_view s) {
    if (isValid(s)) {
        return std::string(s);
    }
    std::string out;
    out.reserve(s.size() + 8);
    std::size_t pos = 0;
    while (pos < s.size()) {
        std::size_t len = 0;
        if (examine(s, pos, len) == Sequence::Valid) {
            out.append(s.substr(pos, len));
        } else {
            // An unfinished tail also becomes one U+FFFD here, whereas takeComplete keeps it.
            out.append(replacementCharacter);
        }
        pos += len;
    }
    return out;
}

std::string takeComplete(std::string& pending) {
    std::string out;
    std::size_t pos = 0;
    while (pos < pending.size()) {
        std::size_t len = 0;
        const Sequence kind = examine(pending, pos, len);
        if (kind == Sequence::Incomplete) {
            break;
        }
        if (kind == Sequence::Valid) {
            out.append(pending, pos, len);
        } else {
            out.append(replacementCharacter);
        }
        pos += len;
    }
    // pos stands at the unfinished tail, at most three bytes, which the next call sees joined to
    // whatever the caller has appended.
    pending.erase(0, pos);
    return out;
}

void append(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        // U+20AC becomes E2 82 AC: the top 4 bits, then two groups of 6.
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

char32_t next(std::string_view s, std::size_t& pos) {
    const auto b0 = static_cast<unsigned char>(s[pos]);
    std::size_t len = 1;
    char32_t cp = b0;
    if (b0 >= 0xF0) {
        len = 4;
        cp = b0 & 0x07;
    } else if (b0 >= 0xE0) {
        len = 3;
        cp = b0 & 0x0F;
    } else if (b0 >= 0xC0) {
        len = 2;
        cp = b0 & 0x1F;
    }
    // Reverses append: E2 82 AC gives 0x2, then 0x82, then 0x20AC.
    for (std::size_t k = 1; k < len && pos + k < s.size(); ++k) {
        cp = (cp << 6) | (static_cast<unsigned char>(s[pos + k]) & 0x3F);
    }
    pos += len;
    return cp;
}

} // namespace kr::neural::utf8
