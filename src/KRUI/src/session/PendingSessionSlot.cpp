/*
 * Clears the slot for a new recording and tells the sink, if it still exists.
 */
#include "session/PendingSessionSlot.h"

#include "session/LiveSessionSink.h"

namespace kr::ui {

void PendingSessionSlot::startNewRecording() {
    pendingSessionID_.reset();
    if (const auto sink = sink_.lock())
        sink->recordingStarted();
    sourceWasGrouped_ = false;
    didPrimeLanguages_ = false;
}

} // namespace kr::ui
