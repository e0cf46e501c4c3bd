// A model folder's tokenizer_config.json (special tokens, chat template)
// beside a sound tokenizer.json, the tokenizer target's first seed: loading
// ends in a TokenizerError or in a tokenizer that encodes, decodes and
// renders its chat template.
#include "FuzzSupport.h"
#include "tokenizer/TokenizerExercise.h"

#include <fstream>
#include <sstream>

using namespace kr::neural;

namespace {
std::string tokenizerJson;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::ifstream in(KR_FUZZ_DIR "/tokenizer/seeds/byte-level-bpe.json", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    tokenizerJson = text.str();
    if (tokenizerJson.empty())
        kr::fuzz::broken("no tokenizer seed");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        const std::string text = kr::fuzz::text(data, size);
        kr::fuzz::exercise(Tokenizer::fromJson(tokenizerJson, text));
        kr::fuzz::expectWithinNesting(text, "a tokenizer_config.json nested too deep was read");
    } catch (const TokenizerError&) {
    }
    return 0;
}
