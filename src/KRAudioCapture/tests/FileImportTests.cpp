/*
 * Runs audio files through the real import path and checks length, content, errors and the
 * shortfall report. FileCaptureBackend decodes a file in blocks, the ReadAhead gate holds it back
 * while too much is outstanding, and CaptureController passes 16 kHz mono chunks to a consumer and
 * writes the WAV recording. Most tests go through importFile, which gathers the outcome in an
 * ImportResult; the last one drives the backend and gate directly. Fixtures are made on the spot
 * with sox and ffmpeg, and some are then cut or overwritten to imitate damage.
 */
#include "AudioFileDecoder.h"
#include "AudioTestSupport.h"
#include "KRAudioCapture/AudioFileError.h"
#include "KRAudioCapture/CaptureController.h"
#include "KRAudioCapture/FileCaptureBackend.h"
#include "KRAudioCapture/ImportShortfall.h"
#include "KRTestSupport.h"

#include <QDir>
#include <QFile>
#include <cmath>
#include <condition_variable>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace kr;
using kr::test::errorAs;
using kr::test::outcome;

namespace {

// What one import produced. When startError is set, the other members keep their defaults, so
// tests check it first; shortfall is filled only when consumption ended without an error.
struct ImportResult {
    std::exception_ptr startError;
    std::exception_ptr consumptionError;
    std::optional<ImportShortfall> shortfall;
    int64_t total = 0;
    std::vector<float> samples;
    std::vector<size_t> chunkSizes;
};

// The import road of the recording session: a 60 s read-ahead, 16,384-frame
// blocks, a controller writing the WAV file and a consumer that releases each
// chunk at once.
ImportResult importFile(const QString& file, const QString& wav, uint32_t blockFrames = 16384) {
    // The gate is shared by the backend, which waits on it, and the consumer below, which releases
    // it. Sixty seconds at 16 kHz are 960,000 samples.
    auto gate = std::make_shared<ReadAhead>(60);
    CaptureController controller(std::make_unique<FileCaptureBackend>(file, blockFrames, gate));
    ImportResult r;
    std::mutex m;
    r.startError = outcome(controller.start(wav, [&](const AudioChunk& c) {
        // The lock serialises the callback's writes to the result, so chunks are appended whole
        // even if they arrive on different threads.
        std::lock_guard l(m);
        r.samples.insert(r.samples.end(), c.samples.begin(), c.samples.end());
        r.chunkSizes.push_back(c.samples.size());
        // Handing back exactly the frames received keeps the gate's count right; without it a file
        // longer than the read-ahead would stall once the gate was full.
        gate->release(c.frameCount());
    }));
    if (r.startError)
        return r;
    // Waiting comes before stop() so that the file is read to its end; stopping first could cut
    // the import short.
    auto consumed = controller.awaitConsumption();
    r.consumptionError = outcome(consumed);
    // result() would rethrow a stored exception, so it is read only after outcome() has found
    // none.
    if (!r.consumptionError)
        r.shortfall = consumed.result();
    EXPECT_EQ(outcome(controller.stop()), nullptr);
    // The total is taken after stop(), when the recording is finished and the count can be
    // compared with the WAV file.
    r.total = controller.totalSampleCount();
    return r;
}

} // namespace

// The import scenario: every container the user may bring, through the
// controller into a WAV recording.
TEST(FileImport, ImportsEveryContainerAtTheRightLengthAndShape) {
    test::AudioFixtures fx;
    const std::vector<float> reference = test::readRawFloats(fx.reference16k());
    ASSERT_GT(reference.size(), 16000u);
    struct Case {
        QString file;
        double minCorrelation;
    };
    const QString mp4 = fx.path(QStringLiteral("speech.mp4"));
    // The black picture source has no end of its own; -shortest stops the file when the speech
    // does. The result is a container whose audio sits beside a video track.
    test::runToolOrFail(QStringLiteral("ffmpeg"),
                        {QStringLiteral("-nostdin"), QStringLiteral("-loglevel"),
                         QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                         QStringLiteral("-i"), QStringLiteral("color=c=black:s=64x48:r=5"),
                         QStringLiteral("-i"), fx.speechAt(48000, 2), QStringLiteral("-shortest"),
                         QStringLiteral("-c:v"), QStringLiteral("mpeg4"), QStringLiteral("-c:a"),
                         QStringLiteral("aac"), QStringLiteral("-b:a"), QStringLiteral("160k"),
                         mp4});
    const Case cases[] = {
        {fx.speechAt(44100, 2), 0.99},
        {fx.speechAt(48000, 2), 0.99},
        {fx.encoded(QStringLiteral("speech.mp3"), 48000, 2,
                    {QStringLiteral("-b:a"), QStringLiteral("192k")}),
         0.99},
        {fx.encoded(QStringLiteral("speech.flac"), 44100, 2), 0.99},
        {fx.encoded(QStringLiteral("speech.opus"), 48000, 2,
                    {QStringLiteral("-b:a"), QStringLiteral("128k")}),
         0.99},
        {fx.encoded(QStringLiteral("speech.m4a"), 44100, 2,
                    {QStringLiteral("-b:a"), QStringLiteral("160k")}),
         0.99},
        {mp4, 0.99},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QFileInfo(c.file).fileName().toStdString());
        const QString wav = fx.path(QFileInfo(c.file).fileName() + QStringLiteral(".rec.wav"));
        const ImportResult r = importFile(c.file, wav);
        ASSERT_EQ(r.startError, nullptr);
        ASSERT_EQ(r.consumptionError, nullptr);
        EXPECT_FALSE(r.shortfall.has_value()) << "a whole file came through whole";
        // Lossy codecs may add or lose some padding, so the length may differ by 1 percent: for a
        // reference of 160,000 samples, by 1,600.
        EXPECT_NEAR(double(r.total), double(reference.size()), 0.01 * double(reference.size()));
        // Three counts must agree: the controller's total, the samples the consumer got and,
        // below, the samples sox finds in the recording.
        EXPECT_EQ(r.total, int64_t(r.samples.size()));
        EXPECT_GT(test::bestCorrelation(reference, r.samples, 800), c.minCorrelation);
        EXPECT_EQ(test::soxiSamples(wav), r.total);
    }
}

TEST(FileImport, ReadsInBlocksAndKeepsTheConvertersLastSamples) {
    test::AudioFixtures fx;
    const QString tone = fx.path(QStringLiteral("tone.wav"));
    // Ten seconds at 48 kHz are 480,000 frames, which become 160,000 samples at 16 kHz.
    test::runToolOrFail(QStringLiteral("sox"),
                        {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("48000"),
                         QStringLiteral("-c"), QStringLiteral("2"), QStringLiteral("-b"),
                         QStringLiteral("16"), tone, QStringLiteral("synth"), QStringLiteral("10"),
                         QStringLiteral("sine"), QStringLiteral("440"), QStringLiteral("vol"),
                         QStringLiteral("0.5")});
    const ImportResult r = importFile(tone, fx.path(QStringLiteral("tone.rec.wav")));
    ASSERT_EQ(r.consumptionError, nullptr);
    // Ten seconds come out as ten seconds: nothing stays in the resampler.
    EXPECT_NEAR(double(r.total), 160000.0, 2.0);
    // 480,000 frames in blocks of 16,384 make 29 full blocks and a shorter last one, so about 30
    // chunks are expected.
    ASSERT_GT(r.chunkSizes.size(), 25u);
    // The resampler hands out its output in runs of its own, so single chunks
    // vary around the block's third; on average they are a third.
    double sum = 0;
    // The first chunk and the last two are left out, since the start and end of the resampling may
    // give other sizes. A block's third is 16,384 / 3 = 5,461.33; a single chunk may be 10 percent
    // off, the average 1 percent. Writing i + 2 < size avoids the wrap that size - 2 would give on
    // a very short list.
    for (size_t i = 1; i + 2 < r.chunkSizes.size(); ++i) {
        EXPECT_NEAR(double(r.chunkSizes[i]), 5461.33, 546.0) << "chunk " << i;
        sum += double(r.chunkSizes[i]);
    }
    EXPECT_NEAR(sum / double(r.chunkSizes.size() - 3), 5461.33, 55.0);
    // The tail is the tone itself, not silence or a click.
    const float* tail = r.samples.data() + r.samples.size() - 160;
    // The last 160 samples are 10 ms, or 4.4 periods of the 440 Hz tone, so they contain a full
    // crest near the volume of 0.5 whatever the phase.
    float peak = 0;
    for (int i = 0; i < 160; ++i)
        peak = std::max(peak, std::abs(tail[i]));
    EXPECT_GT(peak, 0.4f);
    EXPECT_LT(peak, 0.6f);
}

TEST(FileImport, BadInputFailsTheStartWithItsReasonAndLeavesNoFile) {
    test::AudioFixtures fx;
    using R = AudioFileError::Reason;
    const QString text = fx.path(QStringLiteral("notes.mp3"));
    kr::test::writeAll(text, "These are meeting notes, not audio.\n");
    const QString empty = fx.path(QStringLiteral("empty.wav"));
    kr::test::writeAll(empty, {});
    const QString truncated = fx.path(QStringLiteral("truncated.wav"));
    // Twenty bytes end inside the WAV header, before any format details can be read.
    kr::test::writeAll(truncated, kr::test::readAll(fx.speechAt(16000, 1)).left(20));
    const QString videoOnly = fx.path(QStringLiteral("silent-film.mp4"));
    // This file is a valid container without an audio stream, so it must fail for a different
    // reason than the files that cannot be recognised at all.
    test::runToolOrFail(QStringLiteral("ffmpeg"),
                        {QStringLiteral("-nostdin"), QStringLiteral("-loglevel"),
                         QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                         QStringLiteral("-i"), QStringLiteral("color=c=black:s=64x48:r=5:d=1"),
                         QStringLiteral("-c:v"), QStringLiteral("mpeg4"), videoOnly});
    struct Case {
        QString file;
        R reason;
    };
    const Case cases[] = {
        {text, R::notAudio},
        {empty, R::notAudio},
        {truncated, R::notAudio},
        {videoOnly, R::noAudioTrack},
        {fx.path(QStringLiteral("missing.wav")), R::cannotOpen},
        {fx.dir(), R::cannotOpen},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        const QString wav = fx.path(QStringLiteral("rec.wav"));
        const ImportResult r = importFile(c.file, wav);
        const auto e = errorAs<AudioFileError>(r.startError);
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(e->reason(), c.reason);
        // All rounds use the same recording path, so a file left behind by one would also show up
        // in the next.
        EXPECT_FALSE(QFile::exists(wav));
    }
}

// Unlike the empty file in the test above, this one has a valid header and no frames. That is a
// success: no chunk is delivered, no shortfall matters, and a WAV file with zero samples is still
// written.
TEST(FileImport, AZeroLengthWavImportsAsAnEmptyRecording) {
    test::AudioFixtures fx;
    const QString none = fx.path(QStringLiteral("zero.wav"));
    test::runToolOrFail(QStringLiteral("sox"),
                        {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"),
                         QStringLiteral("-c"), QStringLiteral("2"), QStringLiteral("-b"),
                         QStringLiteral("16"), none, QStringLiteral("trim"), QStringLiteral("0"),
                         QStringLiteral("0")});
    const QString wav = fx.path(QStringLiteral("zero.rec.wav"));
    const ImportResult r = importFile(none, wav);
    ASSERT_EQ(r.startError, nullptr);
    EXPECT_EQ(r.consumptionError, nullptr);
    EXPECT_EQ(r.total, 0);
    EXPECT_TRUE(r.chunkSizes.empty());
    EXPECT_EQ(test::soxiSamples(wav), 0);
}

TEST(FileImport, AReadErrorMidFileIsReportedNotTakenForTheEnd) {
    test::AudioFixtures fx;
    const QString file = fx.speechAt(16000, 1);
    const int64_t size = QFileInfo(file).size();
    // The fault is set through a free function rather than on one backend, so it must be cleared
    // again. That happens right after the import and before the first ASSERT, which could leave
    // the test early and pass the fault on to later ones.
    detail::setImportReadFaultForTesting(size / 2);
    const ImportResult r = importFile(file, fx.path(QStringLiteral("cut.rec.wav")), 1024);
    detail::setImportReadFaultForTesting(-1);
    ASSERT_EQ(r.startError, nullptr);
    // The import ends normally and says how far it got.
    ASSERT_EQ(r.consumptionError, nullptr);
    ASSERT_TRUE(r.shortfall.has_value());
    ASSERT_TRUE(r.shortfall->readError.has_value());
    EXPECT_EQ(r.shortfall->readError->reason(), AudioFileError::Reason::readFailed);
    EXPECT_DOUBLE_EQ(r.shortfall->importedSeconds, double(r.total) / 16000.0);
    // The stated length follows from the file size: 44 header bytes, then 2 bytes per mono sample.
    // A file of 320,044 bytes holds 160,000 samples, or 10 s.
    EXPECT_NEAR(*r.shortfall->statedSeconds, double(size - 44) / 2 / 16000.0, 0.01);
    // What came before the failure is kept, in the file as well.
    EXPECT_GT(r.total, (size - 44) / 2 / 2 - 2048);
    EXPECT_LT(r.total, (size - 44) / 2);
    EXPECT_EQ(test::soxiSamples(fx.path(QStringLiteral("cut.rec.wav"))), r.total);
}

namespace {

// A 48 kHz stereo recording of `seconds` made by sox: a tone that glides, so
// every block differs from the next.
QString glide(test::AudioFixtures& fx, int seconds) {
    // The length is part of the name, so recordings of different lengths do not overwrite each
    // other.
    const QString wav = fx.path(QStringLiteral("glide-%1.wav").arg(seconds));
    test::runToolOrFail(QStringLiteral("sox"),
                        {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("48000"),
                         QStringLiteral("-c"), QStringLiteral("2"), QStringLiteral("-b"),
                         QStringLiteral("16"), wav, QStringLiteral("synth"),
                         QString::number(seconds), QStringLiteral("sine"),
                         QStringLiteral("200-2000"), QStringLiteral("vol"), QStringLiteral("0.5")});
    return wav;
}

QString encode(test::AudioFixtures& fx, const QString& source, const QString& name,
               const QStringList& options) {
    const QString out = fx.path(name);
    // The options stand after the input and before the output, so ffmpeg applies them to the
    // encoding. Where they name no codec, the output's extension decides it.
    test::runToolOrFail(QStringLiteral("ffmpeg"),
                        QStringList{QStringLiteral("-nostdin"), QStringLiteral("-loglevel"),
                                    QStringLiteral("error"), QStringLiteral("-y"),
                                    QStringLiteral("-i"), source}
                            << options << out);
    return out;
}

// A copy of `file` with `count` bytes of seeded garbage written over it at
// `fraction` of its length.
QString withGarbage(const QString& file, double fraction, int count) {
    QByteArray bytes = kr::test::readAll(file);
    // The offset is rounded down: in a file of 480,001 bytes a fraction of 0.4 gives byte 192,000.
    const auto at = qsizetype(double(bytes.size()) * fraction);
    // The generator only shifts and xors, so a seed of zero would yield zeros for ever. The fixed
    // seed makes the damage the same on every run.
    uint32_t x = 2463534242u;
    // The second condition stops at the end of the data, so the copy keeps the length of the
    // original even when count reaches past it.
    for (int i = 0; i < count && at + i < bytes.size(); ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        bytes[at + i] = char(x & 0xFF);
    }
    // The extension is repeated at the end, as in glide.ogg.damaged.ogg, so the copy keeps its
    // type by name and the source stays untouched.
    const QString out = file + QStringLiteral(".damaged.") + QFileInfo(file).suffix();
    kr::test::writeAll(out, bytes);
    return out;
}

} // namespace

// Damaged and cut-off files import what they hold, end normally and say how
// much came through of how much.
TEST(FileImport, DamagedAndTruncatedFilesSayHowMuchCameThrough) {
    test::AudioFixtures fx;
    const QString tone61 = fx.path(QStringLiteral("tone61.wav"));
    test::runToolOrFail(QStringLiteral("sox"),
                        {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("16000"),
                         QStringLiteral("-c"), QStringLiteral("1"), QStringLiteral("-b"),
                         QStringLiteral("16"), tone61, QStringLiteral("synth"),
                         QStringLiteral("61"), QStringLiteral("sine"), QStringLiteral("440"),
                         QStringLiteral("vol"), QStringLiteral("0.3")});
    const QString cut = fx.path(QStringLiteral("cut.wav"));
    // One second is 16,000 samples of 2 bytes, so header plus 6 s is 44 + 192,000 = 192,044 bytes.
    // The header is copied unchanged and still states 61 s.
    kr::test::writeAll(cut, kr::test::readAll(tone61).left(44 + 6 * 32000));

    const QString source = glide(fx, 30);
    const QString ogg = encode(fx, source, QStringLiteral("glide.ogg"),
                               {QStringLiteral("-c:a"), QStringLiteral("libvorbis")});
    // At this rate an Ogg page (a second of audio) is about as long as the
    // damage, which spoils two of them.
    const QString opus = encode(fx, source, QStringLiteral("glide.opus"),
                                {QStringLiteral("-b:a"), QStringLiteral("32k")});
    const QString m4a = encode(fx, source, QStringLiteral("glide.m4a"),
                               {QStringLiteral("-b:a"), QStringLiteral("128k")});
    const QString mp3 = encode(fx, source, QStringLiteral("glide.mp3"),
                               {QStringLiteral("-b:a"), QStringLiteral("128k")});
    struct Case {
        const char* name;
        QString file;
        double stated;      // seconds the file states
        double minImported; // seconds that must come through
        double maxImported;
    };
    // The upper limits matter as much as the lower ones: Ogg files must lose at least about a
    // second, while M4A and MP3 need to lose only a little, hence 29.99.
    const Case cases[] = {
        {"WAV cut to 6 of 61 s", cut, 61, 6, 6},
        {"Ogg Vorbis, 4 KB of garbage", withGarbage(ogg, 0.4, 4096), 30, 27, 29},
        {"Opus, 4 KB of garbage", withGarbage(opus, 0.4, 4096), 30, 27, 29},
        {"M4A, 4 KB of garbage", withGarbage(m4a, 0.4, 4096), 30, 28, 29.99},
        {"MP3, 4 KB of garbage", withGarbage(mp3, 0.4, 4096), 30, 28, 29.99},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString wav = fx.path(QFileInfo(c.file).fileName() + QStringLiteral(".rec.wav"));
        const ImportResult r = importFile(c.file, wav);
        ASSERT_EQ(r.startError, nullptr);
        ASSERT_EQ(r.consumptionError, nullptr) << "the import ends normally";
        ASSERT_TRUE(r.shortfall.has_value());
        // Recordings are at 16 kHz, so 96,000 samples from the cut WAV file are 6 s.
        const double imported = double(r.total) / 16000.0;
        EXPECT_DOUBLE_EQ(r.shortfall->importedSeconds, imported);
        EXPECT_GE(imported, c.minImported - 0.01);
        EXPECT_LE(imported, c.maxImported + 0.01);
        ASSERT_TRUE(r.shortfall->statedSeconds.has_value());
        EXPECT_NEAR(*r.shortfall->statedSeconds, c.stated, 0.1);
        ASSERT_TRUE(r.shortfall->expectedSeconds().has_value());
        // A reported shortfall must expect more than was imported, or the message to the user
        // would contradict itself.
        EXPECT_GT(*r.shortfall->expectedSeconds(), imported);
        // Everything that came through is in the recording.
        EXPECT_EQ(test::soxiSamples(wav), r.total);
    }
}

// Feeds the judgement plain numbers, without any file. A gap of 0.8 s against the stated length
// passes as codec padding, but a skipped packet or a read error is reported however small the gap:
// 60.97 of 61 s with one skip counts.
TEST(FileImport, ShortfallIsJudgedOnTheStatedLengthSkipsAndErrors) {
    const AudioFileError ioError(AudioFileError::Reason::readFailed, -5, QStringLiteral("x"));
    struct Case {
        const char* name;
        double imported;
        std::optional<double> stated;
        int64_t skipped;
        double skippedSeconds;
        std::optional<AudioFileError> error;
        bool reported;
        std::optional<double> expected;
    };
    // The expected length is the stated one if there is one. Otherwise it is the imported time
    // plus the skipped time, 40 + 0.5 = 40.5 s, and it stays empty when the skipped time is
    // unknown or only a read error is known.
    const Case cases[] = {
        {"whole file", 61.0, 61.0, 0, 0, std::nullopt, false, std::nullopt},
        {"codec padding under a second", 60.2, 61.0, 0, 0, std::nullopt, false, std::nullopt},
        {"no stated length", 12.0, std::nullopt, 0, 0, std::nullopt, false, std::nullopt},
        {"longer than stated", 62.5, 61.0, 0, 0, std::nullopt, false, std::nullopt},
        {"cut off", 6.0, 61.0, 0, 0, std::nullopt, true, 61.0},
        {"one skipped packet", 60.97, 61.0, 1, 0.026, std::nullopt, true, 61.0},
        {"skips without a stated length", 40.0, std::nullopt, 3, 0.5, std::nullopt, true, 40.5},
        {"skips of unknown length", 40.0, std::nullopt, 3, 0, std::nullopt, true, std::nullopt},
        {"read error", 20.0, 61.0, 0, 0, ioError, true, 61.0},
        {"read error, no stated length", 20.0, std::nullopt, 0, 0, ioError, true, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto s =
            ImportShortfall::judge(c.imported, c.stated, c.skipped, c.skippedSeconds, c.error);
        ASSERT_EQ(s.has_value(), c.reported);
        // Rows that expect no report end here, since there is nothing to look into.
        if (!s)
            continue;
        EXPECT_EQ(s->expectedSeconds(), c.expected);
        EXPECT_EQ(s->readError.has_value(), c.error.has_value());
    }
}

// Only regular files are imported: a named pipe without a writer, a device or
// a link to one is refused at once, and nothing waits for it afterwards.
TEST(FileImport, PipesAndDevicesAreRefusedAtOnce) {
    test::AudioFixtures fx;
    const QString fifo = fx.path(QStringLiteral("meeting.wav"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString zero = fx.path(QStringLiteral("zero.wav"));
    // Reading this device never reaches an end, so an import that accepted it would not finish by
    // itself.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));
    const QString linkToFifo = fx.path(QStringLiteral("link.wav"));
    ASSERT_TRUE(QFile::link(fifo, linkToFifo));

    // Should an open() still wait for a writer, this one comes after a while
    // and lets it go, so that the test fails instead of hanging.
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    std::thread rescuer([&] {
        std::unique_lock l(m);
        // The predicate is checked before waiting as well, so a test that finished before this
        // thread got here is not missed. It returns false only if 20 s pass without done being
        // set.
        if (cv.wait_for(l, std::chrono::seconds(20), [&] { return done; }))
            return;
        for (int i = 0; i < 4; ++i) {
            // Opening a pipe for writing with O_NONBLOCK fails at once when nobody is reading, so
            // this thread cannot hang itself. If a reader is waiting in open(), the call succeeds
            // and releases it.
            const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                ::close(fd);
        }
    });
    // The link to the pipe must be refused like the pipe itself, so the check has to look at the
    // link's target.
    for (const QString& file : {fifo, zero, linkToFifo}) {
        SCOPED_TRACE(file.toStdString());
        const QString wav = fx.path(QStringLiteral("rec.wav"));
        const ImportResult r = importFile(file, wav);
        const auto e = errorAs<AudioFileError>(r.startError);
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(e->reason(), AudioFileError::Reason::notARegularFile);
        EXPECT_FALSE(QFile::exists(wav));
    }
    {
        // The flag is set under the mutex the waiter uses; otherwise the change could fall between
        // its check and its sleep, and the notification would be lost.
        std::lock_guard l(m);
        done = true;
    }
    cv.notify_all();
    // The thread uses local variables by reference, so it must have ended before they go out of
    // scope.
    rescuer.join();
}

TEST(FileImport, DamagedPacketsOfACompressedFileAreSkipped) {
    test::AudioFixtures fx;
    const QString mp3 = fx.encoded(QStringLiteral("damaged.mp3"), 48000, 2,
                                   {QStringLiteral("-b:a"), QStringLiteral("128k")});
    QByteArray bytes = kr::test::readAll(mp3);
    const qsizetype at = bytes.size() / 2;
    // At 128 kbit/s and 48 kHz an MP3 frame takes 384 bytes, so 100 damaged bytes touch at most
    // two neighbouring frames.
    for (qsizetype i = 0; i < 100; ++i)
        bytes[at + i] = char(0xA5 ^ (i * 37));
    kr::test::writeAll(mp3, bytes);
    const std::vector<float> reference = test::readRawFloats(fx.reference16k());
    const ImportResult r = importFile(mp3, fx.path(QStringLiteral("damaged.rec.wav")));
    ASSERT_EQ(r.startError, nullptr);
    EXPECT_EQ(r.consumptionError, nullptr);
    ASSERT_TRUE(r.shortfall.has_value()) << "the skipped frames are reported";
    EXPECT_GT(r.shortfall->skippedPackets, 0);
    // Only the few damaged frames are lost; what precedes them is intact.
    EXPECT_NEAR(double(r.total), double(reference.size()), 0.03 * double(reference.size()));
    // The damage starts at half the file, so the first two fifths lie well before it and must
    // match the reference closely.
    const size_t half = reference.size() * 2 / 5;
    EXPECT_GT(test::bestCorrelation(std::vector<float>(reference.begin(), reference.begin() + half),
                                    std::vector<float>(r.samples.begin(), r.samples.begin() + half),
                                    800),
              0.99);
}

TEST(FileImport, ReadAheadHoldsTheReaderAndStopWakesIt) {
    test::AudioFixtures fx;
    const QString file = fx.speechAt(16000, 1);
    auto gate = std::make_shared<ReadAhead>(0.5); // 8,000 samples
    // The source is already 16 kHz mono, so a block of 4,096 frames also counts as 4,096 samples
    // at the gate.
    FileCaptureBackend backend(file, 4096, gate);
    auto started = backend.start();
    AudioChunkStream stream = started.result();
    // Blocks are admitted while any room is left: 4,096 + 4,096 = 8,192, then wait.
    ASSERT_TRUE(kr::test::processEventsUntil([&] { return gate->hasWaiter(); }));
    EXPECT_EQ(gate->outstanding(), 8192);
    backend.pause().waitForFinished();
    backend.resume().waitForFinished();
    EXPECT_EQ(stream.bufferedCount(), 2u) << "pause and resume change nothing";
    // This leaves 8,192 - 4,096 = 4,096 outstanding, below the limit of 8,000, so exactly one more
    // block is admitted before the reader waits again. Nothing has been taken from the stream yet,
    // so it now buffers three chunks.
    gate->release(4096);
    ASSERT_TRUE(kr::test::processEventsUntil(
        [&] { return stream.bufferedCount() == 3u && gate->hasWaiter(); }));
    // The reader is waiting at the gate here and no release will follow, so stop() has to wake it
    // or this call would hang. The second call checks that stopping twice does no harm.
    backend.stop().waitForFinished();
    backend.stop().waitForFinished();
    int chunks = 0;
    // Chunks buffered before the stop can still be read; waitNext() yields nothing once they are
    // used up, which ends the loop.
    while (stream.waitNext())
        ++chunks;
    EXPECT_EQ(chunks, 3);
    EXPECT_TRUE(stream.isEnded());
}
