#pragma once

#include <QLockFile>
#include <QString>
#include <memory>

namespace kr::ui {

// Keeps a second copy of the application from running beside the first: two
// would write into one library and one recordings folder, and the second's
// start-up would take the first's running recording for an orphan. Held for
// the life of the process; a lock left by a process that ended without
// releasing it (a crash, a kill) is taken over.
class InstanceLock {
public:
    // "kestrel-room.lock" in the user's runtime folder (the temporary folder
    // when the session has none).
    static QString defaultPath();
    // The lock, or none when a running process holds it (or the folder cannot
    // hold the lock file).
    static std::unique_ptr<InstanceLock> acquire(const QString& path = defaultPath());
    // What a second copy says before it ends, in the interface language.
    static QString alreadyRunningMessage();

    explicit InstanceLock(const QString& path);
    const QString& path() const { return path_; }

private:
    QString path_;
    QLockFile file_;
};

} // namespace kr::ui
