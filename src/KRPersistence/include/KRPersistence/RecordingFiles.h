#pragma once

#include <QString>
#include <optional>

namespace kr::recordings {

// The recordings folder: AppFolders::dataHome() + "KestrelRoom/Recordings" (not
// created here). The capture writes recordings there, and the stores and the
// library find and delete them there.
QString defaultFolder();

// The path of a recording inside the recordings folder, for a name read from a
// store. Only a bare file name qualifies: not empty, not "." or "..", no '/'
// and no NUL. Anything else gives no path, so a damaged or hostile name can
// never point a deletion outside the folder. No folder (an empty one) gives no
// path either, never one relative to the working folder.
std::optional<QString> pathInFolder(const QString& folder, const QString& fileName);
// The same for a session's recording name, which may be absent.
std::optional<QString> pathInFolder(const QString& folder, const std::optional<QString>& fileName);

// Removes the named recording when the name qualifies; failures are ignored.
void removeRecording(const std::optional<QString>& folder, const QString& fileName);

} // namespace kr::recordings
