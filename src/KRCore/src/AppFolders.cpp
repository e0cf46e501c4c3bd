/*
 * Finds the user's data and config folders and does the file work around them: private folders and
 * files, whole-file replacement and bounded reads. appSubfolder only composes a path below the
 * data folder; makePrivateFolder is what creates it. No state is kept between calls, and
 * writeFileAtomically needs the target's folder to exist already.
 */
#include "KRCore/AppFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kr::AppFolders {

std::optional<QString> dataHome() {
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        return std::nullopt;
    if (!QDir().mkpath(base))
        return std::nullopt;
    return QDir::cleanPath(base);
}

QString appSubfolder(const QString& relative) {
    const QString base = dataHome().value_or(QDir::homePath() + QStringLiteral("/.local/share"));
    return QDir::cleanPath(base + u'/' + relative);
}

// Returns nullopt on success and the system's error text on failure, the reverse of dataHome,
// where nullopt means failure.
std::optional<QString> makePrivateFolder(const QString& folder) {
    const QString clean = QDir::cleanPath(QDir(folder).absolutePath());
    // The missing folders, innermost last.
    QStringList missing;
    for (QString at = clean; !QFileInfo::exists(at) && !at.isEmpty() && at != u'/';
         at = QFileInfo(at).path())
        missing.prepend(at);
    // Outermost first, since mkdir makes one level at a time. EEXIST is accepted because another
    // process may have made the folder since the check.
    for (const QString& at : missing) {
        if (::mkdir(QFile::encodeName(at).constData(), 0700) != 0 && errno != EEXIST)
            return QString::fromLocal8Bit(std::strerror(errno));
    }
    const QByteArray path = QFile::encodeName(clean);
    struct stat st {};
    if (::stat(path.constData(), &st) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    if (!S_ISDIR(st.st_mode))
        return QString::fromLocal8Bit(std::strerror(ENOTDIR));
    // A folder open to group or others is narrowed, so 0755 becomes 0700; existing parents keep
    // their modes.
    if ((st.st_mode & 077) != 0)
        ::chmod(path.constData(), st.st_mode & 0700);
    if (::access(path.constData(), W_OK | X_OK) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    return std::nullopt;
}

void keepPrivate(const QString& path) {
    const QByteArray p = QFile::encodeName(path);
    struct stat st {};
    // 0644 becomes 0600: the mask 07700 drops only the bits of group and others.
    if (::stat(p.constData(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 077) != 0)
        ::chmod(p.constData(), st.st_mode & 07700);
}

QString configHome() {
    return QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
}

namespace {
// write may take fewer bytes than asked, so the loop advances by what was taken; EINTR repeats the
// call.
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
    // The temporary file sits in the target's own folder because rename cannot cross file systems.
    const QByteArray tmpl = QFile::encodeName(info.absolutePath() + QStringLiteral("/.") +
                                              info.fileName() + QStringLiteral(".XXXXXX.tmp"));
    QByteArray name = tmpl;
    // The 4 is the length of ".tmp", which mkstemps keeps while it replaces the X's in name.
    const int fd = ::mkstemps(name.data(), 4);
    if (fd < 0)
        return false;
    // Synced before the rename, so that the target's name is not given to data still unwritten.
    bool ok = writeAll(fd, bytes.constData(), bytes.size()) && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (ok)
        ok =
            ::rename(name.constData(), QFile::encodeName(info.absoluteFilePath()).constData()) == 0;
    if (!ok)
        ::unlink(name.constData());
    return ok;
}

SmallFileRead readSmallFile(const QString& path, qint64 maxBytes) {
    using Outcome = SmallFileRead::Outcome;
    SmallFileRead r;
    // O_NONBLOCK keeps the open from waiting for a writer on a FIFO; fstat then examines the very
    // file that was opened.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        r.outcome = errno == ENOENT ? Outcome::missing : Outcome::failed;
        r.error = QString::fromLocal8Bit(std::strerror(errno));
        return r;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        r.outcome = Outcome::notRegular;
        return r;
    }
    // One byte more than allowed tells a file that grew past the limit.
    QByteArray bytes(static_cast<qsizetype>(std::min<qint64>(st.st_size, maxBytes) + 1),
                     Qt::Uninitialized);
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + done, static_cast<size_t>(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            r.error = QString::fromLocal8Bit(std::strerror(errno));
            ::close(fd);
            return r;
        }
        if (n == 0)
            break;
        done += n;
    }
    ::close(fd);
    // With maxBytes 100, a 250-byte file gets a 101-byte buffer, done reaches 101 and the file is
    // refused.
    if (done > maxBytes) {
        r.outcome = Outcome::tooLarge;
        return r;
    }
    bytes.truncate(done);
    r.outcome = Outcome::read;
    r.bytes = std::move(bytes);
    return r;
}

} // namespace kr::AppFolders
