/*
 * Converts sidebar destinations to their raw texts and back; the title lookup takes the raw text
 * as its key.
 */
#include "shell/SidebarItem.h"

#include "KRCore/Messages.h"

namespace kr::ui {

// The search goes through rawValue(), so the switch there is the single place where the texts are
// spelled out. The match is case-sensitive.
std::optional<SidebarItem> SidebarItem::fromRawValue(const QString& raw) {
    for (Value value : allCases())
        if (SidebarItem(value).rawValue() == raw)
            return SidebarItem(value);
    return std::nullopt;
}

QString SidebarItem::rawValue() const {
    switch (value_) {
    case live:
        return QStringLiteral("Live");
    case library:
        return QStringLiteral("Library");
    case recentlyDeleted:
        return QStringLiteral("Recently Deleted");
    case settings:
        return QStringLiteral("Settings");
    }
    return {};
}

QString SidebarItem::title() const {
    return title(MessageTable::forInterface());
}

QString SidebarItem::title(const MessageTable& table) const {
    return table.lookup(rawValue());
}

} // namespace kr::ui
