// A recording's header as every reader of it sees the file: duration()
// throws nothing, read() throws nothing but AudioFileError, and the data size
// the header declares is read without allocating what it claims.
#include "FuzzSupport.h"
#include "KRAudioCapture/AudioFileError.h"
#include "KRAudioCapture/WAVFile.h"
#include "WAVLayout.h"

#include <QFile>
#include <fcntl.h>
#include <unistd.h>

using namespace kr;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString path =
        kr::fuzz::writeScratch(QStringLiteral("recording.wav"), kr::fuzz::bytes(data, size));
    // Promised to throw nothing: anything escaping ends the run as a finding.
    const auto seconds = WAVFileInfo::duration(path);
    try {
        const WAVFileInfo::Contents c = WAVFileInfo::read(path);
        kr::fuzz::expect(seconds.has_value() == (c.sampleRate != 0 && c.frames != 0),
                         "duration() and read() disagree");
    } catch (const AudioFileError&) {
        kr::fuzz::expect(!seconds, "a duration of a file read() refuses");
    }
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        kr::fuzz::broken("cannot open the scratch file");
    (void)detail::declaredWAVDataBytes(fd);
    ::close(fd);
    return 0;
}
