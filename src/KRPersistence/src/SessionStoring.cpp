#include "KRPersistence/SessionStoring.h"

namespace kr {

void SessionStoring::saveChanges(const Session& next, const SessionChanges&) {
    save(next);
}

std::vector<SessionSummary> SessionStoring::summaries() {
    std::vector<SessionSummary> out;
    const std::vector<Session> sessions = load();
    out.reserve(sessions.size());
    for (const Session& s : sessions)
        out.push_back(s.summary());
    return out;
}

std::optional<Session> SessionStoring::session(const QUuid& id) {
    for (Session& s : load()) {
        if (s.id == id)
            return std::move(s);
    }
    return std::nullopt;
}

std::optional<StoreWriteError> worseWriteError(std::optional<StoreWriteError> a,
                                               std::optional<StoreWriteError> b) {
    if (a == StoreWriteError::notWritten || b == StoreWriteError::notWritten)
        return StoreWriteError::notWritten;
    return a ? a : b;
}

void SessionStoring::deleteSessions(const QSet<QUuid>& ids) {
    std::optional<StoreWriteError> outcome;
    for (const QUuid& id : ids) {
        deleteSession(id);
        outcome = worseWriteError(outcome, lastWriteError());
    }
    setLastWriteError(outcome);
}

void SessionStoring::setDeletedAt(std::optional<Date> date, const QSet<QUuid>& ids) {
    std::optional<StoreWriteError> outcome;
    if (!ids.isEmpty()) {
        for (Session& s : load()) {
            if (!ids.contains(s.id))
                continue;
            s.deletedAt = date;
            save(s);
            outcome = worseWriteError(outcome, lastWriteError());
        }
    }
    setLastWriteError(outcome);
}

} // namespace kr
