#pragma once

#include "KRCore/Identifiers.h"
#include "KRInference/EngineCoordinator.h"
#include "KRInference/InferenceEngine.h"
#include "KRPersistence/Session.h"

#include <QCoroTask>
#include <QPointer>
#include <QSet>
#include <QString>
#include <memory>
#include <optional>
#include <stop_token>

namespace kr {

// A session's title: the default one a new session is given ("Session · " and
// its start) and the one the language model proposes in its place. Every
// caller that names a session goes through here, so a title the user gave is
// never replaced and the model always reads the same inputs.
class SessionTitles {
public:
    // "Session · " and the start's date and time, in the interface language
    // and locale, in the current time zone.
    static QString defaultTitle(Date date);
    // The default title in every shipped language, with the current region,
    // and the interface language's.
    static QSet<QString> defaultTitles(Date date);
    // Whether the title is still a default title of the date, also one written
    // before a change of time zone or region.
    static bool isDefault(const QString& title, Date date);

    // The model's title for the session, read from its transcript in its
    // spoken language (or its translation's source). None, without asking,
    // when the session has no transcript or its title is no longer a default
    // one; none too on any failure and for an empty answer. The caller writes
    // it only over a default title, since the user may rename meanwhile.
    // During a turn the caller holds:
    static QCoro::Task<std::optional<QString>>
    propose(Session session, std::shared_ptr<InferenceEngine> engine, std::stop_token stop = {});
    // In a title turn of its own at the coordinator, which cancelTitles() stops:
    static QCoro::Task<std::optional<QString>> propose(Session session,
                                                       QPointer<EngineCoordinator> coordinator);

private:
    static bool asks(const Session& session);
};

} // namespace kr
