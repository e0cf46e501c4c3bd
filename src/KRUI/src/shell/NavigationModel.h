#pragma once

#include "shell/SettingsTab.h"
#include "shell/SidebarItem.h"

#include <QObject>
#include <optional>

namespace kr::ui {

// Where the main window is: the sidebar destination shown (none selected shows
// the Live pane) and the settings page shown. Whatever moves the user somewhere
// (the sidebar, menu commands, the capture controls, an import) writes it; the
// main window and the settings pane follow it. One per process, on the GUI
// thread; nothing of it is stored between launches.
class NavigationModel : public QObject {
    Q_OBJECT

public:
    explicit NavigationModel(std::optional<SidebarItem> selection = std::nullopt,
                             QObject* parent = nullptr);

    std::optional<SidebarItem> selection() const { return selection_; }
    SettingsTab settingsTab() const { return settingsTab_; }

    // Each setter notifies only when the value changes (two absent selections
    // are equal).
    void setSelection(std::optional<SidebarItem> item);
    void setSettingsTab(SettingsTab tab);
    // Shows the settings pane on a page: the selection first, then the page.
    void showSettings(SettingsTab tab);

signals:
    void selectionChanged();
    void settingsTabChanged();

private:
    std::optional<SidebarItem> selection_;
    SettingsTab settingsTab_ = SettingsTab::transcription;
};

} // namespace kr::ui
