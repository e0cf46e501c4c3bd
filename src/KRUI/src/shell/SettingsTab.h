#pragma once

#include <QString>
#include <array>
#include <optional>

namespace kr {
class MessageTable;
} // namespace kr

namespace kr::ui {

// The pages of the settings pane, in the order its page list shows them. The
// raw values are the English titles, which are also the keys of the shown
// titles.
class SettingsTab {
public:
    enum Value { transcription, audioInput, briefing, fileExport, privacy, about };

    constexpr SettingsTab(Value value) : value_(value) {}
    constexpr Value value() const { return value_; }

    static constexpr std::array<Value, 6> allCases() {
        return {transcription, audioInput, briefing, fileExport, privacy, about};
    }
    // Accepts exactly the raw values ("Audio Input", not "audioInput").
    static std::optional<SettingsTab> fromRawValue(const QString& raw);
    QString rawValue() const;
    QString id() const { return rawValue(); }

    // The title in the interface language, looked up on every call; the raw
    // value where the table has no entry.
    QString title() const;
    QString title(const MessageTable& table) const;

    friend constexpr bool operator==(SettingsTab a, SettingsTab b) { return a.value_ == b.value_; }
    friend constexpr bool operator==(SettingsTab a, Value b) { return a.value_ == b; }

private:
    Value value_;
};

} // namespace kr::ui
