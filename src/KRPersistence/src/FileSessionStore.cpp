#include "KRPersistence/FileSessionStore.h"

#include "KRCore/AppFolders.h"
#include "KRCore/JsonNesting.h"
#include "KRPersistence/Coding.h"
#include "KRPersistence/RecordingFiles.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <fcntl.h>
#include <filesystem>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <variant>

namespace kr {

namespace fs = std::filesystem;

namespace {

// Reads a session file whole. The file is opened without waiting (a pipe with
// no writer would otherwise block the open) and judged by what was opened, so
// nothing can be swapped in between the check and the read.
std::variant<QByteArray, SessionFileProblem> readSessionFile(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return SessionFileProblem::unreadable;
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return SessionFileProblem::unreadable;
    if (!S_ISREG(st.st_mode))
        return SessionFileProblem::notARegularFile;
    if (st.st_size > FileSessionStore::maxFileBytes)
        return SessionFileProblem::tooLarge;
    QByteArray bytes;
    bytes.resize(static_cast<qsizetype>(st.st_size));
    qsizetype filled = 0;
    // A file that grows while it is read is still held to the cap.
    for (;;) {
        if (filled == bytes.size()) {
            if (bytes.size() > FileSessionStore::maxFileBytes)
                return SessionFileProblem::tooLarge;
            bytes.resize(bytes.size() + 64 * 1024);
        }
        const ssize_t n =
            ::read(fd, bytes.data() + filled, static_cast<size_t>(bytes.size() - filled));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return SessionFileProblem::unreadable;
        }
        if (n == 0)
            break;
        filled += n;
    }
    bytes.truncate(filled);
    return bytes;
}

std::optional<Session> decodeSessionFile(const QString& path) {
    const auto read = readSessionFile(path);
    if (const auto* bytes = std::get_if<QByteArray>(&read)) {
        try {
            return Session::fromJsonBytes(*bytes);
        } catch (const DecodingError&) {
        }
    }
    return std::nullopt;
}

} // namespace

FileSessionStore::FileSessionStore(std::optional<QString> directory,
                                   std::optional<QString> recordingsDirectory)
    : directory_(directory ? *directory : defaultDirectory()),
      recordingsDirectory_(recordingsDirectory ? *recordingsDirectory
                                               : recordings::defaultFolder()) {}

QString FileSessionStore::defaultDirectory() {
    return AppFolders::appSubfolder(QStringLiteral("KestrelRoom/Sessions"));
}

QString FileSessionStore::canonicalPath(const QUuid& id) const {
    return directory_ + u'/' + uuidText(id) + QStringLiteral(".json");
}

QString FileSessionStore::filePath(const QUuid& id) const {
    const auto it = files_.find(id);
    return it != files_.end() ? it->second : canonicalPath(id);
}

std::vector<FileSessionStore::Entry> FileSessionStore::loadEntries() {
    std::vector<Entry> entries;
    skipped_.clear();
    std::error_code ec;
    fs::directory_iterator it(fs::path(QFile::encodeName(directory_).toStdString()), ec);
    if (!ec) {
        for (const fs::directory_iterator end; it != end; it.increment(ec)) {
            if (ec)
                break;
            const fs::path& p = it->path();
            // Exactly "json": capitals are not read, and the hidden temporary
            // files of an interrupted write (".<name>.json.XXXXXX.tmp") never qualify.
            if (p.extension() != ".json")
                continue;
            const QString path = QFile::decodeName(QByteArray::fromStdString(p.string()));
            const QString name =
                QFile::decodeName(QByteArray::fromStdString(p.filename().string()));
            const auto read = readSessionFile(path);
            if (const auto* problem = std::get_if<SessionFileProblem>(&read)) {
                skipped_.push_back({name, *problem});
                continue;
            }
            const QByteArray& bytes = std::get<QByteArray>(read);
            if (json_nesting::nestsDeeperThan(
                    std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())))) {
                skipped_.push_back({name, SessionFileProblem::nestedTooDeep});
                continue;
            }
            try {
                entries.push_back({Session::fromJsonBytes(bytes), path});
            } catch (const DecodingError&) {
                // A damaged file is skipped and left as it is.
                skipped_.push_back({name, SessionFileProblem::undecodable});
            }
        }
    }
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return a.session.date.secondsSinceReference > b.session.date.secondsSinceReference;
    });
    // Where two files carry one session, the one named after it is the
    // session's file; otherwise the first in load order.
    files_.clear();
    for (const Entry& e : entries) {
        const QUuid& id = e.session.id;
        if (e.path == canonicalPath(id))
            files_[id] = e.path;
        else
            files_.try_emplace(id, e.path);
    }
    return entries;
}

std::vector<Session> FileSessionStore::load() {
    std::vector<Session> sessions;
    std::vector<Entry> entries = loadEntries();
    sessions.reserve(entries.size());
    for (Entry& e : entries)
        sessions.push_back(std::move(e.session));
    return sessions;
}

bool FileSessionStore::write(const QString& path, const Session& session) {
    // The folder is the user's alone; the files are too (made 0600).
    AppFolders::makePrivateFolder(directory_);
    QByteArray bytes;
    try {
        bytes = session.withFiniteNumbers().toJsonBytes();
    } catch (const EncodingError&) {
        return false; // nothing is written; an earlier file stays as it was
    }
    return AppFolders::writeFileAtomically(path, bytes);
}

void FileSessionStore::save(const Session& session) {
    const QString path = filePath(session.id);
    const bool written = write(path, session);
    if (written)
        files_[session.id] = path;
    setLastWriteError(written ? std::nullopt : std::optional(StoreWriteError::notWritten));
}

void FileSessionStore::deleteSession(const QUuid& id) {
    bool looked = false;
    setLastWriteError(removeSession(id, looked) ? std::nullopt
                                                : std::optional(StoreWriteError::notWritten));
}

void FileSessionStore::deleteSessions(const QSet<QUuid>& ids) {
    bool looked = false;
    bool removed = true;
    for (const QUuid& id : ids)
        removed = removeSession(id, looked) && removed;
    setLastWriteError(removed ? std::nullopt : std::optional(StoreWriteError::notWritten));
}

bool FileSessionStore::removeSession(const QUuid& id, bool& looked) {
    // A session not seen yet is looked for among the files (once per call)
    // before its canonical name is taken for granted.
    if (!looked && !files_.contains(id) && !QFile::exists(canonicalPath(id))) {
        loadEntries();
        looked = true;
    }
    const QString path = filePath(id);
    std::optional<QString> recording;
    if (const auto session = decodeSessionFile(path)) {
        // The file no longer holds this session (replaced behind the store's
        // back): it is another session's, and stays.
        if (session->id != id) {
            files_.erase(id);
            return true;
        }
        recording = session->audioFileName;
    }
    // The record goes first; its recording only once the record is gone, so a
    // failed removal never leaves a session pointing at a deleted recording.
    if (::unlink(QFile::encodeName(path).constData()) != 0)
        // No such file (or no such folder) means there was nothing to delete.
        return errno == ENOENT || errno == ENOTDIR;
    files_.erase(id);
    if (recording)
        recordings::removeRecording(recordingsDirectory_, *recording);
    return true;
}

void FileSessionStore::setDeletedAt(std::optional<Date> date, const QSet<QUuid>& ids) {
    std::optional<StoreWriteError> outcome;
    if (!ids.isEmpty()) {
        for (Entry& e : loadEntries()) {
            if (!ids.contains(e.session.id))
                continue;
            e.session.deletedAt = date;
            if (!write(e.path, e.session))
                outcome = StoreWriteError::notWritten;
        }
    }
    setLastWriteError(outcome);
}

} // namespace kr
