#pragma once

#include <QString>
#include <exception>
#include <optional>
#include <string>
#include <vector>

namespace kr::transcription {

// A timed piece of recognized text. Times are seconds on the producer's timeline:
// the recognizer measures from the first sample it was given, the streaming
// transcriber moves spans onto the recording's timeline.
struct TranscriptSpan {
    QString text;
    double startTime = 0;
    double endTime = 0;
    std::optional<float> confidence;

    TranscriptSpan() = default;
    TranscriptSpan(QString text, double startTime, double endTime,
                   std::optional<float> confidence = std::nullopt)
        : text(std::move(text)), startTime(startTime), endTime(endTime), confidence(confidence) {}

    // Texts compare as Unicode text: canonically equivalent spellings are equal.
    friend bool operator==(const TranscriptSpan& a, const TranscriptSpan& b);
};

// One change handed to the transcript's consumer: drop every held span ending
// later than replaceFromTime (+ 1 ms), append spans; text up to committedThrough
// is final.
struct TranscriptUpdate {
    double replaceFromTime = 0;
    std::vector<TranscriptSpan> spans;
    double committedThrough = 0;

    TranscriptUpdate() = default;
    TranscriptUpdate(double replaceFromTime, std::vector<TranscriptSpan> spans,
                     double committedThrough)
        : replaceFromTime(replaceFromTime), spans(std::move(spans)),
          committedThrough(committedThrough) {}

    friend bool operator==(const TranscriptUpdate& a, const TranscriptUpdate& b) = default;
};

// The error of a speech-to-text engine. The payload describes the underlying
// failure; callers show texts of their own, and only a failed load's payload
// (which names the model's file and why it failed) joins them, after them.
class TranscriptionError : public std::exception {
public:
    enum class Kind { modelLoadFailed, transcriptionFailed, modelNotLoaded };

    static TranscriptionError modelLoadFailed(QString description) {
        return TranscriptionError(Kind::modelLoadFailed, std::move(description));
    }
    static TranscriptionError transcriptionFailed(QString description) {
        return TranscriptionError(Kind::transcriptionFailed, std::move(description));
    }
    static TranscriptionError modelNotLoaded() {
        return TranscriptionError(Kind::modelNotLoaded, {});
    }

    Kind kind() const { return kind_; }
    // Empty for modelNotLoaded.
    const QString& description() const { return description_; }
    const char* what() const noexcept override { return what_.c_str(); }

    friend bool operator==(const TranscriptionError& a, const TranscriptionError& b) {
        return a.kind_ == b.kind_ && a.description_ == b.description_;
    }

private:
    TranscriptionError(Kind kind, QString description);

    Kind kind_;
    QString description_;
    std::string what_;
};

} // namespace kr::transcription
