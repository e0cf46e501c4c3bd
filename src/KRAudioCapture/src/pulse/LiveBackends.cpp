// The live backends of the sound-server client.
#include "../LiveBackends.h"

#include "KRAudioCapture/MicrophoneCaptureBackend.h"
#include "KRAudioCapture/ProcessTapCaptureBackend.h"
#include "KRAudioCapture/ScreenCaptureBackend.h"
#include "PulseConnection.h"

namespace kr::live {

std::unique_ptr<CaptureBackend> makeSystemAudioBackend() {
    return std::make_unique<ScreenCaptureBackend>();
}

std::unique_ptr<CaptureBackend> makeProcessTapBackend() {
    return std::make_unique<ProcessTapCaptureBackend>();
}

std::unique_ptr<CaptureBackend> makeMicrophoneBackend(bool voiceIsolation) {
    return std::make_unique<MicrophoneCaptureBackend>(voiceIsolation);
}

// Opens a short-lived connection just to ask for the version, so the call blocks until the server
// answers or refuses. The lock is declared after the connection and is therefore released first,
// before the connection's destructor stops the loop.
bool processTapSupported() {
    // Recording one playback stream through a monitor needs protocol 13 or later.
    constexpr uint32_t kMonitorStreamProtocol = 13;
    try {
        auto connection = pulse::PulseConnection::connect("probe");
        pulse::PulseConnection::Lock lock(*connection);
        return pa_context_get_server_protocol_version(connection->context()) >=
               kMonitorStreamProtocol;
    } catch (const pulse::PulseError&) {
        // An unreachable server counts as unsupported, so a PulseError becomes false instead of
        // reaching the caller.
        return false;
    }
}

} // namespace kr::live
