#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

namespace kr::test {

// A message bus of the test's own (dbus-daemon with the session bus
// configuration), standing in for the system or the session bus; it stops
// with this object. Connections to it are the test's to close first.
class PrivateDBusDaemon {
public:
    PrivateDBusDaemon() {
        daemon_.start(QStringLiteral("dbus-daemon"),
                      {QStringLiteral("--session"), QStringLiteral("--nofork"),
                       QStringLiteral("--print-address")});
        if (daemon_.waitForStarted(5000) && daemon_.waitForReadyRead(5000))
            address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    }
    ~PrivateDBusDaemon() {
        daemon_.kill();
        daemon_.waitForFinished(5000);
    }
    PrivateDBusDaemon(const PrivateDBusDaemon&) = delete;
    PrivateDBusDaemon& operator=(const PrivateDBusDaemon&) = delete;

    // False when dbus-daemon could not be started.
    bool isUp() const { return !address_.isEmpty(); }
    // The bus's address, for QDBusConnection::connectToBus.
    const QString& address() const { return address_; }

private:
    QProcess daemon_;
    QString address_;
};

} // namespace kr::test
