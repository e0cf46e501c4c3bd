/*
 * Supplies the texts and symbol names for the three Recently Deleted actions. Each key method
 * switches over the enum and returns the English text, which doubles as the string-table key; the
 * methods at the end pass that key to message() for the text to show. Nothing is cached here, so a
 * text is looked up again at every call. The key methods hold no state and can be called in any
 * order.
 */
#include "deleted/RecentlyDeletedAction.h"

#include "KRCore/Messages.h"

namespace kr::ui {

// QT_TRANSLATE_NOOP expands to the bare literal, so QStringLiteral accepts it, while the
// translation tools still collect the text under the "KestrelRoom" context.
QString RecentlyDeletedActions::titleKey(RecentlyDeletedAction action) {
    switch (action) {
    case RecentlyDeletedAction::restore:
        return QStringLiteral(QT_TRANSLATE_NOOP("KestrelRoom", "Restore"));
    case RecentlyDeletedAction::deleteNow:
        return QStringLiteral(QT_TRANSLATE_NOOP("KestrelRoom", "Delete Now"));
    case RecentlyDeletedAction::empty:
        return QStringLiteral(QT_TRANSLATE_NOOP("KestrelRoom", "Empty Recently Deleted"));
    }
    // Reached only for a value outside the enumerators; the result is then a null string.
    return {};
}

// The two deletions end in an ellipsis because the pane asks for a confirmation before it carries
// them out. Restore acts at once and has none.
QString RecentlyDeletedActions::menuTitleKey(RecentlyDeletedAction action) {
    switch (action) {
    case RecentlyDeletedAction::restore:
        return QStringLiteral(QT_TRANSLATE_NOOP("KestrelRoom", "Restore"));
    case RecentlyDeletedAction::deleteNow:
        return QStringLiteral(QT_TRANSLATE_NOOP("KestrelRoom", "Delete Now…"));
    case RecentlyDeletedAction::empty:
        return QStringLiteral(QT_TRANSLATE_NOOP("KestrelRoom", "Empty Recently Deleted…"));
    }
    return {};
}

QString RecentlyDeletedActions::buttonTitleKey(RecentlyDeletedAction action) {
    switch (action) {
    case RecentlyDeletedAction::restore:
        return QStringLiteral(QT_TRANSLATE_NOOP("KestrelRoom", "Restore"));
    case RecentlyDeletedAction::deleteNow:
        return QStringLiteral(QT_TRANSLATE_NOOP("KestrelRoom", "Delete Now"));
    case RecentlyDeletedAction::empty:
        return QStringLiteral("Delete All");
    }
    return {};
}

QString RecentlyDeletedActions::helpKey(RecentlyDeletedAction action) {
    switch (action) {
    case RecentlyDeletedAction::restore:
        return QStringLiteral(
            QT_TRANSLATE_NOOP("KestrelRoom", "Restore the selected sessions to the Library"));
    case RecentlyDeletedAction::deleteNow:
        return QStringLiteral(
            QT_TRANSLATE_NOOP("KestrelRoom", "Delete the selected sessions permanently"));
    case RecentlyDeletedAction::empty:
        return QStringLiteral(
            QT_TRANSLATE_NOOP("KestrelRoom", "Delete everything in Recently Deleted permanently"));
    }
    return {};
}

QString RecentlyDeletedActions::symbol(RecentlyDeletedAction action) {
    switch (action) {
    case RecentlyDeletedAction::restore:
        return QStringLiteral("arrow.uturn.backward");
    case RecentlyDeletedAction::deleteNow:
        return QStringLiteral("trash");
    case RecentlyDeletedAction::empty:
        return QStringLiteral("xmark.bin");
    }
    return {};
}

QString RecentlyDeletedActions::title(RecentlyDeletedAction action) {
    return message(titleKey(action));
}

QString RecentlyDeletedActions::menuTitle(RecentlyDeletedAction action) {
    return message(menuTitleKey(action));
}

QString RecentlyDeletedActions::buttonTitle(RecentlyDeletedAction action) {
    return message(buttonTitleKey(action));
}

QString RecentlyDeletedActions::help(RecentlyDeletedAction action) {
    return message(helpKey(action));
}

} // namespace kr::ui
