#include "HeadlessRecording.h"

#include "app/AppCore.h"
#include "app/TerminationSignals.h"
#include "capture/CaptureViewModel.h"
#include "session/SessionFlowModel.h"

#include <QCoroSignal>

namespace kr::ui {

HeadlessRecording::HeadlessRecording(AppCore& core, TerminationSignals& termination, Say say,
                                     QObject* parent)
    : QObject(parent), core_(core), say_(std::move(say)) {
    connect(&termination, &TerminationSignals::terminationRequested, this, [this] {
        ended_ = true;
        emit ending();
    });
    onCapture(&core_.capture(), this, {CaptureViewModel::Field::state}, [this] {
        if (!core_.capture().isActive() && !ended_) {
            ended_ = true;
            emit ending();
        }
    });
}

QCoro::Task<int> HeadlessRecording::run() {
    CaptureViewModel& capture = core_.capture();
    const auto flow = core_.sessionFlow();
    if (const auto waiting = flow->pendingSession()) {
        flow->save();
        say_(QStringLiteral("Kept the unsaved recording “%1” from the last run.")
                 .arg(waiting->title));
    }

    auto start = capture.start();
    co_await std::move(start);
    if (!capture.isActive()) {
        say_(capture.lastError().value_or(QStringLiteral("The recording could not start.")));
        co_return 1;
    }
    say_(QStringLiteral("Recording. Press Ctrl+C to stop."));

    if (!ended_) {
        auto end = qCoro(this, &HeadlessRecording::ending);
        co_await std::move(end);
    }
    if (capture.isActive()) {
        auto stop = capture.stop();
        co_await std::move(stop);
    }
    while (capture.isWrappingUp()) {
        // Any change of the recording's state; the loop looks again.
        auto wrapped = qCoro(&capture, &CaptureViewModel::changed);
        co_await std::move(wrapped);
    }

    if (const auto finished = flow->pendingSession()) {
        flow->save();
        say_(QStringLiteral("Saved “%1”.").arg(finished->title));
    } else {
        say_(QStringLiteral("The recording held nothing and was not kept."));
    }
    co_return 0;
}

} // namespace kr::ui
