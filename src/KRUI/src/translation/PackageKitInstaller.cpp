/*
 * Sends one install request over D-Bus and turns the reply, or the kind of error, into an outcome.
 * The coroutine marks the package as in flight before the call and unmarks it once the wait ends,
 * and a second request in between returns early. After the wait it uses only its own locals.
 */
#include "translation/PackageKitInstaller.h"

#include <QCoroSignal>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace kr::ui {

// Shared between the installer and its waiting coroutines, so a request that outlasts the
// installer can still remove its entry.
struct PackageKitInstaller::State {
    QSet<QString> inFlight;
};

PackageKitInstaller::PackageKitInstaller(QDBusConnection bus, std::chrono::milliseconds timeout)
    : bus_(std::move(bus)), timeout_(timeout), state_(std::make_shared<State>()) {}

QCoro::Task<InstallOutcome> PackageKitInstaller::install(QString package) {
    using Kind = InstallOutcome::Kind;
    if (!bus_.isConnected())
        co_return InstallOutcome{Kind::noInstaller, package};
    const std::shared_ptr<State> state = state_;
    if (state->inFlight.contains(package))
        co_return InstallOutcome{Kind::alreadyInProgress, {}};

    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface,
                                                       QStringLiteral("InstallPackageNames"));
    // Package names, interaction (the installer's defaults), the application's
    // desktop identifier, platform data.
    call << QStringList{package} << QString() << QStringLiteral("kestrel-room") << QVariantMap();
    state->inFlight.insert(package);
    // D-Bus takes the timeout as an int of milliseconds: ten minutes passes as 600000, and
    // anything beyond INT_MAX is cut down to it.
    const QDBusPendingCall pending =
        bus_.asyncCall(call, static_cast<int>(std::min<long long>(timeout_.count(), INT_MAX)));
    QDBusPendingCallWatcher watcher(pending);
    if (!watcher.isFinished())
        co_await qCoro(&watcher, &QDBusPendingCallWatcher::finished);
    // Done before the reply is examined, so every outcome below frees the package for another
    // request.
    state->inFlight.remove(package);

    const QDBusMessage reply = watcher.reply();
    if (reply.type() != QDBusMessage::ErrorMessage)
        co_return InstallOutcome{Kind::installed, {}};
    const QDBusError error = watcher.error();
    switch (error.type()) {
    case QDBusError::NoReply:
    case QDBusError::Timeout:
    case QDBusError::TimedOut:
        co_return InstallOutcome{Kind::started, {}};
    // These errors mean that the request found nobody to carry it out, which is told apart from an
    // installation that failed.
    case QDBusError::ServiceUnknown:
    case QDBusError::UnknownObject:
    case QDBusError::UnknownInterface:
    case QDBusError::UnknownMethod:
    case QDBusError::NoServer:
    case QDBusError::Disconnected:
    case QDBusError::AccessDenied:
        co_return InstallOutcome{Kind::noInstaller, package};
    default:
        break;
    }
    // Installers spell the interface's error names in more than one way.
    if (error.name().endsWith(QStringLiteral(".Cancelled"), Qt::CaseInsensitive))
        co_return InstallOutcome{Kind::cancelled, {}};
    co_return InstallOutcome{Kind::failed,
                             error.message().isEmpty() ? error.name() : error.message()};
}

} // namespace kr::ui
