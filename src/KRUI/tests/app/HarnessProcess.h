#pragma once

// The application core's test executable (kr-core-harness) as a child process
// of a test, and what its output and its recordings say.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>
#include <functional>
#include <optional>

namespace kr::test {

// One run of the harness with the test's private data and settings folders (the
// sound server's runtime folder stays that of the test run).
class Harness {
public:
    Harness(const QTemporaryDir& home, const QStringList& args) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_DATA_HOME", home.filePath("data"));
        env.insert("XDG_CONFIG_HOME", home.filePath("config"));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        process_.setProcessEnvironment(env);
        process_.setProcessChannelMode(QProcess::SeparateChannels);
        process_.start(QStringLiteral(KR_CORE_HARNESS),
                       args + QStringList{"--lock", home.filePath("kestrel-room.lock")});
    }
    ~Harness() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }

    // Waits for a line that satisfies `match`; the line, or none at the limit
    // or when the process ended first.
    std::optional<QString> waitForLine(const std::function<bool(const QString&)>& match,
                                       int limitMs) {
        QElapsedTimer t;
        t.start();
        for (;;) {
            while (next_ < lines_.size()) {
                const QString& line = lines_[next_++];
                if (match(line))
                    return line;
            }
            if (t.elapsed() > limitMs)
                return std::nullopt;
            if (process_.state() == QProcess::NotRunning && !process_.bytesAvailable())
                return std::nullopt;
            process_.waitForReadyRead(50);
            readLines();
        }
    }
    bool finish(int limitMs = 20000) {
        const bool done = process_.waitForFinished(limitMs);
        readLines();
        return done;
    }
    void kill() {
        process_.kill();
        process_.waitForFinished(5000);
    }
    void terminate() { process_.terminate(); }
    int exitCode() const { return process_.exitCode(); }
    const QStringList& lines() const { return lines_; }
    QString errors() { return QString::fromUtf8(process_.readAllStandardError()); }

private:
    void readLines() {
        buffer_ += process_.readAllStandardOutput();
        qsizetype end;
        while ((end = buffer_.indexOf('\n')) >= 0) {
            lines_.append(QString::fromUtf8(buffer_.left(end)));
            buffer_.remove(0, end + 1);
        }
    }

    QProcess process_;
    QByteArray buffer_;
    QStringList lines_;
    qsizetype next_ = 0;
};

inline QJsonObject json(const QString& line) {
    return QJsonDocument::fromJson(line.toUtf8()).object();
}

inline quint32 declaredDataBytes(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || !f.seek(40))
        return 0;
    const QByteArray b = f.read(4);
    return b.size() == 4 ? qFromLittleEndian<quint32>(b.constData()) : 0;
}

} // namespace kr::test
