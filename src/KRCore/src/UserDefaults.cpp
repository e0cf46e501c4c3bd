#include "KRCore/UserDefaults.h"

#include "KRCore/AppFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cmath>

namespace kr {

namespace {
std::mutex g_standardMutex;
std::shared_ptr<UserDefaults> g_standard;

std::string keyOf(const QString& key) {
    return key.toStdString();
}

// A string's Boolean value: leading whitespace, a sign and zeros are skipped;
// then "Y", "y", "T", "t" or a digit 1-9 means true.
bool stringBool(const std::string& s) {
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r'))
        ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        ++i;
    while (i < s.size() && s[i] == '0')
        ++i;
    if (i >= s.size())
        return false;
    const char c = s[i];
    return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

std::optional<double> stringDouble(const std::string& s) {
    const QString q = QString::fromStdString(s).trimmed();
    bool ok = false;
    const double d = q.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return d;
}
} // namespace

UserDefaults::UserDefaults(QString filePath) : path_(std::move(filePath)) {
    std::lock_guard lock(mutex_);
    loadLocked();
}

QString UserDefaults::defaultFilePath() {
    return AppFolders::configHome() + QStringLiteral("/KestrelRoom/Defaults.json");
}

std::shared_ptr<UserDefaults> UserDefaults::standard() {
    std::lock_guard lock(g_standardMutex);
    if (!g_standard)
        g_standard = std::make_shared<UserDefaults>(defaultFilePath());
    return g_standard;
}

void UserDefaults::setStandard(std::shared_ptr<UserDefaults> defaults) {
    std::lock_guard lock(g_standardMutex);
    g_standard = std::move(defaults);
}

void UserDefaults::loadLocked() {
    values_ = nlohmann::json::object();
    if (path_.isEmpty())
        return;
    QFile file(path_);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = file.readAll();
    // A damaged file reads as empty defaults; it is replaced on the next write.
    auto parsed =
        nlohmann::json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
    if (parsed.is_object())
        values_ = std::move(parsed);
}

void UserDefaults::reload() {
    std::lock_guard lock(mutex_);
    loadLocked();
}

void UserDefaults::persistLocked() const {
    if (path_.isEmpty())
        return;
    AppFolders::makePrivateFolder(QFileInfo(path_).absolutePath());
    const std::string text = values_.dump(2);
    AppFolders::writeFileAtomically(path_, QByteArray::fromStdString(text));
}

std::optional<nlohmann::json> UserDefaults::object(const QString& key) const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(keyOf(key));
    if (it == values_.end() || it->is_null())
        return std::nullopt;
    return *it;
}

std::optional<bool> UserDefaults::boolValue(const QString& key) const {
    const auto v = object(key);
    if (!v)
        return std::nullopt;
    if (v->is_boolean())
        return v->get<bool>();
    if (v->is_number())
        return v->get<double>() != 0.0;
    if (v->is_string())
        return stringBool(v->get<std::string>());
    return std::nullopt;
}

std::optional<double> UserDefaults::doubleValue(const QString& key) const {
    const auto v = object(key);
    if (!v)
        return std::nullopt;
    if (v->is_boolean())
        return v->get<bool>() ? 1.0 : 0.0;
    if (v->is_number())
        return v->get<double>();
    if (v->is_string())
        return stringDouble(v->get<std::string>());
    return std::nullopt;
}

std::optional<long long> UserDefaults::integerValue(const QString& key) const {
    const auto d = doubleValue(key);
    if (!d || !std::isfinite(*d))
        return std::nullopt;
    return static_cast<long long>(std::trunc(*d));
}

std::optional<QString> UserDefaults::stringValue(const QString& key) const {
    const auto v = object(key);
    if (!v)
        return std::nullopt;
    if (v->is_string())
        return QString::fromStdString(v->get<std::string>());
    if (v->is_number_integer())
        return QString::number(v->get<long long>());
    if (v->is_number())
        return QString::number(v->get<double>());
    return std::nullopt;
}

std::optional<QStringList> UserDefaults::stringArray(const QString& key) const {
    const auto v = object(key);
    if (!v || !v->is_array())
        return std::nullopt;
    QStringList out;
    for (const auto& e : *v) {
        if (!e.is_string())
            return std::nullopt;
        out.append(QString::fromStdString(e.get<std::string>()));
    }
    return out;
}

void UserDefaults::set(const QString& key, nlohmann::json value) {
    std::lock_guard lock(mutex_);
    values_[keyOf(key)] = std::move(value);
    persistLocked();
}

void UserDefaults::set(const QString& key, const QStringList& value) {
    nlohmann::json arr = nlohmann::json::array();
    for (const auto& s : value)
        arr.push_back(s.toStdString());
    set(key, std::move(arr));
}

void UserDefaults::remove(const QString& key) {
    std::lock_guard lock(mutex_);
    values_.erase(keyOf(key));
    persistLocked();
}

} // namespace kr
