// Default titles ("Session · " and the start's date and time) and the titles
// the language model proposes in their place, by the rule of SessionTitles.
#include "KRDocuments/DefaultTitleCatalog.h"
#include "KRDocuments/SessionTitles.h"
#include "library/LibraryViewModel.h"

#include <QPointer>

namespace kr::ui {

QString LibraryViewModel::stamp(Date date, const QString& localeIdentifier) {
    return DefaultTitleCatalog::current().stamp(date, localeIdentifier);
}

QString LibraryViewModel::defaultTitle(Date date) {
    return SessionTitles::defaultTitle(date);
}

bool LibraryViewModel::hasDefaultTitle(const QUuid& id) const {
    const SessionSummary* r = row(id);
    return r && SessionTitles::isDefault(r->title, r->date);
}

void LibraryViewModel::setGeneratedTitle(const QUuid& id, const QString& title) {
    if (!hasDefaultTitle(id))
        return;
    library_->change(id, [self = QPointer(this), id, title](Session& record) {
        // Renamed by the user since: the generated title no longer applies.
        if (!self || !self->hasDefaultTitle(id))
            return false;
        record.title = title;
        return true;
    });
}

} // namespace kr::ui
