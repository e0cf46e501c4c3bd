#pragma once

#include "updates/UpdateManifest.h"

#include <QDateTime>
#include <optional>

namespace kr::ui {

// The outcome of comparing a manifest with the running build.
struct UpdateAvailability {
    enum class Kind { upToDate, available };
    Kind kind = Kind::upToDate;
    UpdateRelease release; // meaningful when available

    static UpdateAvailability upToDate() { return {}; }
    static UpdateAvailability available(UpdateRelease r) { return {Kind::available, std::move(r)}; }
    friend bool operator==(const UpdateAvailability&, const UpdateAvailability&) = default;
};

namespace UpdateCheck {

// The release with the latest build date strictly after the running build's
// (the first listed among equals), or up to date. A build without a date never
// offers an update. Pure: reads no clock.
UpdateAvailability evaluate(const UpdateManifest& manifest,
                            const std::optional<QDateTime>& currentBuildDate);

} // namespace UpdateCheck

} // namespace kr::ui
