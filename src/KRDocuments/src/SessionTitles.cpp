/*
 * Decides whether a session still bears a default title and, if so, asks the engine for another.
 * asks() is the gate for both propose() overloads: the transcript must not be empty and the title
 * must pass isDefault(), so other titles are left alone.
 */
#include "KRDocuments/SessionTitles.h"

#include "KRCore/InterfaceLanguage.h"
#include "KRDocuments/DefaultTitleCatalog.h"

#include <utility>

namespace kr {

QString SessionTitles::defaultTitle(Date date) {
    return DefaultTitleCatalog::current().title(date, InterfaceLanguage::code(),
                                                InterfaceLanguage::locale().identifier);
}

QSet<QString> SessionTitles::defaultTitles(Date date) {
    QSet<QString> titles = DefaultTitleCatalog::current().titlesInEveryLanguage(date);
    // Adding the current title makes isDefault() accept what defaultTitle() gives under the same
    // settings.
    titles.insert(defaultTitle(date));
    return titles;
}

bool SessionTitles::isDefault(const QString& title, Date date) {
    if (defaultTitles(date).contains(title))
        return true;
    // Written before the user changed time zone or region: the stamp no
    // longer matches, but it still reads as the session's start.
    return DefaultTitleCatalog::current().isShiftedDefaultTitle(title, date);
}

bool SessionTitles::asks(const Session& session) {
    return !session.transcript.isEmpty() && isDefault(session.title, session.date);
}

// The session is taken by value, so the coroutine keeps its own copy while suspended.
QCoro::Task<std::optional<QString>> SessionTitles::propose(Session session,
                                                           std::shared_ptr<InferenceEngine> engine,
                                                           std::stop_token stop) {
    if (!engine || !asks(session))
        co_return std::nullopt;
    auto request = EngineCoordinator::title(session.transcript, session.spokenLanguageOrSource(),
                                            std::move(engine), std::move(stop));
    co_return co_await std::move(request);
}

QCoro::Task<std::optional<QString>>
SessionTitles::propose(Session session, QPointer<EngineCoordinator> coordinator) {
    // A QPointer turns null when its object is destroyed, so it is tested before engine() is
    // called.
    if (!coordinator || !coordinator->engine() || !asks(session))
        co_return std::nullopt;
    auto request = coordinator->title(session.transcript, session.spokenLanguageOrSource());
    co_return co_await std::move(request);
}

} // namespace kr
