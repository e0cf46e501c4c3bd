/*
 * Stores the window's selection and settings page; a new value is stored before its signal goes
 * out, so slots read the new state.
 */
#include "shell/NavigationModel.h"

namespace kr::ui {

NavigationModel::NavigationModel(std::optional<SidebarItem> selection, QObject* parent)
    : QObject(parent) {
    // Nothing can be connected yet, so observers must read the initial selection themselves.
    setSelection(selection);
}

void NavigationModel::setSelection(std::optional<SidebarItem> item) {
    if (item == selection_)
        return;
    selection_ = item;
    emit selectionChanged();
}

void NavigationModel::setSettingsTab(SettingsTab tab) {
    if (tab == settingsTab_)
        return;
    settingsTab_ = tab;
    emit settingsTabChanged();
}

void NavigationModel::showSettings(SettingsTab tab) {
    setSelection(SidebarItem::settings);
    setSettingsTab(tab);
}

} // namespace kr::ui
