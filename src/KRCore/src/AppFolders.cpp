#include "KRCore/AppFolders.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace kr::AppFolders {

std::optional<QString> applicationSupport() {
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        return std::nullopt;
    if (!QDir().mkpath(base))
        return std::nullopt;
    return QDir::cleanPath(base);
}

QString appSubfolder(const QString& relative) {
    const QString base = applicationSupport().value_or(QDir::tempPath());
    return QDir::cleanPath(base + u'/' + relative);
}

QString configHome() {
    return QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
}

namespace {
bool writeAll(int fd, const char* data, qsizetype size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}
} // namespace

bool writeFileAtomically(const QString& path, const QByteArray& bytes) {
    const QFileInfo info(path);
    const QByteArray tmpl = QFile::encodeName(info.absolutePath() + QStringLiteral("/.") +
                                              info.fileName() + QStringLiteral(".XXXXXX.tmp"));
    QByteArray name = tmpl;
    const int fd = ::mkstemps(name.data(), 4);
    if (fd < 0)
        return false;
    bool ok = writeAll(fd, bytes.constData(), bytes.size()) && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (ok)
        ok =
            ::rename(name.constData(), QFile::encodeName(info.absoluteFilePath()).constData()) == 0;
    if (!ok)
        ::unlink(name.constData());
    return ok;
}

} // namespace kr::AppFolders
