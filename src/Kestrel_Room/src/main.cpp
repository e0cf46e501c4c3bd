// The process entry: the single-instance lock first (start-up touches the
// recordings folder; a second start shows the running copy's window instead),
// then the core, then the windows over it. The application reads no command
// line of its own: whatever runs it gets the windows, the first-run consent
// included.
#include "KRCore/ProcessEnd.h"
#include "app/AppCore.h"
#include "app/InstanceLock.h"
#include "app/RunningInstance.h"
#include "app/TerminationSignals.h"
#include "kit/Icons.h"
#include "window/AppWindows.h"

#include <QApplication>
#include <QTextStream>

namespace {

int run(int argc, char** argv) {
    using namespace kr::ui;
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kestrel-room"));

    const QString lockPath = InstanceLock::defaultPath();
    const QString socketPath = RunningInstance::socketPath(lockPath);
    const auto lock = InstanceLock::acquire(lockPath);
    if (!lock) {
        // A second start (the desktop entry again, say) shows the copy that
        // runs, and ends without making anything of its own.
        if (RunningInstance::askToShow(socketPath, 20000))
            return 0;
        QTextStream(stdout) << InstanceLock::alreadyRunningMessage() << Qt::endl;
        return 3;
    }

    int status = 0;
    {
        // Listening before start-up, so that a second start meanwhile waits
        // for the windows rather than finding nobody.
        RunningInstance instance(socketPath);
        AppCore core;
        QApplication::setWindowIcon(Icons::get(QStringLiteral("waveform")));
        AppWindows windows(core);
        QObject::connect(&instance, &RunningInstance::showRequested, &windows,
                         &AppWindows::openMainWindow);
        // Ctrl+C or a termination request (a logout, a shutdown) ends the
        // application at once, having written what Quit writes, and asks
        // nothing: nobody is there to answer.
        TerminationSignals termination;
        QObject::connect(&termination, &TerminationSignals::terminationRequested, &windows,
                         [&windows] { windows.terminate(); });
        windows.show();
        status = app.exec();
    }
    kr::finishPostedWork();
    return status;
}

} // namespace

int main(int argc, char** argv) {
    // Everything of the application, the application object included, is gone
    // when run returns; the process then ends without the sound libraries' exit
    // handlers (see ProcessEnd.h).
    kr::endProcess(run(argc, argv));
}
