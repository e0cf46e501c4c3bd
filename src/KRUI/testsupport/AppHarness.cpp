// The application with its windows, made as the kestrel-room executable makes
// it, but with the update check's manifest at an address of the test's choice
// (the executable's address is a build setting). The whole-application tests
// of the update check run it against a loopback server.
//
//   kr-app-harness --manifest-url URL
//
// Exit codes: 0 done, 2 bad arguments, 3 another copy runs.
#include "KRCore/Messages.h"
#include "KRCore/ProcessEnd.h"
#include "app/AppCore.h"
#include "app/InstanceLock.h"
#include "app/TerminationSignals.h"
#include "kit/Icons.h"
#include "window/AppWindows.h"

#include <QApplication>
#include <QTextStream>
#include <QUrl>

using namespace kr::ui;

namespace {

int run(int argc, char** argv) {
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kestrel-room"));

    const QStringList args = QCoreApplication::arguments();
    const qsizetype at = args.indexOf(QStringLiteral("--manifest-url"));
    const QUrl manifest = at > 0 && at + 1 < args.size() ? QUrl(args.at(at + 1)) : QUrl();
    if (!manifest.isValid() || manifest.scheme() != QStringLiteral("https")) {
        QTextStream(stderr) << "usage: kr-app-harness --manifest-url https://HOST:PORT/PATH\n";
        return 2;
    }

    const auto lock = InstanceLock::acquire();
    if (!lock) {
        QTextStream(stdout) << InstanceLock::alreadyRunningMessage() << Qt::endl;
        return 3;
    }

    int status = 0;
    {
        AppCore::Options options;
        // Long enough that the check runs until the test's server lets it end.
        options.updateConfiguration = UpdateCheckClient::Configuration{manifest, 120};
        AppCore core(std::move(options));
        QApplication::setWindowIcon(Icons::get(QStringLiteral("waveform")));
        AppWindows windows(core);
        TerminationSignals termination;
        QObject::connect(&termination, &TerminationSignals::terminationRequested, &windows,
                         [&windows] { windows.quit(); });
        windows.show();
        status = app.exec();
    }
    kr::finishPostedWork();
    return status;
}

} // namespace

int main(int argc, char** argv) {
    // As the application: it ends without the sound libraries' exit handlers.
    kr::endProcess(run(argc, argv));
}
