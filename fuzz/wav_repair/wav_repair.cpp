// A recording left by a writer that never finished, as the next start finds
// it: repair() and crop() throw nothing but AudioFileError, repair touches
// no byte but the header's sizes, and what it repaired reads back.
#include "FuzzSupport.h"
#include "KRAudioCapture/AudioFileError.h"
#include "KRAudioCapture/WAVFile.h"

#include <QFile>

using namespace kr;

namespace {
QByteArray contents(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        kr::fuzz::broken("cannot read the scratch file");
    return f.readAll();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray before = kr::fuzz::bytes(data, size);
    const QString path = kr::fuzz::writeScratch(QStringLiteral("recording.wav"), before);
    try {
        const bool repaired = WAVHeaderRepair::repair(path);
        const QByteArray after = contents(path);
        kr::fuzz::expect(after.size() == before.size(), "repair changed the file's length");
        if (!repaired)
            kr::fuzz::expect(after == before, "repair changed a file it left alone");
        // Only the RIFF size (bytes 4-7) and a data size may differ.
        for (qsizetype i = 0; i < after.size(); ++i)
            if (after[i] != before[i] && !(i >= 4 && i < 8)) {
                const qsizetype tag = after.lastIndexOf("data", i);
                kr::fuzz::expect(tag >= 0 && i >= tag + 4 && i < tag + 8,
                                 "repair changed a byte outside the sizes");
            }
        if (repaired)
            kr::fuzz::expect(WAVHeaderRepair::repair(path) == false, "a repair that needs another");
    } catch (const AudioFileError&) {
    }
    // Cropping a copy to a length chosen by the input.
    const QString copy = kr::fuzz::writeScratch(QStringLiteral("crop.wav"), before);
    const double seconds = size ? double(data[size - 1]) / 64.0 : 0.0;
    try {
        AudioFileCrop::crop(copy, seconds);
        (void)WAVFileInfo::duration(copy);
    } catch (const AudioFileError&) {
    }
    return 0;
}
