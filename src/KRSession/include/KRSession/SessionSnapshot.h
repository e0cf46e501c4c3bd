#pragma once

#include <KRCore/Identifiers.h>
#include <QString>
#include <optional>
#include <vector>

namespace kr::session {

// The recording session's report of the running or finished recording to the
// rest of the system: what the library keeps of it.
struct SessionSnapshot {
    // The whole transcript as shown, paragraphs included.
    QString transcript;
    // Start of each paragraph of `transcript`, in seconds, in order.
    std::vector<double> paragraphStarts;
    // The recording file (a file-system path); absent when no file was made.
    std::optional<QString> audioPath;
    // When the recording started, by the wall clock.
    Date startedAt;
    // Recorded length in seconds.
    double duration = 0;
    // The spoken language heard most often.
    std::optional<QString> detectedLanguage;

    friend bool operator==(const SessionSnapshot&, const SessionSnapshot&) = default;
};

} // namespace kr::session
