#pragma once

#include <QCoreApplication>
#include <QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>
#include <functional>

namespace kr::test {

// Runs a coroutine to its end on the current thread's event loop.
template <typename T>
T run(QCoro::Task<T>&& task) {
    return QCoro::waitFor(std::move(task));
}

// Spins the event loop until pred holds or the (generous) limit passes; for
// waiting on queued work, never for measuring time.
inline bool processEventsUntil(const std::function<bool()>& pred, int limitMs = 10000) {
    QElapsedTimer t;
    t.start();
    while (!pred()) {
        if (t.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

inline QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool writeAll(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Folder of the shared fixtures that sits beside the repository.
inline QString sharedFixturesDir() {
    return QStringLiteral(KR_SOURCE_DIR "/../shared/fixtures");
}

} // namespace kr::test
