#pragma once

#include <KRSession/LibraryError.h>
#include <QString>

namespace kr::ui {

// What the library pane warns about in its one line (the session library's
// own account of its store).
using LibraryError = session::LibraryError;

// The warning in the interface language.
QString libraryErrorMessage(LibraryError error);

} // namespace kr::ui
