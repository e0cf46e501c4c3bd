#pragma once

#include <QString>

namespace kr::ui {

// The input of transcript formatting: the text, and whether the recording has
// paragraph start times (so the text already holds its own paragraphs).
struct TranscriptSource {
    QString text;
    bool wasGrouped = false;

    friend bool operator==(const TranscriptSource&, const TranscriptSource&) = default;
};

} // namespace kr::ui
