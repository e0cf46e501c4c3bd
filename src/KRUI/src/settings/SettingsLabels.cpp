#include "settings/SettingsLabels.h"

#include "KRDocuments/ExportSettings.h"
#include "KRDocuments/Messages.h"

#include <algorithm>
#include <cmath>

namespace kr::ui {

namespace {

// Whole units as the "%lld" of a message; a value past the range of a count
// (never offered by a picker) is held to it.
long long wholeCount(double value) {
    if (!std::isfinite(value))
        return 0;
    return static_cast<long long>(std::trunc(std::clamp(value, -9.0e15, 9.0e15)));
}

QString counted(const QString& key, long long count) {
    return formatted(message(key, count), {QString::number(count)});
}

} // namespace

const std::vector<double>& SettingsLabels::silenceChoices() {
    static const std::vector<double> choices = {0, 30, 60, 120, 300, 600, 1800};
    return choices;
}

QString SettingsLabels::silenceLabel(double seconds) {
    if (seconds < 60)
        return counted(QStringLiteral("%lld seconds"), wholeCount(seconds));
    return counted(QStringLiteral("%lld minutes"), wholeCount(seconds / 60));
}

const std::vector<double>& SettingsLabels::bodySizes() {
    static const std::vector<double> sizes(ExportSettings::bodySizes.begin(),
                                           ExportSettings::bodySizes.end());
    return sizes;
}

QString SettingsLabels::bodySizeLabel(double points) {
    if (points == ExportSettings::defaultBodySize)
        return counted(QStringLiteral("%lld pt (Default)"), 13);
    return counted(QStringLiteral("%lld pt"), wholeCount(points));
}

QString SettingsLabels::refreshIntervalLabel(double seconds) {
    return counted(QStringLiteral("Translation refresh interval: %lld seconds"),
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
