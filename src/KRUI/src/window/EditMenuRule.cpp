/*
 * Turns the current pane and the selections into which menu items are shown and enabled, as a pure
 * function that touches no widget or model.
 */
#include "window/EditMenuRule.h"

namespace kr::ui::EditMenuRule {

EditMenuState decide(const EditMenuInputs& in) {
    // Without a pane both flags are false, which leaves every item disabled.
    const bool library = in.pane && *in.pane == SidebarItem::library;
    const bool deleted = in.pane && *in.pane == SidebarItem::recentlyDeleted;

    EditMenuState s;
    s.showsDeletedItems = deleted;
    // A multi-selection counts: deleting acts on every selected session.
    s.deleteItem = library && in.hasLibrarySelection;
    s.deleteNow = deleted && in.hasDeletedSelection;
    s.restore = deleted && in.hasDeletedSelection;
    s.emptyDeleted = deleted && in.hasDeletedSessions;
    s.undoDelete = library && in.canUndoDelete;
    s.playerToggle = library;
    s.titleIsHidePlayer = in.showsPlayer;
    return s;
}

} // namespace kr::ui::EditMenuRule
