// A speech model's config.json: a NeuralError or a config the model can use.
#include "FuzzSupport.h"
#include "KRNeural/Error.h"
#include "KRNeural/WhisperModel.h"

using namespace kr::neural;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        (void)WhisperConfig::parse(kr::fuzz::text(data, size));
    } catch (const NeuralError&) {
    }
    return 0;
}
