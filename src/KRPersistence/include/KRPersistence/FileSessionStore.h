#pragma once

#include "KRPersistence/SessionStoring.h"

#include <QString>
#include <QtGlobal>
#include <map>
#include <optional>
#include <vector>

namespace kr {

// Why an entry of the sessions folder was not read as a session.
enum class SessionFileProblem {
    notARegularFile, // a folder, pipe, device or socket (links are followed)
    tooLarge,        // larger than FileSessionStore::maxFileBytes
    unreadable,      // could not be opened or read
    nestedTooDeep,   // JSON nested deeper than json_nesting::maxDepth
    undecodable,     // not the JSON form of a session
};

struct SkippedSessionFile {
    QString fileName;
    SessionFileProblem problem;
    friend bool operator==(const SkippedSessionFile&, const SkippedSessionFile&) = default;
};

// One pretty-printed JSON file per session, "<UPPER-CASE-UUID>.json", directly
// in `directory`. Every call reads or writes the files at that moment; the
// store only remembers which file each session was loaded from, so that a
// session whose file carries another name (copied, renamed) is rewritten and
// deleted in that file instead of gaining a second one.
class FileSessionStore final : public SessionStoring {
public:
    // Far above any real session; a file larger than this is not a session
    // file the program wrote, and reading it would only exhaust memory.
    static constexpr qint64 maxFileBytes = qint64(256) * 1024 * 1024;

    // Absent folders mean the defaults: defaultDirectory() for the session
    // files and recordings::defaultFolder() for the
    // recordings that deleting a session removes.
    explicit FileSessionStore(std::optional<QString> directory = std::nullopt,
                              std::optional<QString> recordingsDirectory = std::nullopt);

    // AppFolders::dataHome() + "KestrelRoom/Sessions" (temporary folder when the
    // data folder cannot be had). The sessions folder is created by the first save.
    static QString defaultDirectory();

    const QString& directory() const { return directory_; }
    const QString& recordingsDirectory() const { return recordingsDirectory_; }

    // Reads only regular files (links followed) of at most maxFileBytes, so a
    // pipe or device named "*.json" can neither block nor flood the reading.
    std::vector<Session> load() override;
    // Writes through a temporary file in the same folder that is renamed over
    // the old one, so an interrupted write never costs the previous version.
    void save(const Session& session) override;
    // Removes the session file and then the recording it names.
    void deleteSession(const QUuid& id) override;
    void deleteSessions(const QSet<QUuid>& ids) override;
    // Each matching record is rewritten in the file it was read from.
    void setDeletedAt(std::optional<Date> date, const QSet<QUuid>& ids) override;

    // The file of a session: the one it was last loaded from or saved to, else
    // "<UPPER-CASE-UUID>.json" in the folder.
    QString filePath(const QUuid& id) const;
    // What the most recent load() left out, in listing order.
    const std::vector<SkippedSessionFile>& skippedFiles() const { return skipped_; }

private:
    struct Entry {
        Session session;
        QString path;
    };
    std::vector<Entry> loadEntries();
    QString canonicalPath(const QUuid& id) const;
    bool write(const QString& path, const Session& session);
    // False when the file exists but could not be removed. `looked` says
    // whether the folder was already searched for sessions not seen before.
    bool removeSession(const QUuid& id, bool& looked);

    QString directory_;
    QString recordingsDirectory_;
    std::map<QUuid, QString> files_;
    std::vector<SkippedSessionFile> skipped_;
};

} // namespace kr
