/*
 * Keeps, per recording type, the raw values of the sections left on, and answers from that map
 * what a briefing drafts. Reading never adds an entry for an untouched type; setEnabled does, and
 * also writes the list to the defaults. Replacing the whole map through setEnabledByType emits the
 * change but stores nothing.
 */
#include "text/BriefingSectionSettings.h"

#include "KRCore/Settings.h"
#include "KRCore/UserDefaults.h"

#include <algorithm>

namespace kr::ui {

BriefingSectionSettings::BriefingSectionSettings(std::shared_ptr<UserDefaults> defaults,
                                                 QObject* parent)
    : QObject(parent), defaults_(std::move(defaults)) {
    for (RecordingType::Case type : RecordingType::allCases()) {
        if (auto stored =
                settings::briefingSections.stored(*defaults_, RecordingType(type).rawValue()))
            enabledByType_[type] = *stored;
    }
}

void BriefingSectionSettings::setEnabledByType(const EnabledByType& value) {
    if (value == enabledByType_)
        return;
    enabledByType_ = value;
    emit enabledByTypeChanged();
}

std::vector<BriefingSection> BriefingSectionSettings::available(RecordingType type) {
    return type.sections();
}

bool BriefingSectionSettings::isEnabled(BriefingSection section, RecordingType type) const {
    const auto own = available(type);
    if (std::find(own.begin(), own.end(), section) == own.end())
        return false;
    const auto entry = enabledByType_.find(type.value());
    if (entry == enabledByType_.end())
        return true;
    return entry->second.contains(section.rawValue());
}

void BriefingSectionSettings::setEnabled(bool on, BriefingSection section, RecordingType type) {
    const auto own = available(type);
    if (std::find(own.begin(), own.end(), section) == own.end())
        return;
    // Starts from what is in effect, so the first switch on an untouched type begins with its full
    // set: turning B off among A, B and C stores A and C.
    auto enabled = sections(type);
    if (on && std::find(enabled.begin(), enabled.end(), section) == enabled.end())
        enabled.push_back(section);
    if (!on)
        std::erase(enabled, section);
    // Rebuilt in the type's own order, so a section switched off and on again returns to its place
    // instead of the end.
    QStringList list;
    for (BriefingSection s : own)
        if (std::find(enabled.begin(), enabled.end(), s) != enabled.end())
            list.append(s.rawValue());
    // The map changes before the signal, so a connected slot already reads the new choice; the
    // defaults are written after it.
    enabledByType_[type.value()] = list;
    emit enabledByTypeChanged();
    settings::briefingSections.store(*defaults_, type.rawValue(), list);
}

std::vector<BriefingSection> BriefingSectionSettings::sections(RecordingType type) const {
    std::vector<BriefingSection> out;
    for (BriefingSection s : available(type))
        if (isEnabled(s, type))
            out.push_back(s);
    return out;
}

} // namespace kr::ui
