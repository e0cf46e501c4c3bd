#pragma once

#include "KRCore/Identifiers.h"

#include <QString>

namespace kr::ui {

// When a session was deleted, as the Recently Deleted table shows it: the date
// in the medium style, said relatively where the language has a word for it
// ("Today", "Yesterday"), and the time in the short style, in the interface
// locale and the current time zone.
QString deletedDateText(Date date);
QString deletedDateText(Date date, const QString& localeIdentifier);

} // namespace kr::ui
