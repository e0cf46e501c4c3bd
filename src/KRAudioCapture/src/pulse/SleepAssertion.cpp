/*
 * Keeps the computer from going idle by holding up to two D-Bus inhibitions: an idle lock from
 * logind on the system bus and, for the display kind, one from the session's screen saver service.
 * The first lives as long as a file descriptor, the second until its cookie is handed back.
 * begin() takes what it can get and end() releases exactly that; the destructor calls end().
 */
#include "KRAudioCapture/SleepAssertion.h"

#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <fcntl.h>
#include <unistd.h>

namespace kr {

namespace {
// Both services answer at once when present; a bus that does not answer must
// not hold up the start of a recording for long.
constexpr int kCallTimeoutMs = 2000;
const char* const kWho = "Kestrel Room";
} // namespace

QString SleepAssertion::assertionTypeName(Kind kind) {
    return kind == Kind::display ? QStringLiteral("PreventUserIdleDisplaySleep")
                                 : QStringLiteral("PreventUserIdleSystemSleep");
}

SleepAssertion::SleepAssertion(Kind kind, QString reason)
    : SleepAssertion(kind, std::move(reason), QDBusConnection::systemBus(),
                     QDBusConnection::sessionBus()) {}

SleepAssertion::SleepAssertion(Kind kind, QString reason, QDBusConnection systemBus,
                               QDBusConnection sessionBus)
    : kind_(kind), reason_(std::move(reason)), systemBus_(std::move(systemBus)),
      sessionBus_(std::move(sessionBus)) {}

SleepAssertion::~SleepAssertion() {
    end();
}

// Does nothing while held, so repeated calls do not stack. When neither service grants anything,
// `held_` stays false and a later call tries again.
void SleepAssertion::begin() {
    if (held_)
        return;
    if (systemBus_.isConnected()) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
            QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("Inhibit"));
        call << QStringLiteral("idle") << QString::fromLatin1(kWho) << reason_
             << QStringLiteral("block");
        const QDBusMessage reply = systemBus_.call(call, QDBus::Block, kCallTimeoutMs);
        // A timeout or a refusal arrives as an error message instead of a reply, and leaves this
        // lock untaken without stopping the rest.
        if (reply.type() == QDBusMessage::ReplyMessage && reply.arguments().size() == 1) {
            const auto fd = qvariant_cast<QDBusUnixFileDescriptor>(reply.arguments().first());
            // The lock lasts as long as a descriptor of it stays open; keep our own.
            if (fd.isValid())
                inhibitorFd_ = ::fcntl(fd.fileDescriptor(), F_DUPFD_CLOEXEC, 0);
        }
    }
    // Asked for in addition to the idle lock, not in its place.
    if (kind_ == Kind::display && sessionBus_.isConnected()) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.ScreenSaver"),
            QStringLiteral("/org/freedesktop/ScreenSaver"),
            QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("Inhibit"));
        call << QString::fromLatin1(kWho) << reason_;
        const QDBusMessage reply = sessionBus_.call(call, QDBus::Block, kCallTimeoutMs);
        if (reply.type() == QDBusMessage::ReplyMessage && reply.arguments().size() == 1) {
            bool ok = false;
            // The cookie is kept as an optional, so no number has to stand for "none".
            const uint cookie = reply.arguments().first().toUInt(&ok);
            if (ok)
                screenSaverCookie_ = cookie;
        }
    }
    // One of the two is enough to count as held, and end() then checks each separately.
    held_ = inhibitorFd_ >= 0 || screenSaverCookie_.has_value();
}

void SleepAssertion::end() {
    if (!held_)
        return;
    if (inhibitorFd_ >= 0) {
        ::close(inhibitorFd_);
        // Reset so that a later end() cannot close a descriptor number that has since been reused.
        inhibitorFd_ = -1;
    }
    if (screenSaverCookie_) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.ScreenSaver"),
            QStringLiteral("/org/freedesktop/ScreenSaver"),
            QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("UnInhibit"));
        call << *screenSaverCookie_;
        // Sent on the same connection that took the cookie. The result is ignored, but the call
        // can block for up to the 2 s timeout, also when it comes from the destructor.
        sessionBus_.call(call, QDBus::Block, kCallTimeoutMs);
        screenSaverCookie_.reset();
    }
    held_ = false;
}

} // namespace kr
