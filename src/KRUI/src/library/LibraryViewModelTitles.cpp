// Default titles ("Session · " and the start's date and time) and the titles
// the language model proposes in their place.
#include "KRDocuments/DefaultTitleCatalog.h"
#include "KRDocuments/InterfaceLanguage.h"
#include "library/LibraryViewModel.h"

namespace kr::ui {

QString LibraryViewModel::stamp(Date date, const QString& localeIdentifier) {
    return DefaultTitleCatalog::current().stamp(date, localeIdentifier);
}

QString LibraryViewModel::defaultTitle(Date date) {
    return DefaultTitleCatalog::current().title(date, InterfaceLanguage::code(),
                                                InterfaceLanguage::locale().identifier);
}

QSet<QString> LibraryViewModel::defaultTitles(Date date) {
    QSet<QString> titles = DefaultTitleCatalog::current().titlesInEveryLanguage(date);
    titles.insert(defaultTitle(date));
    return titles;
}

bool LibraryViewModel::hasDefaultTitle(const QUuid& id) const {
    const SessionSummary* r = row(id);
    if (!r)
        return false;
    if (defaultTitles(r->date).contains(r->title))
        return true;
    // Written before the user changed time zone or region: the stamp no
    // longer matches, but it still reads as the session's start.
    return DefaultTitleCatalog::current().isShiftedDefaultTitle(r->title, r->date);
}

void LibraryViewModel::setGeneratedTitle(const QUuid& id, const QString& title) {
    if (!hasDefaultTitle(id))
        return;
    auto record = session(id);
    if (!record)
        return;
    record->title = title;
    write(*record);
}

} // namespace kr::ui
