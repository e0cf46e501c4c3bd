#pragma once

namespace kr::session {

// How far a recording's transcript trails its audio, as the live page tells
// it. A lag within a refine window is how live transcription always works and
// is not told; past it the transcript is behind until the backlog is back
// where passes become provisional again (caught up). After Stop what is left
// is finishing, with how much remains.
struct TranscriptLag {
    enum class Kind { none, behind, caughtUp, finishing };
    Kind kind = Kind::none;
    // Seconds of audio the transcription has not taken yet (behind and
    // finishing; whole seconds, so a change is one a reader sees).
    double seconds = 0;

    static TranscriptLag none() { return {}; }
    static TranscriptLag behind(double s) { return {Kind::behind, s}; }
    static TranscriptLag caughtUp() { return {Kind::caughtUp, 0}; }
    static TranscriptLag finishing(double s) { return {Kind::finishing, s}; }

    friend bool operator==(const TranscriptLag&, const TranscriptLag&) = default;
};

} // namespace kr::session
