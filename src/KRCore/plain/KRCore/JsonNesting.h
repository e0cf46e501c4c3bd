#pragma once

// How deep the JSON that the program reads from outside (settings, session
// files, the store's columns, model and tokenizer files, the release
// manifest, mark reports) may nest. What the program writes nests a few
// levels; a file nested thousands deep is not one of its own, and copying,
// comparing or writing such a value out recurses once a level. Without Qt,
// so that the runtime (KRNeural) reads its files by the same rule.
#include <cstddef>
#include <string_view>

namespace kr::json_nesting {

inline constexpr int maxDepth = 64;

// Whether `text` nests arrays and objects deeper than `limit`. Reads the
// bytes once and builds nothing, so it costs nothing however deep the text
// goes; brackets inside strings (escaped quotes included) do not count.
// Text that is not JSON at all is left to the parser.
constexpr bool nestsDeeperThan(std::string_view text, int limit = maxDepth) noexcept {
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit)
                return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

} // namespace kr::json_nesting
