/*
 * Runs command-line audio tools, reads their files back and measures how alike two signals are.
 * AudioFixtures makes its files on demand in its temporary folder: speech() is the source,
 * speechAt() and reference16k() resample it, and encoded() encodes a speechAt() file. A failed
 * fixture run is recorded as a test failure but does not stop the test, so the method still
 * returns the path it meant to write.
 */
#include "AudioTestSupport.h"

#include "KRTestSupport.h"

#include <QFile>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

namespace kr::test {

// ADD_FAILURE neither throws nor returns, so after a failed run the caller goes on with the empty
// result.
QByteArray runToolOrFail(const QString& program, const QStringList& args) {
    const ToolRun run = runTool(program, args);
    if (run.exitCode != 0) {
        ADD_FAILURE() << program.toStdString() << " " << args.join(' ').toStdString()
                      << " failed: " << run.err.toStdString();
        return {};
    }
    return run.out;
}

// A failed run and output that is not a number both give -1, and neither marks the test as failed:
// the caller has to compare the count itself.
int64_t soxiSamples(const QString& path) {
    const ToolRun run = runTool(QStringLiteral("soxi"), {QStringLiteral("-s"), path});
    if (run.exitCode != 0)
        return -1;
    bool ok = false;
    const qlonglong n = run.out.trimmed().toLongLong(&ok);
    return ok ? n : -1;
}

namespace {
// Copies the bytes because a field's offset need not be aligned for T. A field that would reach
// past the end of b reads as 0.
template <typename T>
T get(const QByteArray& b, qsizetype at) {
    T v{};
    if (at + qsizetype(sizeof(T)) <= b.size())
        std::memcpy(&v, b.constData() + at, sizeof(T));
    return v;
}
} // namespace

WavContents readWav(const QString& path) {
    WavContents w;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot open " << path.toStdString();
        return w;
    }
    const QByteArray b = f.readAll();
    if (b.size() < 12 || b.left(4) != "RIFF" || b.mid(8, 4) != "WAVE") {
        ADD_FAILURE() << "not RIFF WAVE: " << path.toStdString();
        return w;
    }
    w.riffSize = get<uint32_t>(b, 4);
    qsizetype p = 12;
    // Each chunk is a 4-byte id, a 4-byte size and the body at p + 8. The loop needs a full 8-byte
    // header, so a few stray bytes at the end are ignored.
    while (p + 8 <= b.size()) {
        const QByteArray id = b.mid(p, 4);
        const uint32_t size = get<uint32_t>(b, p + 4);
        if (id == "fmt ") {
            w.formatTag = get<uint16_t>(b, p + 8);
            w.channels = get<uint16_t>(b, p + 10);
            w.sampleRate = get<uint32_t>(b, p + 12);
            w.blockAlign = get<uint16_t>(b, p + 20);
            w.bits = get<uint16_t>(b, p + 22);
        } else if (id == "data") {
            // dataSize keeps the declared size, while the samples are limited to the bytes really
            // there: 9600 declared bytes of which the file holds 3200 give 1600 samples.
            w.dataSize = size;
            const qsizetype n = std::min<qsizetype>(size, b.size() - (p + 8)) / 2;
            w.samples.resize(size_t(n));
            std::memcpy(w.samples.data(), b.constData() + p + 8, size_t(n) * 2);
            // Reading ends at the data chunk, so a format chunk placed after it would leave the
            // format fields at 0.
            return w;
        }
        // An odd body is followed by a pad byte that its size does not count: size 5 moves p by 8
        // + 5 + 1 = 14.
        p += 8 + size + (size % 2);
    }
    ADD_FAILURE() << "no data chunk: " << path.toStdString();
    return w;
}

std::vector<float> readRawFloats(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray b = f.readAll();
    std::vector<float> v(size_t(b.size()) / 4);
    std::memcpy(v.data(), b.constData(), v.size() * 4);
    return v;
}

// Tries each lag in turn and pairs a[i] with b[i + lag], using only the pairs where both exist.
// With no usable lag the result stays -1.
double bestCorrelation(const std::vector<float>& a, const std::vector<float>& b, int maxLag) {
    double best = -1;
    for (int lag = -maxLag; lag <= maxLag; ++lag) {
        double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
        int64_t n = 0;
        for (int64_t i = 0; i < int64_t(a.size()); ++i) {
            const int64_t j = i + lag;
            if (j < 0 || j >= int64_t(b.size()))
                continue;
            const double x = a[size_t(i)], y = b[size_t(j)];
            sa += x;
            sb += y;
            saa += x * x;
            sbb += y * y;
            sab += x * y;
            ++n;
        }
        if (n < 2)
            continue;
        // These sums are n times the covariance and the variances; the factor cancels in the
        // ratio, so it need not be divided out.
        const double cov = sab - sa * sb / double(n);
        const double va = saa - sa * sa / double(n);
        const double vb = sbb - sb * sb / double(n);
        // A constant stretch has no variance and would lead to a division by zero.
        if (va > 0 && vb > 0)
            best = std::max(best, cov / std::sqrt(va * vb));
    }
    return best;
}

AudioFixtures::AudioFixtures() = default;

QString AudioFixtures::speech() {
    // The path is stored before the tool runs, so the speech is rendered at most once per object
    // and a failed run is not repeated.
    if (speech_.isEmpty()) {
        speech_ = path(QStringLiteral("speech.wav"));
        runToolOrFail(QStringLiteral("espeak-ng"),
                      {QStringLiteral("-w"), speech_, QStringLiteral("-s"), QStringLiteral("170"),
                       QStringLiteral("Kestrel Room records the meeting and writes every word it "
                                      "hears into a local transcript.")});
    }
    return speech_;
}

QString AudioFixtures::speechAt(int rate, int channels) {
    const QString out = path(QStringLiteral("speech-%1-%2.wav").arg(rate).arg(channels));
    // An existing file is reused; rate and channel count are part of its name, so
    // speech-48000-1.wav and speech-48000-2.wav stay apart. -R makes sox use the same random
    // numbers on each run, which keeps dithered output repeatable.
    if (!QFile::exists(out))
        runToolOrFail(QStringLiteral("sox"),
                      {QStringLiteral("-R"), speech(), QStringLiteral("-b"), QStringLiteral("16"),
                       out, QStringLiteral("rate"), QStringLiteral("-v"), QString::number(rate),
                       QStringLiteral("channels"), QString::number(channels)});
    return out;
}

QString AudioFixtures::reference16k() {
    const QString out = path(QStringLiteral("reference-16k.f32"));
    // The raw file has no header, so its reader has to know that it holds 16 kHz mono 32-bit
    // floats.
    if (!QFile::exists(out))
        runToolOrFail(QStringLiteral("sox"),
                      {QStringLiteral("-R"), speech(), QStringLiteral("-e"),
                       QStringLiteral("float"), QStringLiteral("-b"), QStringLiteral("32"),
                       QStringLiteral("-t"), QStringLiteral("raw"), out, QStringLiteral("rate"),
                       QStringLiteral("-v"), QStringLiteral("16000"), QStringLiteral("channels"),
                       QStringLiteral("1")});
    return out;
}

QString AudioFixtures::encoded(const QString& name, int rate, int channels,
                               const QStringList& extra) {
    const QString out = path(name);
    // The name need not tell rate, channels or extra arguments, so no earlier file is reused: each
    // call encodes anew and -y overwrites. -nostdin keeps ffmpeg from reading the test's standard
    // input.
    QStringList args{QStringLiteral("-nostdin"), QStringLiteral("-loglevel"),
                     QStringLiteral("error"),    QStringLiteral("-y"),
                     QStringLiteral("-i"),       speechAt(rate, channels)};
    args << extra << out;
    runToolOrFail(QStringLiteral("ffmpeg"), args);
    return out;
}

} // namespace kr::test
