#pragma once

#include <QString>
#include <optional>

namespace kr {

// The length in seconds of an audio or video file: its frame count over its
// sample rate. A WAV file is measured by its header (WAVFileInfo::duration);
// any other file by what its container says of its best audio stream, which
// for compressed formats is the container's estimate. Absent when the path is
// not a regular file, does not open as audio, has no sample rate or holds no
// frame. Reads the disk, so callers on the GUI thread run it elsewhere.
std::optional<double> audioFileDuration(const QString& path);

} // namespace kr
