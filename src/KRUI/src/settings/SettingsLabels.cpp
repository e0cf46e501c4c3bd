/*
 * Turns setting values into the texts, choices and symbol names that the settings pages show.
 * Labels with a plural count pass through one helper that drops fractions and bounds the value
 * first, while the choice lists are built once on first use and handed out by reference for the
 * rest of the process.
 */
#include "settings/SettingsLabels.h"

#include "KRCore/Messages.h"
#include "KRDocuments/ExportSettings.h"

#include <algorithm>
#include <cmath>

namespace kr::ui {

namespace {

// Whole units as the "%n" of a message; a value past the range of a count
// (never offered by a picker) is held to it.
long long wholeCount(double value) {
    // NaN would pass through the clamp unchanged, and casting it to an integer is undefined, so
    // non-finite values become 0 here.
    if (!std::isfinite(value))
        return 0;
    // Clamping comes before the cast because the bounds lie well inside long long; 59.9 gives 59.
    return static_cast<long long>(std::trunc(std::clamp(value, -9.0e15, 9.0e15)));
}

} // namespace

const std::vector<double>& SettingsLabels::silenceChoices() {
    static const std::vector<double> choices = {0, 30, 60, 120, 300, 600, 1800};
    return choices;
}

QString SettingsLabels::silenceLabel(double seconds) {
    if (seconds < 60)
        return KestrelRoom::tr("%n seconds", nullptr, wholeCount(seconds));
    // 90 seconds gives 1.5, which is cut to "1 minute"; 59.9 stays below the limit and reads "59
    // seconds".
    return KestrelRoom::tr("%n minutes", nullptr, wholeCount(seconds / 60));
}

const std::vector<double>& SettingsLabels::bodySizes() {
    static const std::vector<double> sizes(ExportSettings::bodySizes.begin(),
                                           ExportSettings::bodySizes.end());
    return sizes;
}

QString SettingsLabels::bodySizeLabel(double points) {
    if (points == ExportSettings::defaultBodySize)
        return KestrelRoom::tr("%1 pt (Default)").arg(13);
    return KestrelRoom::tr("%n pt", nullptr, wholeCount(points));
}

QString SettingsLabels::refreshIntervalLabel(double seconds) {
    return KestrelRoom::tr("Translation refresh interval: %n seconds", nullptr,
                           wholeCount(seconds));
}

QString SettingsLabels::symbol(SettingsTab tab) {
    switch (tab.value()) {
    case SettingsTab::transcription:
        return QStringLiteral("captions.bubble");
    case SettingsTab::audioInput:
        return QStringLiteral("mic");
    case SettingsTab::briefing:
        return QStringLiteral("doc.text");
    case SettingsTab::fileExport:
        return QStringLiteral("square.and.arrow.up");
    case SettingsTab::privacy:
        return QStringLiteral("hand.raised");
    case SettingsTab::about:
        return QStringLiteral("info.circle");
    }
    return {};
}

} // namespace kr::ui
