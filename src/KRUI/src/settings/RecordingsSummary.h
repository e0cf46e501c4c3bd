#pragma once

#include <QString>
#include <cstdint>

namespace kr::ui {

// How many recordings the recordings folder holds and how much space they take:
// the regular files directly in it (no sub-folders, no hidden files) whose
// extension is "wav" in any case. One shallow listing; a folder that is missing
// or cannot be read holds none.
struct RecordingsSummary {
    int64_t count = 0;
    int64_t bytes = 0;

    static RecordingsSummary measure(const QString& folder);

    // "No recordings", or "2 recordings · 1.5 MB" in the interface language.
    QString text() const;

    friend bool operator==(const RecordingsSummary&, const RecordingsSummary&) = default;
};

} // namespace kr::ui
