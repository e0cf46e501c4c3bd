#pragma once

#include "shell/SettingsTab.h"

#include <QString>
#include <vector>

namespace kr::ui {

// The texts and choices of the settings pages that are computed rather than
// fixed, in the interface language.
struct SettingsLabels {
    // The silence limits offered, in seconds; 0 is "Never".
    static const std::vector<double>& silenceChoices();
    // "30 seconds" below a minute, else whole minutes ("1 minute", "30 minutes");
    // fractions dropped. "Never" is the picker's own label for 0.
    static QString silenceLabel(double seconds);
    // The PDF body sizes offered, in points: the export settings' own.
    static const std::vector<double>& bodySizes();
    // "12 pt"; the default size reads "13 pt (Default)".
    static QString bodySizeLabel(double points);
    // "Translation refresh interval: 10 seconds", fraction dropped.
    static QString refreshIntervalLabel(double seconds);
    // The symbol of a page in the page list.
    static QString symbol(SettingsTab tab);
};

} // namespace kr::ui
