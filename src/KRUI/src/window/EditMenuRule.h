#pragma once

#include "shell/SidebarItem.h"

#include <optional>

namespace kr::ui {

// What the library, edit and view commands read.
struct EditMenuInputs {
    std::optional<SidebarItem> pane;
    // A session is selected in the library, alone or among others.
    bool hasLibrarySelection = false;
    bool hasDeletedSelection = false;
    bool hasDeletedSessions = false;
    bool canUndoDelete = false;
    bool showsPlayer = true;
};

struct EditMenuState {
    // The Recently Deleted pane shows "Delete Now…", "Restore" and "Empty
    // Recently Deleted…"; every other pane the single "Delete".
    bool showsDeletedItems = false;
    bool deleteItem = false;
    bool deleteNow = false;
    bool restore = false;
    bool emptyDeleted = false;
    bool undoDelete = false;
    bool playerToggle = false;
    // "Hide Player" while the player is shown, else "Show Player".
    bool titleIsHidePlayer = true;

    friend bool operator==(const EditMenuState&, const EditMenuState&) = default;
};

namespace EditMenuRule {

EditMenuState decide(const EditMenuInputs& in);

} // namespace EditMenuRule

} // namespace kr::ui
