#pragma once

#include "KRAudioCapture/AudioFileError.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <optional>

namespace kr {

// How much of an imported file came through when not all of it did: the file
// ended well before the length it states for itself, damaged packets were left
// out, or reading stopped at an error. Everything decoded was imported and the
// import itself ends normally; this only tells the user what is missing.
//
// It travels as the end of the file backend's chunk stream, the one way a
// stream carries anything besides its chunks. CaptureController takes it off
// there and hands it back from awaitConsumption() as a value, never as a
// failure.
class ImportShortfall : public std::exception {
public:
    // A stated length may differ from the decoded one by codec delays and
    // padding; beyond this, audio is missing.
    static constexpr double toleratedSeconds = 1.0;

    double importedSeconds = 0;              // audio handed on (16 kHz samples / 16,000)
    std::optional<double> statedSeconds;     // the file's own length, when it states one
    int64_t skippedPackets = 0;              // damaged packets left out
    double skippedSeconds = 0;               // their length, where the file gives one
    std::optional<AudioFileError> readError; // reading stopped at this error

    // The shortfall of an import that ended at the end of its file (or at a
    // read error), or nothing when the file came through whole.
    static std::optional<ImportShortfall> judge(double importedSeconds,
                                                std::optional<double> statedSeconds,
                                                int64_t skippedPackets, double skippedSeconds,
                                                std::optional<AudioFileError> readError) {
        const bool endedShort =
            statedSeconds && *statedSeconds - importedSeconds > toleratedSeconds;
        if (!endedShort && skippedPackets == 0 && !readError)
            return std::nullopt;
        ImportShortfall s;
        s.importedSeconds = importedSeconds;
        s.statedSeconds = statedSeconds;
        s.skippedPackets = skippedPackets;
        s.skippedSeconds = skippedSeconds;
        s.readError = std::move(readError);
        return s;
    }

    // How long the import should have been: the stated length, or what was
    // imported plus what was skipped, whichever is longer; nothing when neither
    // says more than what was imported (a read error in a file that states no
    // length).
    std::optional<double> expectedSeconds() const {
        const double expected =
            std::max(statedSeconds.value_or(0.0), importedSeconds + skippedSeconds);
        if (expected <= importedSeconds)
            return std::nullopt;
        return expected;
    }

    const char* what() const noexcept override { return "import ended early"; }
};

} // namespace kr
