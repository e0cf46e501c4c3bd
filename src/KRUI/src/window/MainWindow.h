#pragma once

#include "shell/SidebarItem.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <functional>

class QSplitter;
class QStackedWidget;
class QToolBar;

namespace kr::ui {

class ConsentView;
class ConsentViewModel;
class NavigationModel;
class PermissionsViewModel;
class Sidebar;

// The application's one main window: the sidebar of destinations beside the
// pane of the selected one (Live when nothing is selected), never smaller than
// 760 × 500. Each time it is shown it reads the permissions again and, until
// the user has agreed, puts up the consent dialog in front of it (once the
// window is on screen), which cannot be dismissed without an answer; it reads the permissions again
// whenever the application becomes active. When it first opens, a text field that took the keyboard
// focus gives it up, so the window opens with nothing focused.
//
// The panes come from a factory, one per destination, made on first showing
// and kept; without one a pane is a placeholder that names it. The live
// toolbar shows while the Live pane does.
class MainWindow final : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int kMinimumWidth = 760;
    static constexpr int kMinimumHeight = 500;

    using PaneFactory = std::function<QWidget*(SidebarItem item, QWidget* parent)>;

    MainWindow(NavigationModel& nav, PermissionsViewModel& permissions, ConsentViewModel& consent,
               PaneFactory panes = {}, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The pane a destination shows: the Live pane for no selection.
    static SidebarItem shownItem(const std::optional<SidebarItem>& selection);
    // The window's title while the item's page is shown.
    static QString titleFor(SidebarItem item);

    Sidebar* sidebar() const { return sidebar_; }
    QWidget* pane(SidebarItem item) const { return panes_.value(int(item.value())); }
    QWidget* currentPane() const;
    SidebarItem currentItem() const { return shownItem(selection()); }
    void setLiveToolbar(QToolBar* toolbar);
    QToolBar* liveToolbar() const;

    // The orange mark on Settings: the selected source's permission is
    // missing.
    void setPermissionNeedsAttention(bool needs);
    ConsentView* consentView() const;

    // A placeholder pane: the destination's title and nothing more.
    static QWidget* placeholder(SidebarItem item, QWidget* parent);

signals:
    // The window came on screen (every time): the application wires its
    // models here.
    void shown();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::optional<SidebarItem> selection() const;
    void showSelectedPane();
    void presentConsentIfNeeded();
    void clearTextFocusOnce();

    NavigationModel& nav_;
    PermissionsViewModel& permissions_;
    ConsentViewModel& consent_;
    PaneFactory factory_;
    QSplitter* split_ = nullptr;
    Sidebar* sidebar_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    QHash<int, QWidget*> panes_;
    QPointer<QToolBar> liveToolbar_;
    QPointer<ConsentView> consent_view_;
    bool opened_ = false;
    // The consent dialog waits for the window to be exposed.
    bool consentWhenExposed_ = false;
};

} // namespace kr::ui
