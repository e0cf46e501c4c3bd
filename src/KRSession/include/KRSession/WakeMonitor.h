#pragma once

#include <QDBusConnection>
#include <QObject>

namespace kr::session {

// Tells when the computer or its screens come back: the recording session
// restarts a live capture that went quiet meanwhile. The base class only
// carries the signal (tests emit it through notifyWake()); DBusWakeMonitor
// listens to the desktop.
class WakeMonitor : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    void notifyWake() { emit woke(); }

signals:
    void woke();
};

// Wakes as the desktop announces them: logind's PrepareForSleep(false) on the
// system bus (the system resumed) and the screen saver's ActiveChanged(false)
// on the session bus (the screens are back). A bus that is not there simply
// reports nothing.
class DBusWakeMonitor final : public WakeMonitor {
    Q_OBJECT
public:
    explicit DBusWakeMonitor(QObject* parent = nullptr);
    DBusWakeMonitor(QDBusConnection systemBus, QDBusConnection sessionBus,
                    QObject* parent = nullptr);
    ~DBusWakeMonitor() override;

    // Whether the subscription on each bus was accepted.
    bool listensForResume() const { return resume_; }
    bool listensForScreens() const { return screens_; }

private slots:
    void onPrepareForSleep(bool starting);
    void onScreenSaverActiveChanged(bool active);

private:
    QDBusConnection systemBus_;
    QDBusConnection sessionBus_;
    bool resume_ = false;
    bool screens_ = false;
};

} // namespace kr::session
