/*
 * Writes an Object tree as the exact JSON bytes that get signed. write starts at the root,
 * appendObject and appendValue call each other down the tree, and keys and strings pass through
 * appendString, which repairs them with validUTF8 first. With no whitespace and with keys in map
 * order, equal trees give equal bytes. A change to the bytes written here makes signatures over
 * the old form fail.
 */
#include "CanonicalJSON.h"

#include <charconv>

namespace kr::canonicaljson {

std::string validUTF8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    const auto at = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const auto cont = [&](size_t i) { return i < bytes.size() && (at(i) & 0xC0) == 0x80; };
    for (size_t i = 0; i < bytes.size();) {
        const unsigned char c = at(i);
        // A length of 0 stays in place whenever no well-formed sequence starts at i.
        size_t len = 0;
        if (c < 0x80) {
            // C0 and C1 could begin only overlong forms, so two-byte leads start at C2.
            len = 1;
        } else if (c >= 0xC2 && c <= 0xDF) {
            len = cont(i + 1) ? 2 : 0;
        } else if (c >= 0xE0 && c <= 0xEF) {
            // The second byte's range depends on the lead: after E0 a value below A0 would be
            // overlong, and after ED a value above 9F would be a surrogate.
            const unsigned char lo = c == 0xE0 ? 0xA0 : 0x80;
            const unsigned char hi = c == 0xED ? 0x9F : 0xBF;
            if (i + 1 < bytes.size() && at(i + 1) >= lo && at(i + 1) <= hi && cont(i + 2))
                len = 3;
        } else if (c >= 0xF0 && c <= 0xF4) {
            // F0 needs at least 90 to avoid an overlong form, and F4 at most 8F to stay within
            // U+10FFFF.
            const unsigned char lo = c == 0xF0 ? 0x90 : 0x80;
            const unsigned char hi = c == 0xF4 ? 0x8F : 0xBF;
            if (i + 1 < bytes.size() && at(i + 1) >= lo && at(i + 1) <= hi && cont(i + 2) &&
                cont(i + 3))
                len = 4;
        }
        if (len == 0) {
            out += "\xEF\xBF\xBD";
            // Moves on by one byte only, so the rest is tested afresh: E2 82 41 gives two U+FFFD
            // and then "A".
            ++i;
        } else {
            out.append(bytes.data() + i, len);
            i += len;
        }
    }
    return out;
}

void appendString(std::string& out, std::string_view text) {
    // Invalid bytes would make the signed form depend on who repairs them.
    const std::string valid = validUTF8(text);
    const std::string_view s = valid;
    static constexpr char hex[] = "0123456789abcdef";
    out.push_back('"');
    for (char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20) {
                out += "\\u00";
                out.push_back(hex[c >> 4]);
                out.push_back(hex[c & 0x0F]);
            } else {
                out.push_back(ch);
            }
        }
    }
    out.push_back('"');
}

namespace {

void appendValue(std::string& out, const Value& value);

void appendObject(std::string& out, const Object& object) {
    out.push_back('{');
    bool first = true;
    for (const auto& [key, value] : object) {
        if (!first)
            out.push_back(',');
        first = false;
        appendString(out, key);
        out.push_back(':');
        appendValue(out, value);
    }
    out.push_back('}');
}

void appendValue(std::string& out, const Value& value) {
    if (const auto* s = std::get_if<std::string>(&value.v)) {
        appendString(out, *s);
    } else if (const auto* i = std::get_if<std::int64_t>(&value.v)) {
        // The longest value, -9223372036854775808, takes 20 characters, so to_chars cannot run out
        // of room.
        char buf[24];
        const auto [p, ec] = std::to_chars(buf, buf + sizeof buf, *i);
        (void)ec;
        out.append(buf, p);
    } else if (const auto* b = std::get_if<bool>(&value.v)) {
        out += *b ? "true" : "false";
    } else {
        // Value's Object constructor allocates the pointer, so it is not null here.
        appendObject(out, *std::get<std::shared_ptr<Object>>(value.v));
    }
}

} // namespace

std::string write(const Object& object) {
    std::string out;
    appendObject(out, object);
    return out;
}

} // namespace kr::canonicaljson
