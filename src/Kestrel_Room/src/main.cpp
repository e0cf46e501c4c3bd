// The process entry: the single-instance lock first (start-up touches the
// recordings folder), then the core, then the chosen way of running it.
#include "KRUI/Messages.h"
#include "app/AppCore.h"
#include "app/HeadlessRecording.h"
#include "app/InstanceLock.h"
#include "app/TerminationSignals.h"

#include <QCoreApplication>
#include <QTextStream>
#include <QTimer>
#include <cstring>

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

} // namespace

int main(int argc, char** argv) {
    using namespace kr::ui;
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kestrel-room"));

    const bool headless = hasArgument(argc, argv, "--headless");
    if (!headless) {
        sayLine(message(QStringLiteral(
            "This build has no window yet. Run “kestrel-room --headless” to record from the "
            "chosen source until Ctrl+C.")));
        return 2;
    }

    const auto lock = InstanceLock::acquire();
    if (!lock) {
        sayLine(InstanceLock::alreadyRunningMessage());
        return 3;
    }

    AppCore core;
    // Without a window, the wiring runs once, as a window's first showing would.
    core.wire();
    TerminationSignals termination;
    HeadlessRecording recording(core, termination, &sayLine);
    int exitCode = 1;
    QTimer::singleShot(0, &app, [&] {
        [](HeadlessRecording& r, int& code) -> QCoro::Task<void> {
            code = co_await r.run();
            QCoreApplication::quit();
        }(recording, exitCode);
    });
    app.exec();
    return exitCode;
}
