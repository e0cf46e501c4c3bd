// Sound for the recording session's tests and the interface's tests over it:
// a scripted recognizer that hears voiced blocks, tones and silence at the
// processing rate, and what soxi reads of a written WAV file.
#pragma once

#include "ScriptedTranscriber.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace kr::test {

// Hears speech wherever 20 ms blocks carry sound: one span per stretch of
// voiced blocks, stretches less than `gapSeconds` apart joined, each worded by
// its position and loudness so that neighbouring spans differ. Reports
// `language`.
ScriptedTranscriber::Hearing soundHearing(QString language = QStringLiteral("en"),
                                          double gapSeconds = 0.3);

// Speech-like sound (a tone with an on/off rhythm) and silence, 16 kHz.
std::vector<float> tone(double seconds, float amplitude = 0.2f);
std::vector<float> silence(double seconds);

// Frames and format of a WAV file, read with soxi.
struct SoxInfo {
    int rate = 0;
    int channels = 0;
    int bits = 0;
    int64_t samples = 0;
};
SoxInfo soxi(const QString& path);

} // namespace kr::test
