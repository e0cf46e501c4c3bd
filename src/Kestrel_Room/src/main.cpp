// The process entry: the single-instance lock first (start-up touches the
// recordings folder), then the core, then the chosen way of running it.
#include "KRCore/ProcessEnd.h"
#include "KRUI/Messages.h"
#include "app/AppCore.h"
#include "app/HeadlessRecording.h"
#include "app/InstanceLock.h"
#include "app/TerminationSignals.h"
#include "kit/Icons.h"
#include "window/AppWindows.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTextStream>
#include <QTimer>
#include <cstring>
#include <memory>

namespace {

bool hasArgument(int argc, char** argv, const char* name) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], name) == 0)
            return true;
    }
    return false;
}

void sayLine(const QString& line) {
    QTextStream out(stdout);
    out << line << Qt::endl;
}

int run(int argc, char** argv) {
    using namespace kr::ui;
    const bool headless = hasArgument(argc, argv, "--headless");
    // The windows need the widget application; headless, the core suffices.
    const std::unique_ptr<QCoreApplication> app =
        headless ? std::make_unique<QCoreApplication>(argc, argv)
                 : std::make_unique<QApplication>(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kestrel-room"));

    const auto lock = InstanceLock::acquire();
    if (!lock) {
        sayLine(InstanceLock::alreadyRunningMessage());
        return 3;
    }

    AppCore core;
    if (!headless) {
        QApplication::setWindowIcon(Icons::get(QStringLiteral("waveform")));
        AppWindows windows(core);
        // Ctrl+C or a termination request ends the application as Quit does.
        TerminationSignals termination;
        QObject::connect(&termination, &TerminationSignals::terminationRequested, &windows,
                         [&windows] { windows.quit(); });
        windows.show();
        return app->exec();
    }
    // Without a window, the wiring runs once, as a window's first showing would.
    core.wire();
    TerminationSignals termination;
    HeadlessRecording recording(core, termination, &sayLine);
    int exitCode = 1;
    QTimer::singleShot(0, app.get(), [&] {
        [](HeadlessRecording& r, int& code) -> QCoro::Task<void> {
            code = co_await r.run();
            QCoreApplication::quit();
        }(recording, exitCode);
    });
    app->exec();
    return exitCode;
}

} // namespace

int main(int argc, char** argv) {
    // Everything of the application, the application object included, is gone
    // when run returns; the process then ends without the sound libraries' exit
    // handlers (see ProcessEnd.h).
    kr::endProcess(run(argc, argv));
}
