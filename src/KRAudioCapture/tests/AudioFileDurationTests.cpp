// The length of recordings and imported files: WAV by its header, any other
// media by its container.
#include "AudioTestSupport.h"
#include "KRAudioCapture/AudioFileDuration.h"
#include "KRAudioCapture/WAVFile.h"

#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace kr;
using namespace kr::test;

namespace {

// Writes `frames` samples of constant level and returns the path, so calls can be nested in an
// expectation. Without `finalize`, the file is left as if the writer had died midway.
QString writeRecording(const QString& path, int64_t frames, bool finalize) {
    {
        // The inner scope destroys the writer before the header is patched; otherwise it could
        // still write to the file afterwards.
        WAVWriter writer(path);
        writer.write(std::vector<float>(size_t(frames), 0.25f));
    }
    if (!finalize) {
        // Header sizes of 0, as a writer leaves them until it finishes.
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadWrite));
        const QByteArray zero(4, '\0');
        // In a plain 44-byte WAV header the RIFF size sits at offset 4 and the data size at offset
        // 40.
        f.seek(4);
        f.write(zero);
        f.seek(40);
        f.write(zero);
    }
    return path;
}

TEST(AudioFileDuration, AWavIsMeasuredByItsHeaderAndAnUnfinishedOneByItsFrames) {
    AudioFixtures files;
    // 40000 frames at 16 kHz are 2.5 s. With value_or(-1) a missing duration shows up as a failed
    // comparison.
    EXPECT_DOUBLE_EQ(
        audioFileDuration(writeRecording(files.path("done.wav"), 40000, true)).value_or(-1), 2.5);
    // Header sizes still 0: the frames present count, so the audio is not lost.
    EXPECT_DOUBLE_EQ(
        audioFileDuration(writeRecording(files.path("crashed.wav"), 8000, false)).value_or(-1),
        0.5);
    // A header that claims more than the file holds counts what is there.
    const QString longer = writeRecording(files.path("claims.wav"), 16000, true);
    {
        QFile f(longer);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // Keeps the 44-byte header and 8000 two-byte samples. The header still claims 16000
        // frames, or 1 s, but only 0.5 s is there.
        f.resize(44 + 8000 * 2);
    }
    EXPECT_DOUBLE_EQ(audioFileDuration(longer).value_or(-1), 0.5);
    // The WAV reader asked directly must agree with the general function.
    EXPECT_DOUBLE_EQ(WAVFileInfo::duration(longer).value_or(-1), 0.5);
}

TEST(AudioFileDuration, OtherMediaAreMeasuredByTheirContainer) {
    AudioFixtures files;
    const QString wav44 = files.speechAt(44100, 2);
    // The expected length comes from a separate count of the samples, not from the code under
    // test.
    const int64_t frames = soxiSamples(wav44);
    // Stops here if the count failed, since the comparisons below would mean nothing.
    ASSERT_GT(frames, 0);
    EXPECT_NEAR(audioFileDuration(wav44).value_or(-1), double(frames) / 44100, 1e-9);
    const QString mp3 = files.encoded(QStringLiteral("speech.mp3"), 44100, 2);
    // A compressed file's length is the container's estimate.
    EXPECT_NEAR(audioFileDuration(mp3).value_or(-1), double(frames) / 44100, 0.1);
}

TEST(AudioFileDuration, NothingToMeasureGivesNone) {
    AudioFixtures files;
    const QString text = files.path("notes.txt");
    {
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("no audio here\n");
    }
    const QString fifo = files.path("pipe.wav");
    // Opening a pipe for reading normally blocks until a writer appears, so code that did so would
    // hang this test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    struct Case {
        const char* name;
        QString path;
    };
    // The last case is a valid WAV: zero frames must give no duration at all, not a duration of 0.
    const Case cases[] = {
        {"missing", files.path("missing.wav")},
        {"a folder", files.dir()},
        {"a pipe (never opened, so nothing waits)", fifo},
        {"text", text},
        {"a recording without frames", writeRecording(files.path("empty.wav"), 0, true)},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(audioFileDuration(c.path).has_value()) << c.name;
}

TEST(AudioFileDuration, TheHeaderReadingTellsAFileWithoutFramesFromOneThatIsNoRecording) {
    AudioFixtures files;
    // Pairs rate and frame count so that one comparison checks both.
    const auto contents = [](const QString& path) {
        const WAVFileInfo::Contents c = WAVFileInfo::read(path);
        return std::pair<uint32_t, uint64_t>(c.sampleRate, c.frames);
    };
    EXPECT_EQ(contents(writeRecording(files.path("done.wav"), 40000, true)),
              (std::pair<uint32_t, uint64_t>(16000, 40000)));
    EXPECT_EQ(contents(writeRecording(files.path("crashed.wav"), 8000, false)),
              (std::pair<uint32_t, uint64_t>(16000, 8000)));
    EXPECT_EQ(contents(writeRecording(files.path("empty.wav"), 0, true)),
              (std::pair<uint32_t, uint64_t>(16000, 0)));

    // Text under a .wav name: the content has to decide, not the extension.
    const QString text = files.path("notes.wav");
    {
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("no audio here\n");
    }
    const QString fifo = files.path("pipe.wav");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    struct Case {
        const char* name;
        QString path;
        // The reason separates a path that cannot be opened from one that opens but holds no
        // recording.
        AudioFileError::Reason reason;
    };
    const Case cases[] = {
        {"missing", files.path("missing.wav"), AudioFileError::Reason::cannotOpen},
        {"text", text, AudioFileError::Reason::notAudio},
        {"a pipe (opened without waiting for a writer)", fifo, AudioFileError::Reason::notAudio},
    };
    for (const Case& c : cases) {
        try {
            WAVFileInfo::read(c.path);
            // Reached only when read() returns instead of throwing. An exception of another type
            // leaves the loop and fails the test too.
            ADD_FAILURE() << c.name << ": read";
        } catch (const AudioFileError& e) {
            EXPECT_EQ(e.reason(), c.reason) << c.name;
        }
    }
}

} // namespace
