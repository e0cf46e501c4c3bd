#include "app/InstanceLock.h"

#include "KRCore/Messages.h"

#include <QDir>
#include <QStandardPaths>

namespace kr::ui {

QString InstanceLock::defaultPath() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return QDir(folder).filePath(QStringLiteral("kestrel-room.lock"));
}

InstanceLock::InstanceLock(const QString& path) : path_(path), file_(path) {
    // Only a lock whose process is gone is stale; one held for hours by a
    // running copy stays valid.
    file_.setStaleLockTime(0);
}

std::unique_ptr<InstanceLock> InstanceLock::acquire(const QString& path) {
    auto lock = std::make_unique<InstanceLock>(path);
    if (!lock->file_.tryLock(0))
        return nullptr;
    return lock;
}

QString InstanceLock::alreadyRunningMessage() {
    return KestrelRoom::tr("Kestrel Room is already running. Only one copy can record at a time.");
}

} // namespace kr::ui
