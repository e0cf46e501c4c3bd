#pragma once

#include "KRCore/UserDefaults.h"

#include <QString>
#include <QStringList>
#include <cstddef>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <type_traits>

namespace kr {

namespace detail {
// What a setting reads when its key is absent or holds no value of its type:
// the value itself for numbers and Booleans, a literal for text, nothing for
// lists and structured values (their owner decides what absence means).
template <typename T>
struct SettingFallback {
    using type = T;
};
template <>
struct SettingFallback<QString> {
    using type = const char*;
};
template <>
struct SettingFallback<QStringList> {
    using type = std::nullptr_t;
};
template <>
struct SettingFallback<nlohmann::json> {
    using type = std::nullptr_t;
};

template <typename T>
std::optional<T> readSetting(const UserDefaults& defaults, const QString& key) {
    if constexpr (std::is_same_v<T, bool>)
        return defaults.boolValue(key);
    else if constexpr (std::is_same_v<T, double>)
        return defaults.doubleValue(key);
    else if constexpr (std::is_same_v<T, long long>)
        return defaults.integerValue(key);
    else if constexpr (std::is_same_v<T, QString>)
        return defaults.stringValue(key);
    else if constexpr (std::is_same_v<T, QStringList>)
        return defaults.stringArray(key);
    else
        return defaults.object(key);
}

template <typename T, typename Fallback>
T fallbackValue(Fallback fallback) {
    if constexpr (std::is_same_v<T, QString>)
        return fallback ? QString::fromUtf8(fallback) : QString();
    else if constexpr (std::is_same_v<Fallback, std::nullptr_t>)
        return T{};
    else
        return fallback;
}

template <typename T>
void writeSetting(UserDefaults& defaults, const QString& key, const T& value) {
    if constexpr (std::is_same_v<T, long long>)
        defaults.set(key, nlohmann::json(value));
    else
        defaults.set(key, value);
}
} // namespace detail

// One setting of the user defaults: its key in Defaults.json, the type its
// value is read as (the lenient typed reads of UserDefaults) and the value it
// has when the key is absent or unreadable. Owners that hold a value to a
// range or accept only one JSON type still take the key and the fallback from
// here, so a key is spelled once.
template <typename T>
struct Setting {
    using Fallback = typename detail::SettingFallback<T>::type;

    const char* name;
    Fallback fallback{};

    QString key() const { return QString::fromLatin1(name); }
    bool isStored(const UserDefaults& defaults) const { return defaults.contains(key()); }
    std::optional<T> stored(const UserDefaults& defaults) const {
        return detail::readSetting<T>(defaults, key());
    }
    T value(const UserDefaults& defaults) const {
        if (std::optional<T> v = stored(defaults))
            return *std::move(v);
        return detail::fallbackValue<T>(fallback);
    }
    void store(UserDefaults& defaults, const T& value) const {
        detail::writeSetting(defaults, key(), value);
    }
    void remove(UserDefaults& defaults) const { defaults.remove(key()); }
    // Runs `changed` after each change of the stored value
    // (UserDefaults::observe), for as long as the handle is kept.
    [[nodiscard]] UserDefaults::Observation observe(const UserDefaults& defaults,
                                                    std::function<void()> changed) const {
        return defaults.observe(key(), std::move(changed));
    }
};

// Settings of one kind, one for each member of a set the owner names (a
// permission, a recording type): the key is the prefix and the member's name.
template <typename T>
struct SettingFamily {
    using Fallback = typename detail::SettingFallback<T>::type;

    const char* prefix;
    Fallback fallback{};

    QString key(const QString& member) const { return QString::fromLatin1(prefix) + member; }
    std::optional<T> stored(const UserDefaults& defaults, const QString& member) const {
        return detail::readSetting<T>(defaults, key(member));
    }
    T value(const UserDefaults& defaults, const QString& member) const {
        if (std::optional<T> v = stored(defaults, member))
            return *std::move(v);
        return detail::fallbackValue<T>(fallback);
    }
    void store(UserDefaults& defaults, const QString& member, const T& value) const {
        detail::writeSetting(defaults, key(member), value);
    }
};

// Every key the application keeps in the user defaults. The key strings are
// what stored settings files hold: they never change.
namespace settings {

// --- recording (KRSession's RecordingSession, KRUI's capture model) ---
// Start recording at launch.
inline constexpr Setting<bool> instantRecording{"capture.instantRecording", false};
// "microphone" or "system"; anything else reads as the system's sound.
inline constexpr Setting<QString> audioSource{"capture.audioSource", "system"};
inline constexpr Setting<bool> voiceIsolation{"capture.voiceIsolation", false};
// Seconds of silence after which a recording stops; 0 never. A stored value
// that is not a number reads as 0.
inline constexpr Setting<double> autoStopSilence{"capture.autoStopSilence", 60};
// Where a recording quit before its transcription was done takes it up again:
// {"recording": file name, "from": seconds}; absent when nothing waits.
inline constexpr Setting<nlohmann::json> untranscribedRest{"capture.untranscribedRest"};

// --- translation (KRTranslation's TranslationSettings) ---
inline constexpr Setting<bool> translationEnabled{"translation.multiLanguageEnabled", false};
// Seconds between live re-translations, held to the settings' range.
inline constexpr Setting<double> retranslateInterval{"translation.retranslateInterval", 10};
// Language identifiers; absent means auto-detect (source) or the default target.
inline constexpr Setting<QString> lastSourceLanguage{"translation.lastSource"};
inline constexpr Setting<QString> lastTargetLanguage{"translation.lastTarget"};

// --- export (KRDocuments' ExportSettings; only a stored value of the JSON type counts) ---
inline constexpr Setting<bool> exportIncludesDisclaimer{"export.includesDisclaimer", true};
// Points, one of the export's body sizes.
inline constexpr Setting<double> exportPdfBodySize{"export.pdfBodySize", 13};

// --- the library and its player (KRUI) ---
// The library pane shows the player; the main menu's show/hide command writes it.
inline constexpr Setting<bool> showsPlayer{"library.showsPlayer", true};
// The player's speed, kept within what the player can play.
inline constexpr Setting<double> playbackRate{"library.playbackRate", 1.0};
// "<column>.<ascending|descending>" of the Recently Deleted table.
inline constexpr Setting<QString> recentlyDeletedSort{"recentlyDeleted.sort",
                                                      "dateDeleted.descending"};

// --- layout (KRUI) ---
// The transcript's share of the split between transcript and briefing.
inline constexpr Setting<double> liveTranscriptShare{"layout.live.transcriptShare", 0.6};
inline constexpr Setting<double> libraryTranscriptShare{"layout.library.transcriptShare", 0.6};
// The desktop's sidebar row size: small (1), medium (2) or large (3).
inline constexpr Setting<long long> sidebarRowSize{"NSTableViewDefaultSizeMode", 2};

// --- onboarding and permissions (KRUI) ---
inline constexpr Setting<bool> consentAcknowledged{"onboarding.didAcknowledgeConsent", false};
// Per permission: its request was shown once, so the next grant opens the
// system's settings instead.
inline constexpr SettingFamily<bool> permissionPrompted{"permissions.didPrompt.", false};

// --- briefings (KRUI) ---
// Per recording type: the sections switched on, as their raw values; absent
// means the type's own sections.
inline constexpr SettingFamily<QStringList> briefingSections{"briefing.sections."};

} // namespace settings

} // namespace kr
