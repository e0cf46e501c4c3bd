// A speech model's config.json: a NeuralError or a config the model can use.
#include "FuzzSupport.h"
#include "KRNeural/Error.h"
#include "KRNeural/WhisperModel.h"

using namespace kr::neural;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        const std::string text = kr::fuzz::text(data, size);
        (void)WhisperConfig::parse(text);
        kr::fuzz::expectWithinNesting(text, "a config.json nested too deep was read");
    } catch (const NeuralError&) {
    }
    return 0;
}
