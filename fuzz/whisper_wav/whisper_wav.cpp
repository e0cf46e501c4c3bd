// A WAV file handed to the speech model itself (its transcription of a file):
// reading ends in a NeuralError or in 16 kHz samples no more than the file's
// own frames can make at the lowest rate taken, so a header's rate never
// turns a small file into a large allocation.
#include "FuzzSupport.h"
#include "KRNeural/Error.h"
#include "KRNeural/WhisperRecognizer.h"

using namespace kr::neural;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString path =
        kr::fuzz::writeScratch(QStringLiteral("speech.wav"), kr::fuzz::bytes(data, size));
    try {
        const std::vector<float> samples = readWav16k(path.toStdString());
        // A frame is at least two bytes, and 8 kHz doubles it at most.
        kr::fuzz::expect(samples.size() <= size, "more samples than the file's bytes");
        kr::fuzz::expect(samples.size() <= wavFileLimits::maxSamples, "more than the bound");
    } catch (const NeuralError&) {
    }
    return 0;
}
