#pragma once

#include <QCoroTask>
#include <QString>

namespace kr::ui {

// How a request to install a package ended, as the installer reports it.
struct InstallOutcome {
    enum class Kind {
        // The package is installed.
        installed,
        // The installation goes on after the request returned.
        started,
        // An installation of the package was already running.
        alreadyInProgress,
        // The user cancelled it.
        cancelled,
        // It failed; detail is the installer's message.
        failed,
        // No installer can be asked on this computer; detail is the package.
        noInstaller,
    };
    Kind kind = Kind::failed;
    QString detail;

    friend bool operator==(const InstallOutcome&, const InstallOutcome&) = default;
};

// Installs a distribution package on the user's request, with the desktop's
// own confirmation and progress.
class PackageInstaller {
public:
    virtual ~PackageInstaller() = default;
    virtual QCoro::Task<InstallOutcome> install(QString package) = 0;
};

} // namespace kr::ui
