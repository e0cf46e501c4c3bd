#pragma once

#include "shell/SidebarItem.h"

#include <QListWidget>
#include <optional>

namespace kr::ui {

class NavigationModel;

// The main window's list of destinations: Live, Library and Recently Deleted,
// a divider, then Settings, which carries an orange mark while the selected
// source's permission is missing. Its selection is the navigation model's, both
// ways. It never takes the keyboard focus: a click changes the destination and
// leaves the focus where it was.
class Sidebar final : public QListWidget {
    Q_OBJECT
public:
    static constexpr int kMinimumWidth = 160;
    static constexpr int kIdealWidth = 180;
    static constexpr int kMaximumWidth = 220;

    explicit Sidebar(NavigationModel& nav, QWidget* parent = nullptr);

    // The width the titles need in the interface language: each title in the
    // semibold system font with 76 for the symbol and insets, 104 for Settings,
    // which also holds the mark.
    static int neededWidth();
    static int minimumColumnWidth() { return std::max(neededWidth(), kMinimumWidth); }
    static int idealColumnWidth() { return std::max(neededWidth(), kIdealWidth); }
    static int maximumColumnWidth() { return std::max(idealColumnWidth(), kMaximumWidth); }

    void setSettingsMarked(bool marked);
    bool isSettingsMarked() const { return marked_; }
    QListWidgetItem* itemFor(SidebarItem item) const;
    // The symbol of each destination.
    static QString symbol(SidebarItem item);
    static QString attentionText();

    QSize sizeHint() const override;

protected:
    void changeEvent(QEvent* event) override;

private:
    void retitle();
    void followModel();

    NavigationModel& nav_;
    bool marked_ = false;
    bool following_ = false;
};

} // namespace kr::ui
