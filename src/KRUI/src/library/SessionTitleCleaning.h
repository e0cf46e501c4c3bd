#pragma once

#include <QString>

namespace kr::ui {

// The title a typed text makes: every line break (LF, VT, FF, CR, CR LF, NEL,
// U+2028, U+2029) joins its neighbours with one space, empty lines are dropped,
// and space separators and tabs are trimmed from both ends. Empty when nothing
// is left.
QString cleanedSessionTitle(const QString& typed);

} // namespace kr::ui
