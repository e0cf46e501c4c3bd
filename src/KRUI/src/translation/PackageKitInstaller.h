#pragma once

#include "translation/PackageInstaller.h"

#include <QDBusConnection>
#include <QSet>
#include <chrono>
#include <memory>

namespace kr::ui {

// Asks the desktop's software installer to install a package through the
// PackageKit session interface (org.freedesktop.PackageKit.Modify2 on the
// session bus), which shows its own confirmation, asks for the password and
// reports when it is done. Only a package name from the fixed table of
// translation packages is ever sent.
//
// The call may take as long as the user and the download take; when no answer
// comes within the timeout, the installation is taken to go on in the
// installer. A second request for a package whose installation this process
// already awaits is answered at once as already in progress.
class PackageKitInstaller final : public PackageInstaller {
public:
    static inline const QString service = QStringLiteral("org.freedesktop.PackageKit");
    static inline const QString path = QStringLiteral("/org/freedesktop/PackageKit");
    static inline const QString interface = QStringLiteral("org.freedesktop.PackageKit.Modify2");

    explicit PackageKitInstaller(QDBusConnection bus = QDBusConnection::sessionBus(),
                                 std::chrono::milliseconds timeout = std::chrono::minutes(10));

    QCoro::Task<InstallOutcome> install(QString package) override;

private:
    struct State;
    QDBusConnection bus_;
    std::chrono::milliseconds timeout_;
    std::shared_ptr<State> state_;
};

} // namespace kr::ui
