#pragma once

#include "KRCore/JsonNesting.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

namespace kr {

// The user-defaults database: typed values in one JSON file, written atomically
// after every change. Values keep their JSON type, so readers can tell a stored
// string from a stored Boolean; the typed getters follow the usual defaults
// rules (a number or a "YES"/"true"-like string reads as a Boolean, and so on).
//
// One process-wide instance serves the application (standard()); tests inject
// their own with setStandard() or construct one on a file of their own.
class UserDefaults {
public:
    // An empty path keeps values in memory only.
    explicit UserDefaults(QString filePath = {});

    static std::shared_ptr<UserDefaults> standard();
    static void setStandard(std::shared_ptr<UserDefaults> defaults);
    // "$XDG_CONFIG_HOME/KestrelRoom/Defaults.json"
    static QString defaultFilePath();

    QString filePath() const { return path_; }

    // The stored value as it is, or absent.
    std::optional<nlohmann::json> object(const QString& key) const;
    bool contains(const QString& key) const { return object(key).has_value(); }

    // Typed reads. Absent when the key is missing or its value cannot be read as
    // the type; the "...IfPresent" forms are strict and take only the JSON type.
    std::optional<bool> boolValue(const QString& key) const;
    std::optional<double> doubleValue(const QString& key) const;
    // A JSON integer as it is; a number with a fraction, a Boolean or a
    // numeric string truncated toward zero; absent when the value does not
    // fit a 64-bit integer (or is not a number at all).
    std::optional<long long> integerValue(const QString& key) const;
    std::optional<QString> stringValue(const QString& key) const;
    std::optional<QStringList> stringArray(const QString& key) const;

    // Lenient reads with the usual defaults fall-backs (false, 0, ...).
    bool boolean(const QString& key) const { return boolValue(key).value_or(false); }
    double doubleOr(const QString& key, double fallback) const {
        return doubleValue(key).value_or(fallback);
    }

    void set(const QString& key, nlohmann::json value);
    void set(const QString& key, bool value) { set(key, nlohmann::json(value)); }
    void set(const QString& key, double value) { set(key, nlohmann::json(value)); }
    void set(const QString& key, int value) { set(key, nlohmann::json(value)); }
    void set(const QString& key, const QString& value) {
        set(key, nlohmann::json(value.toStdString()));
    }
    void set(const QString& key, const char* value) { set(key, nlohmann::json(value)); }
    void set(const QString& key, const QStringList& value);
    void remove(const QString& key);

    // Reads the file again (for values written by another instance); the
    // keys whose values differ are observed as changed.
    void reload();

    // Observes one key: `changed` runs after every set, removal or reload
    // that changes its value, on the thread that changed it, outside every
    // lock of this database, for as long as the returned handle is kept.
    // What changed a key is its one writer; any number observe it.
    using Observation = std::shared_ptr<void>;
    [[nodiscard]] Observation observe(const QString& key, std::function<void()> changed) const;

    // Why the file was refused: nested deeper than maxDepth or larger than
    // maxFileBytes. A refused file reads as empty defaults and is never
    // written over, so the user's file stays as it was; absent otherwise.
    std::optional<QString> problem() const;

    // Settings are a flat set of small values; a file beyond these limits was
    // not written by this application.
    static constexpr int maxDepth = json_nesting::maxDepth;
    static constexpr qint64 maxFileBytes = 4 * 1024 * 1024;

private:
    struct Observer {
        QString key;
        std::function<void()> changed;
    };

    void loadLocked();
    void persistLocked() const;
    // Tells the key's observers; never under mutex_.
    void notify(const QStringList& keys) const;

    QString path_;
    mutable std::mutex mutex_;
    nlohmann::json values_ = nlohmann::json::object();
    std::optional<QString> problem_;
    mutable std::mutex observersMutex_;
    mutable std::vector<std::weak_ptr<Observer>> observers_;
};

} // namespace kr
