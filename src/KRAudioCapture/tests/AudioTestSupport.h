#pragma once

// Helpers for the audio tests: waiting on futures, reading WAV files back
// independently of the writer, and making real audio files with the command-line
// tools (espeak-ng, sox, ffmpeg) in a temporary folder.

#include <QByteArray>
#include <QFuture>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdint>
#include <exception>
#include <vector>

namespace kr::test {

// Waits for a future that is not tied to a thread-pool job; its error, if any.
inline std::exception_ptr outcome(QFuture<void> f) {
    try {
        f.waitForFinished();
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

template <typename T>
std::exception_ptr outcome(QFuture<T> f) {
    return outcome(QFuture<void>(f));
}

template <typename E>
std::optional<E> errorAs(std::exception_ptr e) {
    if (!e)
        return std::nullopt;
    try {
        std::rethrow_exception(e);
    } catch (const E& typed) {
        return typed;
    } catch (...) {
    }
    return std::nullopt;
}

// Runs a tool that has to succeed (runTool of KRTestSupport.h): its standard
// output, or a failed test.
QByteArray runToolOrFail(const QString& program, const QStringList& args);

// Number of samples soxi reads from a file (-1 when it cannot read it).
int64_t soxiSamples(const QString& path);

struct WavContents {
    uint16_t formatTag = 0, channels = 0, blockAlign = 0, bits = 0;
    uint32_t sampleRate = 0, riffSize = 0, dataSize = 0;
    std::vector<int16_t> samples; // the data chunk, as declared
};
// Parses a 16-bit PCM WAV file; fails the test when it is malformed.
WavContents readWav(const QString& path);

// Raw 32-bit float samples (a file written by sox -e float -b 32 -t raw).
std::vector<float> readRawFloats(const QString& path);

// Pearson correlation of a and b over their common length, b shifted by the lag
// in [-maxLag, maxLag] that gives the best value.
double bestCorrelation(const std::vector<float>& a, const std::vector<float>& b, int maxLag);

// Audio files made at test time.
class AudioFixtures {
public:
    AudioFixtures();
    QString dir() const { return dir_.path(); }
    QString path(const QString& name) const { return dir_.filePath(name); }

    // Spoken English rendered by espeak-ng (22,050 Hz mono), a few seconds long.
    QString speech();
    // speech() resampled to `rate` with `channels` channels (16-bit WAV).
    QString speechAt(int rate, int channels);
    // speech() as 16 kHz mono raw floats: the reference for imports.
    QString reference16k();
    // speechAt(rate, channels) encoded by ffmpeg into `name` (codec by extension,
    // extra arguments appended before the output).
    QString encoded(const QString& name, int rate, int channels, const QStringList& extra = {});

private:
    QTemporaryDir dir_;
    QString speech_;
};

} // namespace kr::test
