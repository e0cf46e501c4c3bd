/*
 * Turns two D-Bus signals into woke(): the login manager's notice that the system is back from
 * sleep, and a screen saver going inactive. The constructor subscribes on each bus that is
 * connected and remembers the result in resume_ and screens_, which tell the destructor what to
 * undo. The two sources are not merged, so a resume that also ends the screen saver can emit
 * woke() twice.
 */
#include "KRSession/WakeMonitor.h"

namespace kr::session {

namespace {

const QString loginService = QStringLiteral("org.freedesktop.login1");
const QString loginPath = QStringLiteral("/org/freedesktop/login1");
const QString loginInterface = QStringLiteral("org.freedesktop.login1.Manager");
const QString screenSaverInterface = QStringLiteral("org.freedesktop.ScreenSaver");
// Desktops publish the screen saver at either path.
const QString screenSaverPaths[] = {QStringLiteral("/org/freedesktop/ScreenSaver"),
                                    QStringLiteral("/ScreenSaver")};

} // namespace

DBusWakeMonitor::DBusWakeMonitor(QObject* parent)
    : DBusWakeMonitor(QDBusConnection::systemBus(), QDBusConnection::sessionBus(), parent) {}

DBusWakeMonitor::DBusWakeMonitor(QDBusConnection systemBus, QDBusConnection sessionBus,
                                 QObject* parent)
    : WakeMonitor(parent), systemBus_(std::move(systemBus)), sessionBus_(std::move(sessionBus)) {
    // Without a system bus resume_ keeps its initial value and only the screen saver can report a
    // wake.
    if (systemBus_.isConnected())
        resume_ = systemBus_.connect(loginService, loginPath, loginInterface,
                                     QStringLiteral("PrepareForSleep"), this,
                                     SLOT(onPrepareForSleep(bool)));
    // The empty service name accepts the signal from any sender. One path that connects is enough
    // to set screens_.
    if (sessionBus_.isConnected())
        for (const QString& path : screenSaverPaths)
            screens_ |= sessionBus_.connect(QString(), path, screenSaverInterface,
                                            QStringLiteral("ActiveChanged"), this,
                                            SLOT(onScreenSaverActiveChanged(bool)));
}

DBusWakeMonitor::~DBusWakeMonitor() {
    if (resume_)
        systemBus_.disconnect(loginService, loginPath, loginInterface,
                              QStringLiteral("PrepareForSleep"), this,
                              SLOT(onPrepareForSleep(bool)));
    // screens_ does not say which path connected, so both are disconnected.
    if (screens_)
        for (const QString& path : screenSaverPaths)
            sessionBus_.disconnect(QString(), path, screenSaverInterface,
                                   QStringLiteral("ActiveChanged"), this,
                                   SLOT(onScreenSaverActiveChanged(bool)));
}

void DBusWakeMonitor::onPrepareForSleep(bool starting) {
    // The signal comes with true before the sleep and with false after it.
    if (!starting)
        emit woke();
}

void DBusWakeMonitor::onScreenSaverActiveChanged(bool active) {
    if (!active)
        emit woke();
}

} // namespace kr::session
