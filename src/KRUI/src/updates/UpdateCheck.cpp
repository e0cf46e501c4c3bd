/*
 * Scans the releases once, holding a pointer to the best so far; the winner is copied into the
 * result, which therefore does not depend on the manifest staying alive.
 */
#include "updates/UpdateCheck.h"

namespace kr::ui::UpdateCheck {

UpdateAvailability evaluate(const UpdateManifest& manifest,
                            const std::optional<QDateTime>& currentBuildDate) {
    if (!currentBuildDate)
        return UpdateAvailability::upToDate();
    const UpdateRelease* best = nullptr;
    for (const UpdateRelease& release : manifest.releases) {
        if (release.buildDate <= *currentBuildDate)
            continue;
        if (!best || release.buildDate > best->buildDate)
            best = &release;
    }
    return best ? UpdateAvailability::available(*best) : UpdateAvailability::upToDate();
}

} // namespace kr::ui::UpdateCheck
