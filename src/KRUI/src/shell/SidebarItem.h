#pragma once

#include <QString>
#include <array>
#include <optional>

namespace kr {
class MessageTable;
} // namespace kr

namespace kr::ui {

// The main window's four destinations, in sidebar order. The raw values are
// the English titles, which are also the keys of the shown titles.
//
// A plain value: `SidebarItem item = SidebarItem::library;` reads like the
// enumeration it stands for.
class SidebarItem {
public:
    enum Value { live, library, recentlyDeleted, settings };

    constexpr SidebarItem(Value value) : value_(value) {}
    constexpr Value value() const { return value_; }

    static constexpr std::array<Value, 4> allCases() {
        return {live, library, recentlyDeleted, settings};
    }
    // Accepts exactly the raw values ("Recently Deleted", not "recentlyDeleted").
    static std::optional<SidebarItem> fromRawValue(const QString& raw);
    QString rawValue() const;
    QString id() const { return rawValue(); }

    // The title in the interface language, looked up on every call; the raw
    // value where the table has no entry.
    QString title() const;
    QString title(const MessageTable& table) const;

    friend constexpr bool operator==(SidebarItem a, SidebarItem b) { return a.value_ == b.value_; }
    friend constexpr bool operator==(SidebarItem a, Value b) { return a.value_ == b; }

private:
    Value value_;
};

} // namespace kr::ui
