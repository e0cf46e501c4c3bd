/*
 * Lets tests look inside a StreamingTranscriber and drive it step by step. The access struct runs
 * each read, write or window operation on the transcriber's own executor and waits for the result,
 * so a test sees the state between passes. The feeding helper sends audio in chunks and waits for
 * each append before the next, which makes the frame at which a pass runs repeatable.
 */
#pragma once

#include "KRCore/Futures.h"
#include "KRTranscription/StreamingTranscriber.h"
#include "ScriptedTranscriber.h"

#include <functional>
#include <memory>
#include <vector>

namespace kr::transcription {

// Reads and sets the actor's inner state from its own executor, for tests.
struct StreamingTranscriberTestAccess {
    using T = StreamingTranscriber;
    using Frames = T::Frames;
    // Held by reference: the transcriber must outlive this object.
    T& t;

    template <typename F>
    auto onActor(F f) {
        // The auto return types strip references, so a getter hands back a copy taken on the
        // executor, and later passes do not change what a test already holds.
        return kr::waitForResult(t.executor_.run(std::move(f)));
    }

    Frames droppedFrames() {
        return onActor([this] { return t.droppedFrames_; });
    }
    Frames received() {
        return onActor([this] { return t.received(); });
    }
    double committedEnd() {
        return onActor([this] { return t.committed_.end; });
    }
    std::vector<TranscriptSpan> committedSpans() {
        return onActor([this] { return t.committed_.spans; });
    }
    void setCommittedEnd(double end) {
        // Moves only the point itself. The committed spans stay as they are and no audio is
        // dropped until dropUnneededAudio() or a pass does it.
        onActor([this, end] { t.committed_.end = end; });
    }
    void setFailures(int n) {
        onActor([this, n] { t.consecutiveFailures_ = n; });
    }
    std::pair<Frames, Frames> marks() {
        // Provisional mark first, refine mark second; tests compare the pair in this order.
        return onActor([this] { return std::pair(t.lastProvisionalFrames_, t.lastRefineFrames_); });
    }
    std::optional<Frames> provisionalFrames() {
        return onActor([this] { return t.provisionalFrames_; });
    }
    Frames refineEveryFrames() {
        return onActor([this] { return t.refineEveryFrames_; });
    }
    Frames refineWindowFrames() {
        return onActor([this] { return t.refineWindowFrames_; });
    }
    double overlapSeconds() {
        return onActor([this] { return t.overlapSeconds_; });
    }
    std::optional<QString> settledLanguage() {
        return onActor([this] { return t.settledLanguage_; });
    }
    std::optional<QString> heldDissent() {
        return onActor([this] { return t.heldDissent_; });
    }
    void setSettledLanguage(std::optional<QString> language) {
        onActor([this, language] { t.settledLanguage_ = language; });
    }
    std::vector<double> densities() {
        return onActor([this] { return t.densities_; });
    }
    void setDensities(std::vector<double> d) {
        onActor([this, d] { t.densities_ = d; });
    }
    std::optional<T::LiveWindow> liveWindow(std::optional<Frames> frames = {},
                                            std::optional<Frames> from = {}) {
        return onActor([this, frames, from] { return t.liveWindow(frames, from); });
    }
    T::Reading read(const T::LiveWindow& w, std::stop_token stop = {}) {
        return onActor([this, w, stop] { return t.read(w, stop); });
    }
    std::pair<T::LiveWindow, T::Reading> readFully(const T::LiveWindow& w,
                                                   std::stop_token stop = {}) {
        return onActor([this, w, stop] { return t.readFully(w, stop); });
    }
    bool isSparse(double d) {
        return onActor([this, d] { return t.isSparse(d); });
    }
    T::LanguageVerdict verdict(std::optional<QString> language, bool reachesEnd) {
        return onActor([this, language, reachesEnd] {
            // Only the end-of-stream flag is filled in; the rest of the window keeps its defaults.
            T::LiveWindow w;
            w.reachesEndOfStream = reachesEnd;
            return t.languageVerdict(language, w);
        });
    }
    auto divide(const std::vector<TranscriptSpan>& spans, const T::LiveWindow& w) {
        return onActor([this, spans, w] { return t.divide(spans, w); });
    }
    void dropUnneededAudio() {
        onActor([this] { t.dropUnneededAudio(); });
    }
};

} // namespace kr::transcription

namespace kr::test {

// Feeds samples in chunks, as capture does, calling back after every append with
// the frames received so far and the updates it returned.
inline void
feed(kr::transcription::StreamingTranscriber& t, const std::vector<float>& samples,
     bool provisional, size_t chunk,
     const std::function<void(std::int64_t, std::vector<kr::transcription::TranscriptUpdate>)>&
         afterAppend,
     std::int64_t alreadyReceived = 0) {
    // Starting from alreadyReceived lets a second feed report positions in the whole stream. The
    // chunk size must be above zero, or the loop would not advance.
    std::int64_t received = alreadyReceived;
    for (size_t at = 0; at < samples.size(); at += chunk) {
        // The last chunk is shorter when the length is no multiple of the chunk size.
        const size_t n = std::min(chunk, samples.size() - at);
        std::vector<float> piece(samples.begin() + static_cast<std::ptrdiff_t>(at),
                                 samples.begin() + static_cast<std::ptrdiff_t>(at + n));
        auto updates = kr::waitForResult(t.append(std::move(piece), provisional));
        received += static_cast<std::int64_t>(n);
        // A null callback is allowed, and the updates are then discarded.
        if (afterAppend)
            afterAppend(received, std::move(updates));
    }
}

// Voiced audio without pauses (RMS well above the voice threshold).
inline std::vector<float> voiced(size_t frames, float level = 0.1f) {
    // Alternating signs give every stretch of even length an RMS equal to the level, so no block
    // inside it falls silent.
    std::vector<float> s(frames);
    for (size_t i = 0; i < frames; ++i)
        s[i] = (i % 2) ? level : -level;
    return s;
}

} // namespace kr::test
