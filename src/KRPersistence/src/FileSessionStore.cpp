#include "KRPersistence/FileSessionStore.h"

#include "KRCore/AppFolders.h"
#include "KRPersistence/Coding.h"
#include "KRPersistence/ObjectSessionStore.h"
#include "KRPersistence/RecordingFiles.h"

#include <QFile>
#include <algorithm>
#include <filesystem>
#include <unistd.h>

namespace kr {

namespace fs = std::filesystem;

namespace {

std::optional<QByteArray> readFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

} // namespace

FileSessionStore::FileSessionStore(std::optional<QString> directory,
                                   std::optional<QString> recordingsDirectory)
    : directory_(directory ? *directory : defaultDirectory()),
      recordingsDirectory_(recordingsDirectory ? *recordingsDirectory
                                               : ObjectSessionStore::defaultRecordingsDirectory()) {
}

QString FileSessionStore::defaultDirectory() {
    return AppFolders::appSubfolder(QStringLiteral("KestrelRoom/Sessions"));
}

QString FileSessionStore::filePath(const QUuid& id) const {
    return directory_ + u'/' + uuidText(id) + QStringLiteral(".json");
}

std::vector<Session> FileSessionStore::load() {
    std::vector<Session> sessions;
    std::error_code ec;
    fs::directory_iterator it(fs::path(QFile::encodeName(directory_).toStdString()), ec);
    if (ec)
        return sessions;
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec)
            break;
        const fs::path& p = it->path();
        // Exactly "json": capitals are not read, and the hidden temporary files
        // of an interrupted write (".<name>.json.XXXXXX.tmp") never qualify.
        if (p.extension() != ".json")
            continue;
        const auto bytes = readFile(QFile::decodeName(QByteArray::fromStdString(p.string())));
        if (!bytes)
            continue;
        try {
            sessions.push_back(Session::fromJsonBytes(*bytes));
        } catch (const DecodingError&) {
            // A damaged file is skipped and left as it is.
        }
    }
    std::stable_sort(sessions.begin(), sessions.end(), [](const Session& a, const Session& b) {
        return a.date().secondsSinceReference > b.date().secondsSinceReference;
    });
    return sessions;
}

void FileSessionStore::save(const Session& session) {
    std::error_code ec;
    fs::create_directories(fs::path(QFile::encodeName(directory_).toStdString()), ec);
    QByteArray bytes;
    try {
        bytes = session.withFiniteNumbers().toJsonBytes();
    } catch (const EncodingError&) {
        return; // nothing is written; an earlier file stays as it was
    }
    AppFolders::writeFileAtomically(filePath(session.id()), bytes);
}

void FileSessionStore::deleteSession(const QUuid& id) {
    const QString path = filePath(id);
    std::optional<QString> recording;
    if (const auto bytes = readFile(path)) {
        try {
            recording = Session::fromJsonBytes(*bytes).audioFileName;
        } catch (const DecodingError&) {
        }
    }
    // The record goes first; its recording only once the record is gone, so a
    // failed removal never leaves a session pointing at a deleted recording.
    if (::unlink(QFile::encodeName(path).constData()) != 0)
        return;
    if (recording)
        recordings::removeRecording(recordingsDirectory_, *recording);
}

} // namespace kr
