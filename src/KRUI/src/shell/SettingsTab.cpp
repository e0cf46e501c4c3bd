/*
 * Converts settings pages to their raw texts and back, and uses the same text as the key for the
 * shown title.
 */
#include "shell/SettingsTab.h"

#include "KRCore/Messages.h"

namespace kr::ui {

// Compares with rawValue() of each case, so a new page needs an entry in allCases() and in the
// switch, and raw values must stay distinct.
std::optional<SettingsTab> SettingsTab::fromRawValue(const QString& raw) {
    for (Value value : allCases())
        if (SettingsTab(value).rawValue() == raw)
            return SettingsTab(value);
    return std::nullopt;
}

QString SettingsTab::rawValue() const {
    switch (value_) {
    case transcription:
        return QStringLiteral(QT_TRANSLATE_NOOP("KestrelRoom", "Transcription"));
    case audioInput:
        return QStringLiteral(QT_TRANSLATE_NOOP("KestrelRoom", "Audio Input"));
    case briefing:
        return QStringLiteral("Briefing");
    case fileExport:
        return QStringLiteral(QT_TRANSLATE_NOOP("KestrelRoom", "File Export"));
    case privacy:
        return QStringLiteral(QT_TRANSLATE_NOOP("KestrelRoom", "Privacy"));
    case about:
        return QStringLiteral(QT_TRANSLATE_NOOP("KestrelRoom", "About"));
    }
    // Reached only with a number outside the enumeration.
    return {};
}

QString SettingsTab::title() const {
    return title(MessageTable::forInterface());
}

QString SettingsTab::title(const MessageTable& table) const {
    return table.lookup(rawValue());
}

} // namespace kr::ui
