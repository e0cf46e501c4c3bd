// A model folder's tokenizer.json, with no tokenizer_config.json: loading
// ends in a TokenizerError or in a tokenizer that encodes and decodes.
#include "FuzzSupport.h"
#include "tokenizer/TokenizerExercise.h"

using namespace kr::neural;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        const std::string text = kr::fuzz::text(data, size);
        kr::fuzz::exercise(Tokenizer::fromJson(text));
        kr::fuzz::expectWithinNesting(text, "a tokenizer.json nested too deep was read");
    } catch (const TokenizerError&) {
    }
    return 0;
}
