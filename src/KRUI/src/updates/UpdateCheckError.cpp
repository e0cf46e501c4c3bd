/*
 * Turns a failed check's kind into the sentence the user reads, filling in the network description
 * or the server's status number where the kind carries one.
 */
#include "updates/UpdateCheckError.h"

#include "KRCore/Messages.h"

namespace kr::ui {

QString UpdateCheckError::message() const {
    switch (kind_) {
    case Kind::network:
        return KestrelRoom::tr("Couldn't check for updates. %1").arg(description_);
    case Kind::serverError:
        return KestrelRoom::tr("Couldn't check for updates. The update server had a "
                               "problem (error %1). Try again later.")
            .arg(status_);
    case Kind::unconfigured:
        return KestrelRoom::tr("Update checking isn't available in this build yet. "
                               "Download the latest version from the Kestrel Room "
                               "website.");
    // Leaves the switch for the shared return at the end, so a value outside the enumerators also
    // gets a text.
    case Kind::unreadableAnswer:
        break;
    }
    return KestrelRoom::tr(
        "Couldn't check for updates. The list of versions couldn't be read. Try again later.");
}

} // namespace kr::ui
