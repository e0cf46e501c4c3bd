#pragma once

// Which parts of bench/llm run for its command line. Parts named on it run
// alone; with none named every part runs, except that `--decode-only` keeps
// to the decode figures of the model shapes: the long context and the
// precision models (two 4,096-token prefills and four forward-pass
// comparisons, minutes on two cores) run then only when named.

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace kr::bench {

inline bool llmPartRuns(const std::vector<std::string>& named, bool decodeOnly,
                        std::string_view part) {
    if (!named.empty())
        return std::find(named.begin(), named.end(), part) != named.end();
    const bool shape = part == "0.5b" || part == "1.5b";
    return shape || !decodeOnly;
}

} // namespace kr::bench
