// A model folder's tokenizer.json, with no tokenizer_config.json: loading
// ends in a TokenizerError or in a tokenizer that encodes and decodes.
#include "FuzzSupport.h"
#include "tokenizer/TokenizerExercise.h"

using namespace kr::neural;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        kr::fuzz::exercise(Tokenizer::fromJson(kr::fuzz::text(data, size)));
    } catch (const TokenizerError&) {
    }
    return 0;
}
