#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// UTF-8 handling shared by the tokenizer: byte-level tokens can end inside a
// character, so every place that turns bytes into text must cope with partial
// and broken sequences in the same way.
namespace kr::neural::utf8 {

enum class Sequence { Valid, Invalid, Incomplete };

// Examines the sequence starting at s[pos]. `length` receives the number of
// bytes of a valid sequence, or of the maximal invalid subpart (at least 1) to
// replace by one U+FFFD, or of the incomplete tail.
Sequence examine(std::string_view s, std::size_t pos, std::size_t& length);

bool isValid(std::string_view s);

// s with each maximal invalid subpart replaced by U+FFFD.
std::string makeValid(std::string_view s);

// Moves the longest complete prefix of `pending` into the result (broken
// sequences replaced by U+FFFD) and leaves an unfinished last character in
// `pending`.
std::string takeComplete(std::string& pending);

void append(std::string& out, char32_t cp);

// Decodes the code point at s[pos] of a valid string and advances pos.
char32_t next(std::string_view s, std::size_t& pos);

inline constexpr std::string_view replacementCharacter = "\xEF\xBF\xBD";

} // namespace kr::neural::utf8
