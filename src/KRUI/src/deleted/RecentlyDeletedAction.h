#pragma once

#include <QString>
#include <array>

namespace kr::ui {

// The three things the user does in Recently Deleted, with the texts the pane's
// toolbar, its context menu and the application's Library menu show for them.
enum class RecentlyDeletedAction { restore, deleteNow, empty };

struct RecentlyDeletedActions {
    static constexpr std::array<RecentlyDeletedAction, 3> all{RecentlyDeletedAction::restore,
                                                              RecentlyDeletedAction::deleteNow,
                                                              RecentlyDeletedAction::empty};

    // The string-table keys (the English texts).
    static QString titleKey(RecentlyDeletedAction action);
    static QString menuTitleKey(RecentlyDeletedAction action);
    static QString buttonTitleKey(RecentlyDeletedAction action);
    static QString helpKey(RecentlyDeletedAction action);
    // The symbol's name ("arrow.uturn.backward", "trash", "xmark.bin").
    static QString symbol(RecentlyDeletedAction action);

    // The same texts in the interface language.
    static QString title(RecentlyDeletedAction action);
    static QString menuTitle(RecentlyDeletedAction action);
    static QString buttonTitle(RecentlyDeletedAction action);
    static QString help(RecentlyDeletedAction action);
};

} // namespace kr::ui
