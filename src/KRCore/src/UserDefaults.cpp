/*
 * Holds settings as one JSON object in memory, backed by a file, and offers typed reads and change
 * notifications. The constructor and reload() fill the object through loadLocked(); set() and
 * remove() change it and call persistLocked() while holding mutex_. Observers are called only
 * after that lock is released. A file refused while loading leaves its reason in problem_, which
 * stops writes to disk until a later load clears it. The typed reads start from object() and work
 * on the copy it returns.
 */
#include "KRCore/UserDefaults.h"

#include "KRCore/AppFolders.h"
#include "KRCore/JsonNesting.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtGlobal>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>

namespace kr {

namespace {
// Guards only the shared pointer below; the settings have their own mutex in each instance.
std::mutex g_standardMutex;
std::shared_ptr<UserDefaults> g_standard;

std::string keyOf(const QString& key) {
    return key.toStdString();
}

// A string's Boolean value: leading whitespace, a sign and zeros are skipped;
// then "Y", "y", "T", "t" or a digit 1-9 means true.
bool stringBool(const std::string& s) {
    // Example: " -01" skips the space, the sign and the zero, and "1" makes it true. "0" runs out
    // of characters and "no" stops at "n", so both are false.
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

// The file's text: indented for the reader of the file, unless indenting would
// make it larger than a settings file may be (deep values gain two spaces a
// level on every line).
std::string fileText(const nlohmann::json& values) {
    std::string compact = values.dump();
    // Above an eighth of the limit the indented copy is not even built; below it the real indented
    // size decides.
    if (static_cast<qint64>(compact.size()) > UserDefaults::maxFileBytes / 8)
        return compact;
    std::string indented = values.dump(2);
    return static_cast<qint64>(indented.size()) <= UserDefaults::maxFileBytes ? indented : compact;
}

// Reads the number in the C locale, so the decimal separator is a point whatever the user's
// language. The whole string must be a number: "12 px" and an empty string give nothing.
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

// The instance is made and its file read under the lock, so threads that race for the first call
// all get the same one.
std::shared_ptr<UserDefaults> UserDefaults::standard() {
    std::lock_guard lock(g_standardMutex);
    if (!g_standard)
        g_standard = std::make_shared<UserDefaults>(defaultFilePath());
    return g_standard;
}

// Code that already holds the old instance keeps using it. After a null pointer, the next
// standard() makes a new instance over the default path.
void UserDefaults::setStandard(std::shared_ptr<UserDefaults> defaults) {
    std::lock_guard lock(g_standardMutex);
    g_standard = std::move(defaults);
}

// mutex_ must be held. Values and problem_ are reset first, so every early return below leaves
// empty settings, never a mixture with the previous ones.
void UserDefaults::loadLocked() {
    values_ = nlohmann::json::object();
    problem_.reset();
    if (path_.isEmpty())
        return;
    // Setting problem_ is what protects the refused file: persistLocked() writes nothing while it
    // is set.
    const auto refuse = [&](const QString& why) {
        problem_ = QStringLiteral("The settings file %1 was not read: %2. It is kept as it is; "
                                  "settings changed now last until the application quits.")
                       .arg(path_, why);
        qWarning("%s", qUtf8Printable(*problem_));
    };
    // A settings file is a regular file of a few kilobytes; whatever else
    // the path names is neither waited on nor read to its end.
    const AppFolders::SmallFileRead file = AppFolders::readSmallFile(path_, maxFileBytes);
    using Outcome = AppFolders::SmallFileRead::Outcome;
    switch (file.outcome) {
    case Outcome::read:
        break;
    // A missing file is no problem, so problem_ stays unset and the first change creates the file.
    case Outcome::missing:
        return;
    case Outcome::notRegular:
        refuse(QStringLiteral("it is not a regular file"));
        return;
    case Outcome::tooLarge:
        refuse(QStringLiteral("it is larger than %1 bytes").arg(maxFileBytes));
        return;
    case Outcome::failed:
        refuse(file.error);
        return;
    }
    const QByteArray& bytes = file.bytes;
    // The parsed value is copied and written out recursively, and a file of
    // a few kilobytes nested thousands deep would overflow the stack there or
    // be rewritten, indented, a thousandfold larger.
    if (json_nesting::nestsDeeperThan(
            std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
            maxDepth)) {
        refuse(QStringLiteral("its values nest deeper than %1 levels").arg(maxDepth));
        return;
    }
    // A damaged file reads as empty defaults; it is replaced on the next write.
    auto parsed =
        nlohmann::json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
    // With exceptions off, bad syntax yields a discarded value. That, and valid JSON that is not
    // an object, such as [1], fail this test and leave the settings empty.
    if (parsed.is_object())
        values_ = std::move(parsed);
}

// Compares the settings before and after loading. With {a:1, b:2} before and {b:3, c:4} after, the
// first loop reports a as gone and b as different, and the second reports c as new. If the file is
// now refused, all earlier keys are reported as changed.
void UserDefaults::reload() {
    QStringList changed;
    {
        std::lock_guard lock(mutex_);
        const nlohmann::json before = values_;
        loadLocked();
        for (const auto& [key, value] : before.items()) {
            const auto now = values_.find(key);
            if (now == values_.end() || *now != value)
                changed.push_back(QString::fromStdString(key));
        }
        for (const auto& [key, value] : values_.items()) {
            if (!before.contains(key))
                changed.push_back(QString::fromStdString(key));
        }
    }
    // The lock is released by now, so a callback can read or change these settings without
    // deadlock.
    notify(changed);
}

// The list keeps only a weak pointer, so the observation lasts as long as the caller holds the
// returned handle, and dropping the handle ends it. Expired entries are swept out here, when a new
// one is added.
UserDefaults::Observation UserDefaults::observe(const QString& key,
                                                std::function<void()> changed) const {
    auto observer = std::make_shared<Observer>(Observer{key, std::move(changed)});
    std::lock_guard lock(observersMutex_);
    std::erase_if(observers_, [](const std::weak_ptr<Observer>& o) { return o.expired(); });
    observers_.push_back(observer);
    return observer;
}

void UserDefaults::notify(const QStringList& keys) const {
    if (keys.isEmpty())
        return;
    // Strong pointers keep the observers alive until their callbacks have run, even if a handle is
    // dropped meanwhile. Calling them outside observersMutex_ lets a callback register another
    // observer. Callbacks run on the thread that made the change.
    std::vector<std::shared_ptr<Observer>> told;
    {
        std::lock_guard lock(observersMutex_);
        for (const auto& weak : observers_) {
            if (auto observer = weak.lock(); observer && keys.contains(observer->key))
                told.push_back(std::move(observer));
        }
    }
    for (const auto& observer : told)
        observer->changed();
}

std::optional<QString> UserDefaults::problem() const {
    std::lock_guard lock(mutex_);
    return problem_;
}

// mutex_ must be held. An empty path means settings that live in memory only.
void UserDefaults::persistLocked() const {
    if (path_.isEmpty() || problem_)
        return;
    const std::string text = fileText(values_);
    // What could not be read back is not written either.
    if (static_cast<qint64>(text.size()) > maxFileBytes) {
        qWarning("The settings were not saved: they would take more than %lld bytes.",
                 static_cast<long long>(maxFileBytes));
        return;
    }
    // The folder comes first because the atomic write fails when its folder is missing.
    AppFolders::makePrivateFolder(QFileInfo(path_).absolutePath());
    AppFolders::writeFileAtomically(path_, QByteArray::fromStdString(text));
}

// A stored null counts as absent. The value is copied under the lock, so the caller can go on
// using it while other threads write.
std::optional<nlohmann::json> UserDefaults::object(const QString& key) const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(keyOf(key));
    if (it == values_.end() || it->is_null())
        return std::nullopt;
    return *it;
}

// Any nonzero number is true. An unrecognized string is false, not absent; only arrays and objects
// give nothing.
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
    const auto v = object(key);
    if (!v)
        return std::nullopt;
    // Integers as integers: through a double, 2^63 - 1 would read as 2^63.
    if (v->is_number_unsigned()) {
        const auto u = v->get<std::uint64_t>();
        // Larger values are refused, since converting them would turn them negative.
        if (u > static_cast<std::uint64_t>(std::numeric_limits<long long>::max()))
            return std::nullopt;
        return static_cast<long long>(u);
    }
    // Unsigned numbers also pass this test, so their range check has to come before it.
    if (v->is_number_integer())
        return v->get<std::int64_t>();
    if (v->is_string()) {
        bool ok = false;
        const long long n = QString::fromStdString(v->get<std::string>()).trimmed().toLongLong(&ok);
        if (ok)
            return n;
    }
    // Takes what is not a plain integer: "3.9" fails toLongLong(), reads as 3.9 here and is cut to
    // 3, while -3.9 gives -3 and true gives 1.
    const auto d = doubleValue(key);
    // Whole numbers of magnitude 2^63 or more do not fit; the parser keeps
    // integers it cannot hold as doubles, so such a double stands for one.
    constexpr double limit = 9223372036854775808.0; // 2^63
    // Written as a negated "less than" so that NaN, for which every such comparison is false, is
    // refused as well.
    if (!d || !(std::fabs(*d) < limit))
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
    // QString::number() keeps six significant digits by default, so 0.1234567 reads as "0.123457".
    if (v->is_number())
        return QString::number(v->get<double>());
    return std::nullopt;
}

// All or nothing: one element that is not a string voids the whole list. An empty array gives an
// empty list, which is distinct from no value.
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
    bool changed = false;
    {
        std::lock_guard lock(mutex_);
        const auto k = keyOf(key);
        const auto it = values_.find(k);
        // Must be worked out before the assignment below replaces the old value. Setting an equal
        // value still writes the file but notifies nobody.
        changed = it == values_.end() || *it != value;
        values_[k] = std::move(value);
        persistLocked();
    }
    if (changed)
        notify({key});
}

void UserDefaults::set(const QString& key, const QStringList& value) {
    // Starts as an explicit array so that an empty list is stored as []. A default-made value
    // would stay null, which object() reads as absent.
    nlohmann::json arr = nlohmann::json::array();
    for (const auto& s : value)
        arr.push_back(s.toStdString());
    set(key, std::move(arr));
}

void UserDefaults::remove(const QString& key) {
    bool changed = false;
    {
        std::lock_guard lock(mutex_);
        // Observers hear of a removal only if the key was there; the file is written either way.
        changed = values_.erase(keyOf(key)) > 0;
        persistLocked();
    }
    if (changed)
        notify({key});
}

} // namespace kr
