/*
 * Builds WAV files in a temporary folder of each test's own, some through WAVWriter and some byte
 * by byte, and checks what writing, repairing, cropping and reading make of them. The helpers at
 * the top put together the expected bytes, and soxi serves as a second reader that knows nothing
 * of this library. The numbers rest on one layout: a 44-byte header with the RIFF size at offset 4
 * and the data size at offset 40, then 16-bit mono samples at 16,000 frames a second, two bytes a
 * frame. Foreign formats come from sox.
 */
#include "AudioTestSupport.h"
#include "KRAudioCapture/AudioFormatConverter.h"
#include "KRAudioCapture/WAVFile.h"
#include "KRCore/Sanitizers.h"
#include "KRTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace kr;

namespace {

// Copies the number as it lies in memory, which on a little-endian machine is the order a WAV file
// wants: u32(16) gives 10 00 00 00.
QByteArray u32(uint32_t v) {
    return QByteArray(reinterpret_cast<const char*>(&v), 4);
}
QByteArray u16(uint16_t v) {
    return QByteArray(reinterpret_cast<const char*>(&v), 2);
}
// A "fmt " chunk for PCM: format 1, one channel, 16,000 frames and 32,000 bytes a second, 16 bits.
// A size above 16 adds zero bytes to the body, and an odd one also the pad byte that the size
// field leaves out: size 17 makes 8 + 17 + 1 = 26 bytes.
QByteArray fmtChunk(uint16_t align = 2, uint32_t size = 16) {
    QByteArray b =
        "fmt " + u32(size) + u16(1) + u16(1) + u32(16000) + u32(32000) + u16(align) + u16(16);
    b += QByteArray(int(size) - 16, '\0');
    if (size % 2)
        b += '\0';
    return b;
}
// A WAV file as an unfinished writer leaves it: sizes as given, then `tail`.
QByteArray wavBytes(uint32_t riff, uint32_t dataSize, const QByteArray& tail,
                    const QByteArray& between = {}) {
    // Nothing ties the two sizes to the tail, so a test can declare what it likes. Without extra
    // chunks the audio starts at 12 + 24 + 8 = 44; whatever is put between moves the data size
    // away from offset 40.
    return "RIFF" + u32(riff) + "WAVE" + fmtChunk() + between + "data" + u32(dataSize) + tail;
}
uint32_t u32At(const QByteArray& b, int at) {
    uint32_t v;
    std::memcpy(&v, b.constData() + at, 4);
    return v;
}

} // namespace

TEST(WAVWriter, WritesTheRecordingFormatByteForByte) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("capture.wav"));
    {
        WAVWriter w(path);
        EXPECT_EQ(kr::test::readAll(path).size(), 44) << "the file exists from the start";
        // Each sample is clamped to -1..1, scaled by 32,767 and rounded: 0.5 gives 16,383.5 and so
        // 16,384, 2 gives 32,767, -3 gives -32,767 and 1e-6 gives 0. Full scale is 32,767 on both
        // sides.
        w.write(std::vector<float>{0.f, 0.5f, -0.5f, 1.f, -1.f, 2.f, -3.f, 1e-6f});
        w.write(std::vector<float>{}); // nothing
        EXPECT_EQ(w.frameCount(), 8);
        w.finalize();
        w.write(std::vector<float>{0.25f}); // after finalize: no effect
        EXPECT_EQ(w.frameCount(), 8);
        w.finalize();
    }
    QByteArray expected = "RIFF" + u32(36 + 16) + "WAVE" + fmtChunk() + "data" + u32(16);
    for (int16_t s : {0, 16384, -16384, 32767, -32767, 32767, -32767, 0})
        expected += u16(uint16_t(s));
    EXPECT_EQ(kr::test::readAll(path).toHex(), expected.toHex());
    EXPECT_EQ(test::soxiSamples(path), 8);
}

TEST(WAVWriter, WritesNonFiniteSamplesAsSilence) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("capture.wav"));
    {
        WAVWriter w(path);
        w.write(std::vector<float>{std::numeric_limits<float>::quiet_NaN(),
                                   std::numeric_limits<float>::infinity(),
                                   -std::numeric_limits<float>::infinity(), 0.5f});
        w.finalize();
    }
    // Three silent samples, then 0.5 as 16,384, which is 0x4000 and lies in the file as 00 40.
    // Infinity becomes silence too, not full scale.
    EXPECT_EQ(kr::test::readAll(path).mid(44).toHex(), QByteArray("0000000000000040"));
}

TEST(WAVWriter, AcceptsProcessingFormatBuffersAndRefusesToOverflowTheSizes) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("capture.wav"));
    WAVWriter w(path, 10); // room for five frames
    auto buffer = PCMBuffer::make(AudioFormatConverter::outputFormat(), 4);
    ASSERT_TRUE(buffer.has_value());
    for (int i = 0; i < 4; ++i)
        buffer->floatChannelData(0)[i] = 0.1f * float(i);
    buffer->setFrameLength(4);
    w.write(*buffer);
    try {
        // Four frames fill 8 of the 10 bytes, and two more would need 12. The write is refused as
        // a whole: the single frame that follows still fits and brings the count to five.
        w.write(std::vector<float>{0.f, 0.f});
        ADD_FAILURE() << "the size limit must refuse the write";
    } catch (const AudioFileError& e) {
        EXPECT_EQ(e.reason(), AudioFileError::Reason::sizeLimitReached);
    }
    w.write(std::vector<float>{0.9f}); // still fits
    EXPECT_EQ(w.frameCount(), 5);
    w.finalize();
    const auto wav = test::readWav(path);
    EXPECT_EQ(wav.samples.size(), 5u);
    EXPECT_EQ(wav.riffSize, 36u + 10u);
    // The real limit keeps the RIFF size (file length - 8) within 32 bits.
    EXPECT_EQ(WAVWriter::maximumDataBytes + 36, 0xFFFFFFFFull - 1);
}

TEST(WAVWriter, KeepsItsHeaderWithinASecondOfTheAudioWhileWriting) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("capture.wav"));
    WAVWriter w(path);
    // One frame short of the refresh: the data size follows the audio only when another 16,000
    // frames, or 32,000 bytes, have been written since the last update.
    w.write(std::vector<float>(size_t(WAVWriter::headerRefreshFrames) - 1, 0.25f));
    EXPECT_EQ(u32At(kr::test::readAll(path), 40), 0u) << "less than a second: not yet";
    w.write(std::vector<float>{0.25f});
    // What a process killed now leaves behind plays whole in any reader.
    QByteArray left = kr::test::readAll(path);
    EXPECT_EQ(u32At(left, 40), 32000u);
    EXPECT_EQ(u32At(left, 4), 36u + 32000u);
    EXPECT_EQ(test::soxiSamples(path), 16000);
    w.write(std::vector<float>(8000, 0.25f));
    left = kr::test::readAll(path);
    EXPECT_EQ(u32At(left, 40), 32000u) << "half a second more is not yet declared";
    EXPECT_EQ(left.size(), 44 + 48000);
    w.write(std::vector<float>(8000, 0.25f));
    EXPECT_EQ(u32At(kr::test::readAll(path), 40), 64000u);
    w.write(std::vector<float>(10, 0.25f));
    w.finalize();
    EXPECT_EQ(test::soxiSamples(path), 32010);
}

TEST(WAVWriter, CreationFailureIsTyped) {
    QTemporaryDir dir;
    try {
        WAVWriter w(dir.filePath(QStringLiteral("no/such/folder/x.wav")));
        ADD_FAILURE();
    } catch (const AudioFileError& e) {
        EXPECT_EQ(e.reason(), AudioFileError::Reason::cannotCreate);
        EXPECT_EQ(e.code(), ENOENT);
    }
}

TEST(WAVHeaderRepair, RewritesOnlyHeadersThatNeedIt) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("r.wav"));
    const QByteArray audio1001(1001, '\x11');
    const QByteArray audio2000(2000, '\x22');
    struct Case {
        const char* name;
        QByteArray before;
        bool repaired;
        QByteArray after; // when repaired
    };
    // 12 bytes: name, size 3, three bytes of body and the pad byte. They are the 12 in the
    // expected RIFF size of the case that puts the chunk before the audio.
    const QByteArray oddChunk = "LIST" + u32(3) + "abc" + '\0';
    // Frames are two bytes, so 1,001 bytes of audio declare 1,000 and the odd byte stays in the
    // file undeclared. A data size is grown when audio runs on past it, 1,000 to 2,000, but kept
    // when a chunk header stands where it ends or less than a frame is left over. In those two
    // cases the RIFF size of 7 is wrong as well and still nothing is rewritten.
    const Case cases[] = {
        {"unfinished: sizes from the whole frames after the data header", wavBytes(0, 0, audio1001),
         true, wavBytes(36 + 1000, 1000, audio1001)},
        {"data size past the end", wavBytes(99, 5000, audio2000), true,
         wavBytes(36 + 2000, 2000, audio2000)},
        {"data size ending in the middle of audio is grown", wavBytes(7, 1000, audio2000), true,
         wavBytes(36 + 2000, 2000, audio2000)},
        {"data size ending at a chunk that follows stays",
         wavBytes(7, 1000, audio2000.left(1000) + oddChunk),
         false,
         {}},
        {"a partial frame after a sound data size stays", wavBytes(7, 1000, audio1001), false, {}},
        {"odd extra chunk is skipped with its pad byte", wavBytes(0, 0, audio2000, oddChunk), true,
         wavBytes(36 + 12 + 2000, 2000, audio2000, oddChunk)},
        {"finished file", wavBytes(36 + 2000, 2000, audio2000), false, {}},
        {"cut off after the header", wavBytes(0, 0, {}), false, {}},
        {"one byte only after the header", wavBytes(0, 0, "\x01"), false, {}},
        {"not RIFF", "RIFX" + wavBytes(0, 0, audio2000).mid(4), false, {}},
        {"not WAVE", wavBytes(0, 0, audio2000).replace(8, 4, "AVI "), false, {}},
        {"shorter than 12 bytes", QByteArray("RIFF\0\0\0\0WAV", 11), false, {}},
        {"fmt shorter than 16",
         "RIFF" + u32(0) + "WAVE" + "fmt " + u32(14) + QByteArray(14, '\1') + "data" + u32(0) +
             audio2000,
         false,
         {}},
        {"no data chunk", "RIFF" + u32(0) + "WAVE" + fmtChunk(), false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(kr::test::writeAll(path, c.before));
        EXPECT_EQ(WAVHeaderRepair::repair(path), c.repaired);
        EXPECT_EQ(kr::test::readAll(path).toHex(), (c.repaired ? c.after : c.before).toHex());
    }
    // The worked example: 1,001 bytes after the header of a 44-byte layout.
    ASSERT_TRUE(kr::test::writeAll(path, wavBytes(0, 0, audio1001)));
    ASSERT_TRUE(WAVHeaderRepair::repair(path));
    const QByteArray fixed = kr::test::readAll(path);
    EXPECT_EQ(u32At(fixed, 40), 1000u);
    EXPECT_EQ(u32At(fixed, 4), 36u + 1000u);
    EXPECT_EQ(fixed.size(), 44 + 1001);
    EXPECT_EQ(test::soxiSamples(path), 500);

    EXPECT_THROW(WAVHeaderRepair::repair(dir.filePath(QStringLiteral("missing.wav"))),
                 AudioFileError);
}

TEST(WAVHeaderRepair, RestoresARecordingWhoseWriterNeverFinished) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("crashed.wav"));
    // On the heap, so that the file can be read before the destructor runs and may finish the
    // header. The bytes read are then put back, which leaves the file as a killed process would.
    auto* w = new WAVWriter(path);
    w->write(std::vector<float>(4000, 0.25f));
    // The process dies here: the file keeps its zero sizes.
    const QByteArray unfinished = kr::test::readAll(path);
    delete w;
    ASSERT_TRUE(kr::test::writeAll(path, unfinished));
    EXPECT_EQ(u32At(unfinished, 40), 0u);
    ASSERT_TRUE(WAVHeaderRepair::repair(path));
    EXPECT_EQ(test::soxiSamples(path), 4000);
    EXPECT_FALSE(WAVHeaderRepair::repair(path));

    // Dead after its header was brought up to date: the audio after it is
    // counted too.
    auto* later = new WAVWriter(path);
    // A new writer on the same path starts the file over. The refresh declares 32,000 bytes, the
    // 8,000 frames after it add 16,000 undeclared ones, and repair must find 48,000, which is
    // 24,000 frames.
    later->write(std::vector<float>(size_t(WAVWriter::headerRefreshFrames), 0.25f));
    later->write(std::vector<float>(8000, 0.25f));
    const QByteArray refreshed = kr::test::readAll(path);
    delete later;
    ASSERT_TRUE(kr::test::writeAll(path, refreshed));
    EXPECT_EQ(u32At(refreshed, 40), 32000u);
    ASSERT_TRUE(WAVHeaderRepair::repair(path));
    EXPECT_EQ(test::soxiSamples(path), 24000);
}

TEST(AudioFileCrop, ShortensInPlaceToWholeFramesAndLeavesBadLengthsAlone) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ten.wav"));
    {
        WAVWriter w(path);
        std::vector<float> s(160000);
        for (size_t i = 0; i < s.size(); ++i)
            s[i] = 0.5f * std::sin(float(i) * 0.05f);
        w.write(s);
        w.finalize();
    }
    const QByteArray original = kr::test::readAll(path);
    // Lengths that shorten nothing: zero, below zero, not a number, the whole file and beyond.
    // 10.00003 seconds is 160,000.48 frames, which rounds to the 160,000 there are. The file must
    // not change by a byte.
    for (double seconds : {0.0, -1.0, std::nan(""), 10.0, 10.00003, 12.0}) {
        AudioFileCrop::crop(path, seconds);
        EXPECT_EQ(kr::test::readAll(path), original) << seconds;
    }
    AudioFileCrop::crop(path, 4.0);
    QByteArray expected = original.left(44 + 128000);
    expected.replace(4, 4, u32(36 + 128000));
    expected.replace(40, 4, u32(128000));
    EXPECT_EQ(kr::test::readAll(path).toHex(), expected.toHex());
    EXPECT_EQ(test::soxiSamples(path), 64000);

    AudioFileCrop::crop(path, 1.00003); // 16,000.48 frames: 16,000
    EXPECT_EQ(test::soxiSamples(path), 16000);
    AudioFileCrop::crop(path, 0.00003125); // 0.5 frame rounds away from zero: 1
    EXPECT_EQ(test::soxiSamples(path), 1);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{QStringLiteral("ten.wav")})
        << "no temporary folder is left behind";

    EXPECT_THROW(AudioFileCrop::crop(dir.filePath(QStringLiteral("missing.wav")), 1.0),
                 AudioFileError);
    const QString text = dir.filePath(QStringLiteral("notes.wav"));
    kr::test::writeAll(text, "not a recording");
    EXPECT_THROW(AudioFileCrop::crop(text, 1.0), AudioFileError);
    EXPECT_EQ(kr::test::readAll(text), QByteArray("not a recording"));
}

TEST(AudioFileCrop, KeepsAForeignFilesFormat) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("stereo.wav"));
    test::runToolOrFail(QStringLiteral("sox"),
                        {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"),
                         QStringLiteral("-c"), QStringLiteral("2"), QStringLiteral("-b"),
                         QStringLiteral("16"), path, QStringLiteral("synth"), QStringLiteral("3"),
                         QStringLiteral("sine"), QStringLiteral("300")});
    AudioFileCrop::crop(path, 1.5);
    const auto wav = test::readWav(path);
    EXPECT_EQ(wav.channels, 2);
    EXPECT_EQ(wav.sampleRate, 44100u);
    // 1.5 seconds at the file's own rate are 66,150 frames, and samples counts both channels, so
    // twice that. A crop that assumed the recording format would cut elsewhere.
    EXPECT_EQ(wav.samples.size(), 66150u * 2);
    EXPECT_EQ(test::soxiSamples(path), 66150); // soxi counts frames
}

TEST(WAVWriter, RecordingsAreReadableByTheirOwnerOnly) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("capture.wav"));
    // With this mask a file created the usual way would come out as 0644, so 0600 can only be the
    // writer's doing. The mask belongs to the whole process and is put back at the end.
    const mode_t before = ::umask(022);
    {
        WAVWriter w(path);
        w.write(std::vector<float>(32000, 0.1f));
    }
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    // A crop keeps it so.
    AudioFileCrop::crop(path, 1);
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    ::umask(before);
}

TEST(WAVFrames, ReadsARecordingWhileItIsWrittenAndRefusesOtherFormats) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("capture.wav"));
    WAVWriter w(path);
    std::vector<float> written(4000);
    for (size_t i = 0; i < written.size(); ++i)
        written[i] = float(int(i % 200) - 100) / 100.f;
    w.write(written);
    // The header still declares nothing: the file's length says what is there.
    ASSERT_EQ(u32At(kr::test::readAll(path), 40), 0u);
    // Rounding to 16 bits moves a sample by at most half a step of 1/32,767, which is the
    // tolerance. start is the offset into written as well as into the file. The asserts leave the
    // lambda only, not the test.
    const auto expect = [&](int64_t start, int64_t frames, size_t count) {
        const std::vector<float> got = WAVFrames::read(path, start, frames);
        ASSERT_EQ(got.size(), count) << start << "+" << frames;
        for (size_t i = 0; i < got.size(); ++i)
            ASSERT_NEAR(got[i], written[size_t(start) + i], 0.5f / 32767.f) << start + int64_t(i);
    };
    expect(0, 4000, 4000);
    expect(1234, 100, 100);
    expect(3990, 100, 10); // the file ends sooner
    expect(5000, 10, 0);
    EXPECT_TRUE(WAVFrames::read(path, 0, 0).empty());
    w.write(std::vector<float>(16000, 0.5f));
    EXPECT_EQ(WAVFrames::read(path, 4000, 20000).size(), 16000u) << "later writes are there";

    try {
        WAVFrames::read(dir.filePath(QStringLiteral("missing.wav")), 0, 10);
        ADD_FAILURE() << "a missing file must throw";
    } catch (const AudioFileError& e) {
        EXPECT_EQ(e.reason(), AudioFileError::Reason::cannotOpen);
    }
    const QString stereo = dir.filePath(QStringLiteral("stereo.wav"));
    test::runToolOrFail(QStringLiteral("sox"),
                        {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("16000"),
                         QStringLiteral("-c"), QStringLiteral("2"), QStringLiteral("-b"),
                         QStringLiteral("16"), stereo, QStringLiteral("synth"), QStringLiteral("1"),
                         QStringLiteral("sine"), QStringLiteral("300")});
    try {
        WAVFrames::read(stereo, 0, 10);
        ADD_FAILURE() << "another format must not be read as a recording";
    } catch (const AudioFileError& e) {
        EXPECT_EQ(e.reason(), AudioFileError::Reason::notAudio);
    }
}

namespace {

// duration() in a child process that may use at most 256 MiB more memory
// than it has: the exit status is 0 when it answered without throwing. (Not
// under AddressSanitizer, whose shadow memory a limit would refuse.)
int durationWithLittleMemory(const QString& path) {
#if KR_ADDRESS_SANITIZER
    (void)path;
    return 0;
#else
    const QByteArray name = QFile::encodeName(path);
    const pid_t child = ::fork();
    if (child == 0) {
        struct rlimit limit {};
        ::getrlimit(RLIMIT_DATA, &limit);
        // 256 MiB, far below the sizes that the test declares in two of its cases, so reserving
        // such a buffer fails at once. The hard limit is left as it was read.
        limit.rlim_cur = 256u << 20;
        ::setrlimit(RLIMIT_DATA, &limit);
        // Both ways out of the child are _exit, so that it does not return into the test program
        // and run the remaining tests a second time.
        try {
            (void)WAVFileInfo::duration(QFile::decodeName(name));
            ::_exit(0);
        } catch (...) {
            ::_exit(2);
        }
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child ended by a signal gives 128 plus its number, 139 for a segmentation fault, so a
    // crash can't pass for the 0 of success.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
#endif
}

} // namespace

// The "fmt " body is read whole: a chunk size beyond the file is refused
// before anything is allocated, by every reader of the header, and duration()
// keeps its promise to throw nothing.
TEST(WAVFileInfo, AChunkSizeBeyondTheFileIsRefusedBeforeAnythingIsAllocated) {
    QTemporaryDir dir;
    struct Case {
        const char* name;
        uint32_t fmtSize;
    };
    for (const Case& c :
         {Case{"4 GiB", 0xFFFFFFF0u}, Case{"one past the file", 21u}, Case{"2 GiB", 0x80000000u}}) {
        // 44 bytes, as a finished recording's header with no audio.
        QByteArray bytes = wavBytes(36, 0, {});
        ASSERT_EQ(bytes.size(), 44);
        // Offset 16 is the size field of "fmt ", behind the 12-byte RIFF header and the chunk's
        // name. 0x80000000 would turn negative in a signed 32-bit number.
        bytes.replace(16, 4, u32(c.fmtSize));
        const QString path = dir.filePath(QStringLiteral("%1.wav").arg(c.fmtSize));
        ASSERT_TRUE(test::writeAll(path, bytes));
        // The same file gives three answers: duration() returns nothing, read() throws notAudio,
        // and crop() throws and leaves the bytes alone.
        EXPECT_EQ(WAVFileInfo::duration(path), std::nullopt) << c.name;
        EXPECT_EQ(durationWithLittleMemory(path), 0) << c.name;
        try {
            (void)WAVFileInfo::read(path);
            ADD_FAILURE() << c.name << ": read";
        } catch (const AudioFileError& e) {
            EXPECT_EQ(e.reason(), AudioFileError::Reason::notAudio) << c.name;
        }
        EXPECT_THROW(AudioFileCrop::crop(path, 0.5), AudioFileError) << c.name;
        EXPECT_EQ(test::readAll(path), bytes) << c.name;
    }
}
