/*
 * Lets a running copy hear a one-line request on a local socket, and lets a later start send that
 * request. The running side listens from construction on, takes connections when the event loop
 * reports them, and answers once the showRequested receivers have run. The asking side is one
 * blocking call that spends a single time budget on connecting, sending and waiting. Both sides
 * check the peer's user and compare against the same two constant lines.
 */
#include "app/RunningInstance.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <algorithm>
#include <sys/socket.h>
#include <unistd.h>

namespace kr::ui {

namespace {

// One line each way: the request, and the answer once it was carried out.
const QByteArray showRequest = "show\n";
const QByteArray shownAnswer = "shown\n";
// Anything longer without a line end is not one of ours.
constexpr qsizetype longestLine = 64;

// Whether the process at the other end of a connected local socket runs as
// this process's user.
bool peerIsThisUser(qintptr descriptor) {
    ucred peer{};
    socklen_t size = sizeof peer;
    if (::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 ||
        size != sizeof peer)
        return false;
    return peer.uid == ::geteuid();
}

} // namespace

QString RunningInstance::socketPath(const QString& lockPath) {
    return QFileInfo(lockPath).dir().filePath(QStringLiteral("kestrel-room.socket"));
}

RunningInstance::RunningInstance(const QString& path, QObject* parent)
    : QObject(parent), path_(path), server_(std::make_unique<QLocalServer>()) {
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_.get(), &QLocalServer::newConnection, this, &RunningInstance::accept);
    // A socket file left on disk would make listen() fail with the address in use. The removal
    // does not ask whether someone still listens there, so the caller must hold the lock first.
    QLocalServer::removeServer(path_);
    server_->listen(path_);
}

RunningInstance::~RunningInstance() {
    server_->close();
}

bool RunningInstance::isListening() const {
    return server_->isListening();
}

void RunningInstance::accept() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIsThisUser(socket->socketDescriptor())) {
            socket->abort();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read(socket); });
        // The request may have arrived before readyRead was connected, and no signal would then
        // announce it.
        read(socket);
    }
}

void RunningInstance::read(QLocalSocket* socket) {
    while (socket->canReadLine()) {
        // A longer line comes back cut at 65 bytes, so it cannot equal the request and ends the
        // connection.
        const QByteArray line = socket->readLine(longestLine + 1);
        if (line != showRequest) {
            socket->abort();
            return;
        }
        emit showRequested();
        socket->write(shownAnswer);
        socket->flush();
    }
    if (socket->bytesAvailable() > longestLine)
        socket->abort();
}

bool RunningInstance::askToShow(const QString& path, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    QLocalSocket socket;
    // The lock's holder listens a moment after it took the lock.
    const qint64 listensWithin = std::min<qint64>(timeoutMs, 2000);
    socket.connectToServer(path);
    // Qt takes -1 as "no time limit", so an overspent budget is raised to 1 ms.
    while (!socket.waitForConnected(int(std::max<qint64>(1, timeoutMs - t.elapsed())))) {
        // With 5000 ms, new attempts end after 2000 ms; with 500 ms, after 500 ms.
        if (t.elapsed() >= listensWithin)
            return false;
        QThread::msleep(100);
        socket.connectToServer(path);
    }
    if (!peerIsThisUser(socket.socketDescriptor()))
        return false;
    socket.write(showRequest);
    if (!socket.waitForBytesWritten(int(std::max<qint64>(1, timeoutMs - t.elapsed()))))
        return false;
    QByteArray answer;
    while (!answer.endsWith('\n') && answer.size() <= longestLine) {
        const qint64 left = timeoutMs - t.elapsed();
        if (left <= 0 || !socket.waitForReadyRead(int(left)))
            return false;
        answer += socket.readAll();
    }
    return answer == shownAnswer;
}

} // namespace kr::ui
