#pragma once

#include "KRCore/Identifiers.h"

#include <QString>

namespace kr::ui {

// The date text of a library row: the time alone (short style) for a session
// recorded today, otherwise the date alone (numeric style), in the interface
// locale and the current time zone.
QString leadingLabel(Date date, Date now);
QString leadingLabel(Date date, Date now, const QString& localeIdentifier);

} // namespace kr::ui
