#include "KRPersistence/SessionStoring.h"

namespace kr {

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
        if (s.id() == id)
            return std::move(s);
    }
    return std::nullopt;
}

void SessionStoring::deleteSessions(const QSet<QUuid>& ids) {
    for (const QUuid& id : ids)
        deleteSession(id);
}

void SessionStoring::setDeletedAt(std::optional<Date> date, const QSet<QUuid>& ids) {
    if (ids.isEmpty())
        return;
    for (Session& s : load()) {
        if (!ids.contains(s.id()))
            continue;
        s.deletedAt = date;
        save(s);
    }
}

} // namespace kr
