// The desktop's wake signals, sent on a private message bus started by the
// test that stands in for both the system and the session bus.
#include "KRSession/WakeMonitor.h"
#include "KRTestSupport.h"
#include "PrivateDBus.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace kr;
using namespace kr::session;

namespace {

// Qt keeps named connections in a process-wide table, so each name is noted and disconnected in
// the destructor. Its body runs before the members are destroyed, which is why the daemon outlives
// the connections.
class PrivateBus {
public:
    ~PrivateBus() {
        for (const QString& name : names_)
            QDBusConnection::disconnectFromBus(name);
    }
    bool isUp() const { return daemon_.isUp(); }
    // Names must differ within the process: Qt hands back the existing connection for a name
    // already in use.
    QDBusConnection connect(const QString& name) {
        names_ << name;
        return QDBusConnection::connectToBus(daemon_.address(), name);
    }

private:
    // Stops last, once the connections to it are closed.
    test::PrivateDBusDaemon daemon_;
    QStringList names_;
};

// A true result from send means the message was queued, not that the listener has received it, so
// the caller still has to wait.
void send(QDBusConnection& bus, const QString& path, const QString& interface,
          const QString& member, bool value) {
    QDBusMessage signal = QDBusMessage::createSignal(path, interface, member);
    signal << value;
    ASSERT_TRUE(bus.send(signal));
}

TEST(DBusWakeMonitor, ResumeAndScreensBackAreWakesAndTheirOppositesAreNot) {
    PrivateBus bus;
    if (!bus.isUp())
        GTEST_SKIP() << "dbus-daemon is not available";
    QDBusConnection logind = bus.connect(QStringLiteral("kr-wake-logind"));
    ASSERT_TRUE(logind.isConnected());
    // Owning this name is what sets this connection apart from the desktop one; the last case
    // sends the same resume signal without owning it and must not count.
    ASSERT_TRUE(logind.registerService(QStringLiteral("org.freedesktop.login1")));
    QDBusConnection desktop = bus.connect(QStringLiteral("kr-wake-desktop"));
    QDBusConnection listener = bus.connect(QStringLiteral("kr-wake-listener"));

    // One connection serves as both system and session bus. The monitor is declared after the bus,
    // so it is destroyed before its connection is closed.
    kr::session::DBusWakeMonitor monitor(listener, listener);
    EXPECT_TRUE(monitor.listensForResume());
    EXPECT_TRUE(monitor.listensForScreens());
    QSignalSpy woke(&monitor, &kr::session::WakeMonitor::woke);

    const QString login = QStringLiteral("org.freedesktop.login1.Manager");
    const QString saver = QStringLiteral("org.freedesktop.ScreenSaver");
    struct Case {
        const char* name;
        QDBusConnection* from;
        QString path, interface, member;
        bool value;
        int wakes;
    };
    // Both signals carry a flag that is true when the sleep or the screen saver begins and false
    // when it ends, so only false can be a wake.
    const Case cases[] = {
        {"going to sleep", &logind, "/org/freedesktop/login1", login, "PrepareForSleep", true, 0},
        {"resumed", &logind, "/org/freedesktop/login1", login, "PrepareForSleep", false, 1},
        {"screen saver on", &desktop, "/org/freedesktop/ScreenSaver", saver, "ActiveChanged", true,
         0},
        {"screen saver off", &desktop, "/org/freedesktop/ScreenSaver", saver, "ActiveChanged",
         false, 1},
        {"screen saver off, older path", &desktop, "/ScreenSaver", saver, "ActiveChanged", false,
         1},
        {"resume claimed by someone who is not logind", &desktop, "/org/freedesktop/login1", login,
         "PrepareForSleep", false, 0},
    };
    // With no wake expected, the wait still asks for one: a target of zero would be met at once
    // and a wrong wake arriving later would be missed. Such a case therefore runs its full 150 ms.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        woke.clear();
        send(*c.from, c.path, c.interface, c.member, c.value);
        // Wait for the wake, or a moment to see that none comes.
        test::processEventsUntil([&] { return woke.count() >= std::max(c.wakes, 1); },
                                 c.wakes ? 2000 : 150);
        // The exact count also catches one signal reported as two wakes, if both have arrived by
        // then.
        EXPECT_EQ(woke.count(), c.wakes);
    }
}

TEST(DBusWakeMonitor, WithoutABusItIsSilent) {
    // Asking Qt for a name that was never connected gives a disconnected connection, which stands
    // for a desktop without a bus.
    const QDBusConnection none(QStringLiteral("kr-no-such-bus"));
    kr::session::DBusWakeMonitor monitor(none, none);
    EXPECT_FALSE(monitor.listensForResume());
    EXPECT_FALSE(monitor.listensForScreens());
}

} // namespace
