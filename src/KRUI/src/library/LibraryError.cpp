/*
 * Maps each library error to one translated sentence for the pane's warning line. Nothing is
 * cached here: LibraryViewModel keeps the error value and asks for the text again each time it is
 * read.
 */
#include "library/LibraryError.h"

#include "KRCore/Messages.h"

namespace kr::ui {

QString libraryErrorMessage(LibraryError error) {
    // Without a default label, compilers can warn when a new enumerator has no message.
    switch (error) {
    // This and the next two are the opening failures, which noteError() never replaces with a
    // later write error.
    case LibraryError::storeUnavailable:
        return KestrelRoom::tr(
            "The library could not be opened. New sessions are saved as files until it can be.");
    case LibraryError::storeDamaged:
        return KestrelRoom::tr("The library is damaged and was left as it is. New "
                               "sessions are saved as files until it is repaired.");
    case LibraryError::storeUnreadable:
        return KestrelRoom::tr("The library cannot be read and was left as it is. New "
                               "sessions are saved as files until it is repaired.");
    case LibraryError::writeFailed:
        return KestrelRoom::tr("A change could not be saved to the library.");
    case LibraryError::writeKeptAsFile:
        return KestrelRoom::tr("A session could not be saved to the library. A copy was "
                               "kept in the Sessions folder.");
    }
    // Reached only by a value outside the cases above; the empty text then reads the same as no
    // error in lastErrorMessage().
    return QString();
}

} // namespace kr::ui
