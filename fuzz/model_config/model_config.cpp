// A language model's config.json and generation_config.json (the input's two
// parts, separated by a "--8<--" line). Reading ends in a NeuralError or in a
// config whose relations the loader relies on.
#include "FuzzSupport.h"
#include "KRNeural/Error.h"
#include "KRNeural/ModelConfig.h"

using namespace kr::neural;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto p = kr::fuzz::parts(data, size, 2);
    try {
        (void)ModelConfig::parse(p[0], p[1]);
        kr::fuzz::expectWithinNesting(p[0], "a config.json nested too deep was read");
        kr::fuzz::expectWithinNesting(p[1], "a generation_config.json nested too deep was read");
    } catch (const NeuralError&) {
    }
    return 0;
}
