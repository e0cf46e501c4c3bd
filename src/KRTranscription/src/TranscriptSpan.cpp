#include "KRTranscription/TranscriptSpan.h"

#include "KRCore/Futures.h"
#include "KRCore/TextServices.h"
#include "KRTranscription/Transcriber.h"

namespace kr::transcription {

bool operator==(const TranscriptSpan& a, const TranscriptSpan& b) {
    return a.startTime == b.startTime && a.endTime == b.endTime && a.confidence == b.confidence &&
           kr::text::canonicallyEqual(a.text, b.text);
}

namespace {
const char* kindName(TranscriptionError::Kind kind) {
    switch (kind) {
    case TranscriptionError::Kind::modelLoadFailed:
        return "model load failed";
    case TranscriptionError::Kind::transcriptionFailed:
        return "transcription failed";
    case TranscriptionError::Kind::modelNotLoaded:
        return "model not loaded";
    }
    return "transcription error";
}
} // namespace

TranscriptionError::TranscriptionError(Kind kind, QString description)
    : kind_(kind), description_(std::move(description)) {
    what_ = kindName(kind_);
    if (!description_.isEmpty())
        what_ += ": " + description_.toStdString();
}

Transcriber::~Transcriber() = default;

QFuture<std::optional<QString>> Transcriber::detectedLanguage() {
    return readyFuture<std::optional<QString>>(std::nullopt);
}

} // namespace kr::transcription
