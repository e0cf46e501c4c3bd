// A file the user imports, in any container the decoding libraries know:
// opening throws nothing but AudioFileError, and reading it to its end (at
// most a minute of it) gives frames, skips damaged packets or stops with a
// read error.
#include "AudioFileDecoder.h"
#include "FuzzSupport.h"
#include "KRAudioCapture/AudioFileError.h"
#include "KRAudioCapture/AudioFormat.h"

using namespace kr;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString path =
        kr::fuzz::writeScratch(QStringLiteral("import.media"), kr::fuzz::bytes(data, size));
    try {
        detail::AudioFileDecoder decoder(path);
        const AudioFormat& format = decoder.processingFormat();
        (void)decoder.statedSeconds();
        auto block = PCMBuffer::make(format, 4096);
        if (!block)
            return 0;
        double seconds = 0;
        const double rate = format.sampleRate > 0 ? format.sampleRate : 1.0;
        while (seconds < 60.0) {
            const uint32_t frames = decoder.read(*block);
            if (frames == 0)
                break;
            kr::fuzz::expect(frames <= block->frameCapacity(), "more frames than the buffer holds");
            seconds += frames / rate;
        }
        (void)decoder.skippedPackets();
        (void)decoder.skippedSeconds();
        (void)decoder.readError();
    } catch (const AudioFileError&) {
    }
    return 0;
}
