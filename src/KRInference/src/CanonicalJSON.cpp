/*
 * Writes an object tree as compact JSON text with no spaces or line breaks. write() starts an
 * empty string, and appendObject() and appendValue() call each other to append nested levels to
 * it. Members appear in the order in which Object iterates.
 */
#include "CanonicalJSON.h"

#include <charconv>

namespace kr::canonicaljson {

void appendString(std::string& out, std::string_view s) {
    static constexpr char hex[] = "0123456789abcdef";
    out.push_back('"');
    for (char ch : s) {
        // Without the cast, a UTF-8 byte such as 0xC3 could be negative where char is signed and
        // pass the test below 0x20.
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
        // The longest value, -9223372036854775808, takes 20 characters, so the conversion cannot
        // run out of room and ec needs no check.
        char buf[24];
        const auto [p, ec] = std::to_chars(buf, buf + sizeof buf, *i);
        (void)ec;
        out.append(buf, p);
    } else if (const auto* b = std::get_if<bool>(&value.v)) {
        out += *b ? "true" : "false";
    } else {
        // The remaining alternative is a nested object, whose pointer must not be null.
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
