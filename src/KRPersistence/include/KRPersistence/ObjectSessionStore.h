#pragma once

#include "KRPersistence/FileSessionStore.h"
#include "KRPersistence/ModelContainer.h"
#include "KRPersistence/SessionStoring.h"

#include <QString>
#include <map>
#include <memory>
#include <optional>
#include <set>

namespace kr {

// The session store over the object store: one Meeting per session, one
// Insight per briefing. Whole sessions are read and saved through model
// contexts; list rows, deletions, deletion dates and writes of what changed
// are statements over the columns, on the container's connection, one
// statement for any number of sessions.
//
// A session the store cannot write (a damaged or read-only store file) is
// written to the JSON sessions folder instead, and lastWriteError() says so:
// a recording's transcript is never lost to a store that opened but cannot
// take it. takeBackKeptSessions() writes such files back into the store at
// the next start; until the store has a session, it is listed, read,
// deleted and marked deleted through its file.
class ObjectSessionStore final : public SessionStoring {
public:
    // Absent sessionsDirectory means FileSessionStore::defaultDirectory().
    ObjectSessionStore(const SessionModelContainer& container,
                       std::optional<QString> recordingsDirectory, QString modelIdentifier,
                       std::optional<QString> sessionsDirectory = std::nullopt);
    ~ObjectSessionStore() override;
    ObjectSessionStore(const ObjectSessionStore&) = delete;
    ObjectSessionStore& operator=(const ObjectSessionStore&) = delete;

    std::vector<Session> load() override;
    void save(const Session& session) override;
    void deleteSession(const QUuid& id) override;
    std::vector<SessionSummary> summaries() override;
    std::optional<Session> session(const QUuid& id) override;
    // Deletes the rows (insights and segments with them) in one transaction,
    // then removes the recordings they named; nothing is removed when the rows
    // could not be deleted.
    void deleteSessions(const QSet<QUuid>& ids) override;
    void setDeletedAt(std::optional<Date> date, const QSet<QUuid>& ids) override;
    // One UPDATE of the changed columns (the transcript spliced onto the
    // stored text when that still has the length the changes expect) and the
    // changed briefings' rows, in one transaction; a whole save() when the row
    // is missing, its transcript is not the expected one, the session is kept
    // as a file or the statement fails.
    void saveChanges(const Session& next, const SessionChanges& changes) override;

    // What takeBackKeptSessions() did with the sessions folder.
    struct KeptSessions {
        // Written into the store and read back as written; their files are gone.
        int merged = 0;
        // Still refused by the store: kept as files and listed from them.
        int waiting = 0;
        friend bool operator==(const KeptSessions&, const KeptSessions&) = default;
    };
    // Writes every session of the sessions folder into the store (whole, over
    // a stored row of the same id: a kept file is never older than its row).
    // A session file is removed only once the store gives the session back
    // as written; its recording always stays.
    KeptSessions takeBackKeptSessions();

    const std::shared_ptr<ModelContainer>& container() const { return container_; }
    const std::optional<QString>& storePath() const { return storePath_; }
    const std::optional<QString>& recordingsDirectory() const { return recordingsDirectory_; }
    const QString& modelIdentifier() const { return modelIdentifier_; }
    // Where sessions go that the store refuses.
    const QString& sessionsDirectory() const { return keptAsFiles_.directory(); }

private:
    // Throws sqlite::Error.
    std::vector<SessionSummary> listRows();

    static Session session(const Meeting& meeting);
    void removeRecordings(const std::vector<QString>& names) const;
    // The whole save into the store; false when it did not commit.
    bool writeToStore(const Session& s);
    // The sessions kept as files among `ids`.
    QSet<QUuid> keptAmong(const QSet<QUuid>& ids) const;
    // Rows of the sessions the store lacks but keeps as files, merged in.
    std::vector<SessionSummary> withWaiting(std::vector<SessionSummary> rows) const;

    std::shared_ptr<ModelContainer> container_;
    std::optional<QString> storePath_;
    std::optional<QString> recordingsDirectory_;
    QString modelIdentifier_;
    FileSessionStore keptAsFiles_;
    std::set<QUuid> keptAsFile_;
    // The latest version of each session kept as a file; read from here
    // while the store lacks the session.
    std::map<QUuid, Session> waiting_;
};

} // namespace kr
