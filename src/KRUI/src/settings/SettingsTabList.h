#pragma once

#include "shell/SettingsTab.h"

#include <QListWidget>

namespace kr::ui {

class NavigationModel;

// The settings pane's list of pages, bound both ways to the navigation model's
// page: choosing a row shows that page, and a page chosen elsewhere (a menu
// command, the live window's permission button) selects its row. The Privacy
// row carries an orange mark while the selected input source lacks its
// permission.
class SettingsTabList : public QListWidget {
    Q_OBJECT

public:
    static constexpr int kRowHeight = 28;
    static constexpr int kSymbolSize = 16;
    static constexpr int kMarkSize = 14;

    explicit SettingsTabList(NavigationModel* nav, QWidget* parent = nullptr);

    // The width every row's title needs, and never less than 170 points:
    // measured once per process.
    static int tabsWidth();

    void setAttention(bool needed);
    bool attention() const { return attention_; }
    // Where the Privacy row's mark is drawn, in viewport coordinates; empty
    // while there is no mark.
    QRect markRect() const;
    static QString markHelp();

    static int rowOf(SettingsTab tab);

private:
    class Delegate;

    void follow();

    NavigationModel* nav_;
    bool attention_ = false;
};

} // namespace kr::ui
