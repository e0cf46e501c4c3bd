#pragma once

#include <QString>
#include <optional>

namespace kr::recordings {

// The path of a recording inside the recordings folder, for a name read from a
// store. Only a bare file name qualifies: not empty, not "." or "..", no '/'
// and no NUL. Anything else gives no path, so a damaged or hostile name can
// never point a deletion outside the folder.
std::optional<QString> pathInFolder(const QString& folder, const QString& fileName);

// Removes the named recording when the name qualifies; failures are ignored.
void removeRecording(const std::optional<QString>& folder, const QString& fileName);

} // namespace kr::recordings
