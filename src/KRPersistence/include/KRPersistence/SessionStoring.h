#pragma once

#include "KRPersistence/Session.h"

#include <QSet>
#include <QUuid>
#include <optional>
#include <vector>

namespace kr {

// The library's access to the stored session records. No operation reports a
// failure: a failed read gives an empty result, a failed write is dropped.
// Lists come newest `date` first. (`delete` is a C++ keyword, hence
// deleteSession / deleteSessions.)
class SessionStoring {
public:
    virtual ~SessionStoring() = default;

    // Every stored record, pending and Recently Deleted ones included.
    virtual std::vector<Session> load() = 0;
    // Creates the record or replaces the stored one with the same id whole.
    virtual void save(const Session& session) = 0;
    virtual void deleteSession(const QUuid& id) = 0;

    // The operations below have defaults built on the three above.

    // The list rows, in the order of load().
    virtual std::vector<SessionSummary> summaries();
    // The first record in load order with that id.
    virtual std::optional<Session> session(const QUuid& id);
    // deleteSession for each member, in the set's own order.
    virtual void deleteSessions(const QSet<QUuid>& ids);
    // Sets (or, with no date, clears) deletedAt on every stored record in the set
    // and saves each one; ids that no record carries are skipped.
    virtual void setDeletedAt(std::optional<Date> date, const QSet<QUuid>& ids);
};

} // namespace kr
