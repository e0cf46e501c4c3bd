#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

namespace kr::canonicaljson {

// The compact, key-sorted JSON form that detector reports are signed in.
// Only the value kinds a report holds exist here.
struct Value;
using Object = std::map<std::string, Value>; // byte order of UTF-8 keys

struct Value {
    std::variant<std::string, std::int64_t, bool, std::shared_ptr<Object>> v;
    Value(std::string s) : v(std::move(s)) {}
    Value(const char* s) : v(std::string(s)) {}
    Value(std::int64_t i) : v(i) {}
    Value(bool b) : v(b) {}
    Value(Object o) : v(std::make_shared<Object>(std::move(o))) {}
};

// Valid UTF-8: every byte that does not begin a well-formed sequence (no
// overlong forms, surrogates or values above U+10FFFF) becomes one U+FFFD.
std::string validUTF8(std::string_view bytes);

// Strings keep every character as it is, "/" and non-ASCII included; only the
// quotation mark, the backslash and control characters are escaped.
void appendString(std::string& out, std::string_view s);
std::string write(const Object& object);

} // namespace kr::canonicaljson
