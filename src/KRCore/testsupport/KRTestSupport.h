#pragma once

#include <QCoreApplication>
#include <QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <exception>
#include <functional>
#include <optional>
#include <type_traits>

namespace kr::test {

// Runs a coroutine to its end on the current thread's event loop and returns
// its result, rethrowing the exception it ended with. (Waiting on a task that
// throws directly never returns: the exception is lost in the waiting loop.)
// Works for results that are not default-constructible.
template <typename T>
T run(QCoro::Task<T>&& task) {
    std::exception_ptr error;
    if constexpr (std::is_void_v<T>) {
        QCoro::waitFor([](QCoro::Task<T> t, std::exception_ptr& e) -> QCoro::Task<void> {
            try {
                co_await std::move(t);
            } catch (...) {
                e = std::current_exception();
            }
        }(std::move(task), error));
        if (error)
            std::rethrow_exception(error);
    } else {
        std::optional<T> result;
        QCoro::waitFor([](QCoro::Task<T> t, std::exception_ptr& e,
                          std::optional<T>& out) -> QCoro::Task<void> {
            try {
                out.emplace(co_await std::move(t));
            } catch (...) {
                e = std::current_exception();
            }
        }(std::move(task), error, result));
        if (error)
            std::rethrow_exception(error);
        return std::move(*result);
    }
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

// Lets queued work run for `ms` of real time, as the event loop would between
// two updates that come at that pace (a transcript growing as it is spoken).
inline void processEventsFor(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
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

// One run of a command-line tool found on PATH (qpdf, pdfinfo, sox, ...): its
// exit code (-1 when it is not installed, crashed or ran past a minute) and
// what it wrote.
struct ToolRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

inline ToolRun runTool(const QString& program, const QStringList& args) {
    ToolRun r;
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty()) {
        r.err = "not installed: " + program.toUtf8();
        return r;
    }
    QProcess p;
    p.start(path, args);
    if (!p.waitForFinished(60000))
        return r;
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

#ifdef KR_FIXTURES_DIR
// Folder of the shared fixtures, chosen by the build (cmake/Fixtures.cmake).
inline QString sharedFixturesDir() {
    return QStringLiteral(KR_FIXTURES_DIR);
}
#endif

} // namespace kr::test
