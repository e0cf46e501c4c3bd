// The sleep inhibitor against mock logind and screen-saver services on a
// private message bus started by the test.
#include "KRAudioCapture/SleepAssertion.h"
#include "PrivateDBus.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QDBusVirtualObject>
#include <QThread>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <mutex>
#include <poll.h>
#include <unistd.h>

using namespace kr;

namespace {

// Answers Inhibit on both interfaces. A logind lock is the read end of a pipe
// handed to the caller; the mock keeps the write end and sees the lock released
// when the caller's read end is closed.
class MockInhibitors final : public QDBusVirtualObject {
public:
    // The interface and the method joined by a dot, since both services have an Inhibit: a logind
    // request is logged as org.freedesktop.login1.Manager.Inhibit and can be counted apart from
    // the screen saver's.
    struct Call {
        QString member;
        QVariantList arguments;
    };

    ~MockInhibitors() override {
        for (int fd : writeEnds_)
            ::close(fd);
    }

    // Runs on the mock's own thread while a test reads the log from another, so everything here
    // happens under the mutex. The call is logged before it is answered: a refused Inhibit counts
    // as a call too, and a caller that has its reply can rely on finding it in calls(). Returning
    // false leaves the message to Qt, which answers it with an error.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        std::lock_guard lock(mutex_);
        calls_.push_back({message.interface() + "." + message.member(), message.arguments()});
        if (message.member() == QLatin1String("Inhibit") &&
            message.interface() == QLatin1String("org.freedesktop.login1.Manager")) {
            if (refuseLogind) {
                connection.send(message.createErrorReply(
                    QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"),
                    QStringLiteral("not allowed")));
                return true;
            }
            int ends[2];
            if (::pipe(ends) != 0)
                return false;
            writeEnds_.push_back(ends[1]);
            // QDBusUnixFileDescriptor duplicates what it is given, so the first read end must be
            // closed here. Left open, it would keep the pipe connected after the caller let go and
            // locksHeld() would never fall.
            QDBusUnixFileDescriptor lockFd(ends[0]); // a duplicate travels
            ::close(ends[0]);
            connection.send(message.createReply(QVariant::fromValue(lockFd)));
            return true;
        }
        // Logind's Inhibit has returned above, so this is the screen saver's. Its lock is a number
        // instead of a descriptor: the first request gets 41, the next 42.
        if (message.member() == QLatin1String("Inhibit")) {
            connection.send(message.createReply(QVariant::fromValue(uint(++cookie_))));
            return true;
        }
        if (message.member() == QLatin1String("UnInhibit")) {
            connection.send(message.createReply());
            return true;
        }
        return false;
    }
    QString introspect(const QString&) const override { return {}; }

    std::vector<Call> calls() {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    int callsOf(const QString& member) {
        int n = 0;
        for (const Call& c : calls())
            n += c.member == member;
        return n;
    }
    // Logind locks whose read end is still open somewhere.
    int locksHeld() {
        std::lock_guard lock(mutex_);
        int held = 0;
        // The write end of a pipe reports POLLERR once no read end is open, without being asked
        // for it. With a timeout of 0 poll returns at once: POLLOUT alone counts 1, POLLOUT with
        // POLLERR counts 0. Released write ends stay in the list and go on counting 0.
        for (int fd : writeEnds_) {
            pollfd p{fd, POLLOUT, 0};
            ::poll(&p, 1, 0);
            held += (p.revents & POLLERR) == 0;
        }
        return held;
    }
    uint lastCookie() const { return cookie_; }
    // Logind answers Inhibit with an error, as a system without the right does.
    std::atomic<bool> refuseLogind{false};

private:
    std::mutex mutex_;
    std::vector<Call> calls_;
    std::vector<int> writeEnds_;
    // Above zero, so that a missing argument, which reads as 0, can't pass for a cookie that was
    // handed out.
    uint cookie_ = 40;
};

// A private message bus with the mock services registered on it, serviced on
// a thread of their own so that the blocking calls of the code under test are
// answered.
class PrivateBus {
public:
    PrivateBus() {
        if (daemon_.isUp())
            thread_.start();
    }
    // The order matters: the objects are unregistered so that no further call reaches the mock,
    // the connections are given up, the thread is stopped and joined, and only then is the mock
    // deleted, since it lives on that thread. Without serve() mock_ is null and there is nothing
    // to unregister.
    ~PrivateBus() {
        if (mock_) {
            QDBusConnection service(QStringLiteral("kr-mock-service"));
            service.unregisterObject(QStringLiteral("/org/freedesktop/login1"));
            service.unregisterObject(QStringLiteral("/org/freedesktop/ScreenSaver"));
        }
        QDBusConnection::disconnectFromBus(QStringLiteral("kr-mock-service"));
        QDBusConnection::disconnectFromBus(QStringLiteral("kr-mock-client"));
        thread_.quit();
        thread_.wait();
        delete mock_;
    }

    bool isUp() const { return daemon_.isUp(); }

    // The connection the code under test uses.
    QDBusConnection client() {
        // connectToBus returns the existing connection when the name is already taken, so repeated
        // calls share one connection until the destructor drops the name.
        return QDBusConnection::connectToBus(daemon_.address(), QStringLiteral("kr-mock-client"));
    }

    MockInhibitors& serve() {
        QDBusConnection service =
            QDBusConnection::connectToBus(daemon_.address(), QStringLiteral("kr-mock-service"));
        mock_ = new MockInhibitors();
        // Must come before the registration: Qt delivers a call on the thread its object lives on.
        // On the test's thread the mock could not answer, because that thread is blocked in the
        // call it is waiting for.
        mock_->moveToThread(&thread_);
        EXPECT_TRUE(
            service.registerVirtualObject(QStringLiteral("/org/freedesktop/login1"), mock_));
        EXPECT_TRUE(
            service.registerVirtualObject(QStringLiteral("/org/freedesktop/ScreenSaver"), mock_));
        EXPECT_TRUE(service.registerService(QStringLiteral("org.freedesktop.login1")));
        EXPECT_TRUE(service.registerService(QStringLiteral("org.freedesktop.ScreenSaver")));
        return *mock_;
    }

private:
    // Stops last, once the connections to it are closed.
    kr::test::PrivateDBusDaemon daemon_;
    QThread thread_;
    MockInhibitors* mock_ = nullptr;
};

// Polls every 10 ms for up to 5 seconds. A lock's descriptor passes through other holders, such as
// the reply message, so its last read end may close a little after the call under test returns.
bool becomes(const std::function<bool()>& condition) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        QThread::msleep(10);
    }
    return true;
}

} // namespace

TEST(SleepAssertion, KindsNameWhatTheyPrevent) {
    EXPECT_EQ(SleepAssertion::assertionTypeName(SleepAssertion::Kind::system),
              "PreventUserIdleSystemSleep");
    EXPECT_EQ(SleepAssertion::assertionTypeName(SleepAssertion::Kind::display),
              "PreventUserIdleDisplaySleep");
}

TEST(SleepAssertion, TwoBeginsTakeOneLockThatEndReleases) {
    PrivateBus bus;
    ASSERT_TRUE(bus.isUp()) << "dbus-daemon did not start";
    MockInhibitors& mock = bus.serve();
    struct Case {
        SleepAssertion::Kind kind;
        int screenSaverInhibits;
    };
    for (const Case& c :
         {Case{SleepAssertion::Kind::system, 0}, Case{SleepAssertion::Kind::display, 1}}) {
        SCOPED_TRACE(SleepAssertion::assertionTypeName(c.kind).toStdString());
        // The mock and its log outlive each round, so only the differences count: the display
        // round starts with one logind call already logged.
        const int logindBefore = mock.callsOf("org.freedesktop.login1.Manager.Inhibit");
        const int saverBefore = mock.callsOf("org.freedesktop.ScreenSaver.Inhibit");
        const int unBefore = mock.callsOf("org.freedesktop.ScreenSaver.UnInhibit");
        SleepAssertion assertion(c.kind, "Kestrel Room is recording", bus.client(), bus.client());
        EXPECT_FALSE(assertion.isHeld()) << "nothing is taken by construction";
        assertion.begin();
        assertion.begin();
        EXPECT_TRUE(assertion.isHeld());
        EXPECT_EQ(mock.callsOf("org.freedesktop.login1.Manager.Inhibit") - logindBefore, 1);
        EXPECT_EQ(mock.callsOf("org.freedesktop.ScreenSaver.Inhibit") - saverBefore,
                  c.screenSaverInhibits);
        EXPECT_TRUE(becomes([&] { return mock.locksHeld() == 1; }));

        assertion.end();
        EXPECT_FALSE(assertion.isHeld());
        EXPECT_TRUE(becomes([&] { return mock.locksHeld() == 0; })) << "the lock is released";
        EXPECT_EQ(mock.callsOf("org.freedesktop.ScreenSaver.UnInhibit") - unBefore,
                  c.screenSaverInhibits);
        assertion.end(); // nothing held: nothing happens
        EXPECT_EQ(mock.callsOf("org.freedesktop.ScreenSaver.UnInhibit") - unBefore,
                  c.screenSaverInhibits);
    }
    // What logind was asked for, and the cookie handed back to the screen saver.
    const auto calls = mock.calls();
    // The first match is the system round's request. value() gives an invalid variant for an index
    // past the end, so a request with too few arguments fails the comparison instead of reading
    // out of range.
    const auto logind = std::find_if(calls.begin(), calls.end(), [](const auto& c) {
        return c.member == "org.freedesktop.login1.Manager.Inhibit";
    });
    ASSERT_NE(logind, calls.end());
    EXPECT_EQ(logind->arguments.value(0).toString(), "idle");
    EXPECT_EQ(logind->arguments.value(2).toString(), "Kestrel Room is recording");
    EXPECT_EQ(logind->arguments.value(3).toString(), "block");
    // Holds because the display round runs last and its UnInhibit ends the log; a kind without a
    // screen saver after it would break this.
    EXPECT_EQ(calls.back().member, "org.freedesktop.ScreenSaver.UnInhibit");
    EXPECT_EQ(calls.back().arguments.value(0).toUInt(), mock.lastCookie());
}

TEST(SleepAssertion, ReleasingAHeldAssertionReleasesItsLock) {
    PrivateBus bus;
    ASSERT_TRUE(bus.isUp()) << "dbus-daemon did not start";
    MockInhibitors& mock = bus.serve();
    {
        SleepAssertion assertion(SleepAssertion::Kind::display, "Kestrel Room is recording",
                                 bus.client(), bus.client());
        assertion.begin();
        ASSERT_TRUE(assertion.isHeld());
    }
    EXPECT_TRUE(becomes([&] { return mock.locksHeld() == 0; }));
    EXPECT_EQ(mock.callsOf("org.freedesktop.ScreenSaver.UnInhibit"), 1);
}

TEST(SleepAssertion, WithoutTheServicesItIsSilentlyNotHeldAndTriesAgain) {
    PrivateBus bus;
    ASSERT_TRUE(bus.isUp()) << "dbus-daemon did not start";
    // Declared after the bus, so that its destructor still finds the connection and the mock when
    // it releases the lock taken below.
    SleepAssertion assertion(SleepAssertion::Kind::display, "Kestrel Room is recording",
                             bus.client(), bus.client());
    assertion.begin(); // nobody answers on this bus yet
    EXPECT_FALSE(assertion.isHeld());
    assertion.end();

    // The services appear on the bus after the assertion was made and has failed once, so the
    // second begin() passes only if it asks again.
    MockInhibitors& mock = bus.serve();
    assertion.begin();
    EXPECT_TRUE(assertion.isHeld());
    EXPECT_TRUE(becomes([&] { return mock.locksHeld() == 1; }));

    // No bus at all.
    SleepAssertion unbound(SleepAssertion::Kind::system, "Kestrel Room is recording",
                           QDBusConnection(QStringLiteral("kr-no-such-bus")),
                           QDBusConnection(QStringLiteral("kr-no-such-bus")));
    unbound.begin();
    EXPECT_FALSE(unbound.isHeld());
}

TEST(SleepAssertion, OnlyLogindsLockKeepsTheComputerAwake) {
    PrivateBus bus;
    ASSERT_TRUE(bus.isUp()) << "dbus-daemon did not start";
    MockInhibitors& mock = bus.serve();
    SleepAssertion granted(SleepAssertion::Kind::system, "Kestrel Room is recording", bus.client(),
                           bus.client());
    EXPECT_FALSE(granted.keepsComputerAwake());
    granted.begin();
    EXPECT_TRUE(granted.keepsComputerAwake());
    granted.end();
    EXPECT_FALSE(granted.keepsComputerAwake()) << "held exactly until the end";

    mock.refuseLogind = true;
    // With logind refusing, the system kind gets nothing at all, while the display kind still
    // holds the screen saver's cookie and so counts as held without keeping the computer awake.
    for (const auto kind : {SleepAssertion::Kind::system, SleepAssertion::Kind::display}) {
        SCOPED_TRACE(SleepAssertion::assertionTypeName(kind).toStdString());
        SleepAssertion refused(kind, "Kestrel Room is recording", bus.client(), bus.client());
        refused.begin();
        // The screen saver may keep the display on; the computer may still sleep.
        EXPECT_EQ(refused.isHeld(), kind == SleepAssertion::Kind::display);
        EXPECT_FALSE(refused.keepsComputerAwake());
        refused.end();
    }
    EXPECT_EQ(mock.locksHeld(), 0);
}
