#pragma once

#include <QString>
#include <optional>

namespace kr::AppFolders {

// The per-user data folder ($XDG_DATA_HOME, normally ~/.local/share), created
// when missing. Absent when it can neither be found nor created.
std::optional<QString> applicationSupport();

// applicationSupport() + relative, or the temporary directory + relative when the
// data folder cannot be had. The relative folder itself is not created.
QString appSubfolder(const QString& relative);

// The per-user configuration folder ($XDG_CONFIG_HOME, normally ~/.config).
QString configHome();

// Writes bytes to path by way of a temporary file in the same folder that is
// flushed and renamed over the target, so a crash never leaves a half-written
// file in place of the previous one. The temporary name starts with '.' and ends
// in ".tmp". Returns false when any step fails; the old file is then untouched.
bool writeFileAtomically(const QString& path, const QByteArray& bytes);

} // namespace kr::AppFolders
