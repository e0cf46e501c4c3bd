#pragma once

#include "KRTranscription/TranscriptSpan.h"

#include <QString>
#include <span>
#include <vector>

namespace kr::transcription {

// Cuts down the runs a recognizer writes when its decoder falls into a loop.
namespace RepetitionLoop {

// A unit of up to 48 characters holding a letter or number, repeated back to back
// five times or more, is kept twice.
QString collapsed(const QString& text);
// Five or more consecutive spans with the same text become two: the first, and
// one covering the rest of the run.
std::vector<TranscriptSpan> collapsing(std::span<const TranscriptSpan> spans);

} // namespace RepetitionLoop

} // namespace kr::transcription
