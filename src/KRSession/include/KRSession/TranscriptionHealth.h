#pragma once

namespace kr::session {

// How a recording's transcription is doing, as a state rather than as the
// message the interface shows for it.
enum class TranscriptionHealth {
    // The speech model is loaded and no run of passes has failed.
    healthy,
    // The speech model could not be loaded: the audio is recorded, not
    // transcribed.
    unavailable,
    // Passes keep failing (the transcriber counts them); text resumes with the
    // first pass that succeeds.
    failing,
};

} // namespace kr::session
