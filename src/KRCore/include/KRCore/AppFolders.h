#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace kr::AppFolders {

// The per-user data folder ($XDG_DATA_HOME, normally ~/.local/share), created
// when missing. Absent when it can neither be found nor created.
std::optional<QString> dataHome();

// dataHome() + relative, or ~/.local/share + relative when the data
// folder cannot be had (never a shared folder such as the temporary one: what
// is kept there would be readable by others and lost at the next boot). The
// relative folder itself is not created.
QString appSubfolder(const QString& relative);

// Makes `folder` (with any missing parent) a folder only its owner may enter:
// what is created gets mode 0700 (less where the umask takes more), and an
// existing `folder` loses its group and other permissions. Then checks that
// files can be made in it. None when all is well, else why not, in the
// system's words ("Permission denied", "Not a directory", …).
std::optional<QString> makePrivateFolder(const QString& folder);

// Takes group and other permissions off an existing file (the store, its
// journal); nothing is added, so a stricter mode stays.
void keepPrivate(const QString& path);

// The per-user configuration folder ($XDG_CONFIG_HOME, normally ~/.config).
QString configHome();

// Writes bytes to path by way of a temporary file in the same folder that is
// flushed and renamed over the target, so a crash never leaves a half-written
// file in place of the previous one. The temporary name starts with '.' and ends
// in ".tmp". Returns false when any step fails; the old file is then untouched.
bool writeFileAtomically(const QString& path, const QByteArray& bytes);

// The whole of a small file the user or another program may have put in
// place (settings, key files). It is opened without waiting, so a FIFO there
// is refused instead of blocking, only a regular file is read, and never more
// than `maxBytes` of it: /dev/zero under the name ends as tooLarge.
struct SmallFileRead {
    enum class Outcome { read, missing, notRegular, tooLarge, failed };
    Outcome outcome = Outcome::failed;
    QByteArray bytes;
    // The system's words when opening or reading failed.
    QString error;
};
SmallFileRead readSmallFile(const QString& path, qint64 maxBytes);

} // namespace kr::AppFolders
