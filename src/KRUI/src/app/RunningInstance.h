#pragma once

#include <QObject>
#include <QString>
#include <memory>

class QLocalServer;
class QLocalSocket;

namespace kr::ui {

// How a second start reaches the copy of the application that runs: the copy
// that holds the single-instance lock listens on a local socket beside the
// lock, and a second start asks it there to bring its main window forward
// instead of starting (it makes no core: it touches neither the library nor
// the recordings).
//
// The socket is the user's alone: its file allows no one else, it lives in
// the user's runtime folder, and a request from a process of another user
// (or a socket of another user's at that place) is not answered or heeded.
class RunningInstance : public QObject {
    Q_OBJECT

public:
    // "kestrel-room.socket" in the folder of the lock at `lockPath`.
    static QString socketPath(const QString& lockPath);

    // The copy that runs: listens at `path` (a socket left there by a copy
    // that ended without removing it is replaced: only the lock's holder
    // listens). Requests wait in the socket's queue until the event loop
    // runs, so that a start that comes while this one starts up is answered
    // once the windows exist.
    explicit RunningInstance(const QString& path, QObject* parent = nullptr);
    ~RunningInstance() override;

    bool isListening() const;
    const QString& path() const { return path_; }

    // A second start: asks the copy listening at `path` to show its main
    // window and waits up to `timeoutMs` for the answer that it did. False
    // when nothing listens there, the listener is another user's, or no
    // answer came. Blocks the calling thread; needs no event loop.
    static bool askToShow(const QString& path, int timeoutMs);

signals:
    // A second start asked for the main window (answered once the
    // receivers have run).
    void showRequested();

private:
    void accept();
    void read(QLocalSocket* socket);

    QString path_;
    std::unique_ptr<QLocalServer> server_;
};

} // namespace kr::ui
