#pragma once

#include "KRPersistence/SessionStoring.h"

#include <QString>
#include <optional>

namespace kr {

// One pretty-printed JSON file per session, "<UPPER-CASE-UUID>.json", directly
// in `directory`. Keeps no state besides its folders: every call reads or
// writes the files at that moment.
class FileSessionStore final : public SessionStoring {
public:
    // Absent folders mean the defaults: defaultDirectory() for the session
    // files and ObjectSessionStore::defaultRecordingsDirectory() for the
    // recordings that deleting a session removes.
    explicit FileSessionStore(std::optional<QString> directory = std::nullopt,
                              std::optional<QString> recordingsDirectory = std::nullopt);

    // Application Support + "KestrelRoom/Sessions" (temporary folder when the
    // data folder cannot be had). The sessions folder is created by the first save.
    static QString defaultDirectory();

    const QString& directory() const { return directory_; }
    const QString& recordingsDirectory() const { return recordingsDirectory_; }

    std::vector<Session> load() override;
    // Writes through a temporary file in the same folder that is renamed over
    // the old one, so an interrupted write never costs the previous version.
    void save(const Session& session) override;
    // Removes the session file and then the recording it names.
    void deleteSession(const QUuid& id) override;

    QString filePath(const QUuid& id) const;

private:
    QString directory_;
    QString recordingsDirectory_;
};

} // namespace kr
