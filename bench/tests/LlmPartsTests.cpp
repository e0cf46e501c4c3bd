#include "LlmParts.h"

#include <gtest/gtest.h>

namespace {

using kr::bench::llmPartRuns;

struct PartsCase {
    std::vector<std::string> named;
    bool decodeOnly;
    std::vector<std::string> runs;
};

TEST(LlmBenchParts, RunAsTheCommandLineAsks) {
    const std::vector<std::string> all = {"0.5b", "1.5b", "context", "precision"};
    const std::vector<PartsCase> cases = {
        {{}, false, all},
        // The decode figures alone: no 4,096-token prefills, no precision passes.
        {{}, true, {"0.5b", "1.5b"}},
        {{"context"}, false, {"context"}},
        {{"context"}, true, {"context"}},
        {{"precision", "0.5b"}, true, {"0.5b", "precision"}},
        {{"1.5b"}, false, {"1.5b"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> runs;
        for (const auto& part : all)
            if (llmPartRuns(c.named, c.decodeOnly, part))
                runs.push_back(part);
        EXPECT_EQ(runs, c.runs) << "named " << ::testing::PrintToString(c.named)
                                << (c.decodeOnly ? " with --decode-only" : "");
    }
}

} // namespace
