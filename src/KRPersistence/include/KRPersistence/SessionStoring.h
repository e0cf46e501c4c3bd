#pragma once

#include "KRPersistence/Session.h"
#include "KRPersistence/SessionChanges.h"

#include <QSet>
#include <QUuid>
#include <optional>
#include <vector>

namespace kr {

// What became of a write that did not reach the store.
enum class StoreWriteError {
    // Nothing was written; what the store held before is unchanged.
    notWritten,
    // The store refused the session; it was written as a session file to the
    // JSON sessions folder instead, so its transcript is kept.
    keptAsFile,
};

// The library's access to the stored session records. No operation throws: a
// failed read gives an empty result and sets lastReadFailed(), and a failed
// write leaves its error in lastWriteError() for the caller to show. Lists come newest `date`
// first.
// (`delete` is a C++ keyword, hence deleteSession / deleteSessions.)
class SessionStoring {
public:
    virtual ~SessionStoring() = default;

    // Every stored record, pending and Recently Deleted ones included.
    virtual std::vector<Session> load() = 0;
    // Creates the record or replaces the stored one with the same id whole.
    virtual void save(const Session& session) = 0;
    virtual void deleteSession(const QUuid& id) = 0;

    // The operations below have defaults built on the three above.

    // Writes `next`, of which `changes` says how it differs from the stored
    // version: the same outcome as save(next), but a store may write only what
    // changed. By default save(next).
    virtual void saveChanges(const Session& next, const SessionChanges& changes);
    // The list rows, in the order of load().
    virtual std::vector<SessionSummary> summaries();
    // The first record in load order with that id.
    virtual std::optional<Session> session(const QUuid& id);
    // deleteSession for each member, in the set's own order.
    virtual void deleteSessions(const QSet<QUuid>& ids);
    // Sets (or, with no date, clears) deletedAt on every stored record in the set
    // and saves each one; ids that no record carries are skipped.
    virtual void setDeletedAt(std::optional<Date> date, const QSet<QUuid>& ids);

    // The outcome of the most recent write (save, deleteSession, deleteSessions,
    // setDeletedAt): none when it reached the store, else what became of it.
    std::optional<StoreWriteError> lastWriteError() const { return lastWriteError_; }
    // Whether the most recent read (load, summaries, session) could not read
    // the store: its empty or short answer is not what the store holds.
    bool lastReadFailed() const { return lastReadFailed_; }

protected:
    void setLastWriteError(std::optional<StoreWriteError> error) { lastWriteError_ = error; }
    void setLastReadFailed(bool failed) { lastReadFailed_ = failed; }

private:
    std::optional<StoreWriteError> lastWriteError_;
    bool lastReadFailed_ = false;
};

// The worse of two write outcomes: nothing written beats kept as a file.
std::optional<StoreWriteError> worseWriteError(std::optional<StoreWriteError> a,
                                               std::optional<StoreWriteError> b);

} // namespace kr
