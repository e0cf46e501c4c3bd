#pragma once

#include "KRPersistence/Session.h"

#include <QString>
#include <optional>

namespace kr::ui {

// What the live translation state needs of the object that writes the running
// recording into the library as a pending session (the application's live
// session sink). The state holds the sink; the sink refers back to the state
// without keeping it alive, and reads the pending session's identifier and the
// live models from it.
class LiveTranslationSink {
public:
    virtual ~LiveTranslationSink() = default;

    // A new recording begins: no briefings or transcript translation are held
    // any longer, and the recording is running.
    virtual void beginRecording() = 0;
    virtual bool isRecording() const = 0;
    // The pending session the live state names, as stored; none without one.
    virtual std::optional<Session> storedSession() const = 0;
    // A refined translation of the live transcript, for the pending session:
    // held while recording, written afterwards with the live model's languages
    // and refined flag.
    virtual void transcriptTranslated(const QString& text) = 0;
    // A refined translation of the live briefing, stored under the kind "auto".
    virtual void briefingTranslated(const QString& text) = 0;
};

} // namespace kr::ui
