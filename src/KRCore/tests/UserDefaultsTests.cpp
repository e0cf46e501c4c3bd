#include "KRCore/UserDefaults.h"
#include "KRTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <chrono>
#include <fcntl.h>
#include <future>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

using kr::UserDefaults;

TEST(UserDefaults, ValuesSurviveReopeningAndKeepTheirType) {
    QTemporaryDir dir;
    const QString path = dir.path() + "/KestrelRoom/Defaults.json";
    {
        UserDefaults d(path);
        d.set("capture.instantRecording", true);
        d.set("capture.audioSource", "microphone");
        d.set("translation.retranslateInterval", 12.5);
        d.set("briefing.sections.meeting", QStringList{"summary", "decisions"});
    }
    UserDefaults d(path);
    EXPECT_EQ(d.boolValue("capture.instantRecording"), true);
    EXPECT_EQ(d.stringValue("capture.audioSource"), QStringLiteral("microphone"));
    EXPECT_EQ(d.doubleValue("translation.retranslateInterval"), 12.5);
    EXPECT_EQ(d.stringArray("briefing.sections.meeting"), (QStringList{"summary", "decisions"}));
    EXPECT_TRUE(d.object("capture.instantRecording")->is_boolean());
    EXPECT_TRUE(d.object("capture.audioSource")->is_string());
    EXPECT_FALSE(d.contains("missing"));
    d.remove("capture.audioSource");
    EXPECT_FALSE(UserDefaults(path).contains("capture.audioSource"));
    // Only the file itself is left behind: no temporary files.
    EXPECT_EQ(QDir(dir.path() + "/KestrelRoom").entryList(QDir::Files | QDir::Hidden),
              QStringList{"Defaults.json"});
}

TEST(UserDefaults, TypedReadsFollowTheDefaultsConversions) {
    UserDefaults d;
    struct Case {
        nlohmann::json stored;
        std::optional<bool> asBool;
        std::optional<double> asDouble;
    } cases[] = {
        {true, true, 1.0},
        {0, false, 0.0},
        {2.5, true, 2.5},
        {"YES", true, std::nullopt},
        {"true", true, std::nullopt},
        {"no", false, std::nullopt},
        {"  0042", true, 42.0},
        {"0", false, 0.0},
        {nlohmann::json::array(), std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        d.set("k", c.stored);
        EXPECT_EQ(d.boolValue("k"), c.asBool) << c.stored.dump();
        EXPECT_EQ(d.doubleValue("k"), c.asDouble) << c.stored.dump();
    }
    d.set("k", 60);
    EXPECT_EQ(d.stringValue("k"), QStringLiteral("60"));
    EXPECT_EQ(d.integerValue("k"), 60);
    d.set("k", true);
    EXPECT_EQ(d.stringValue("k"), std::nullopt);
}

// Integers come from the file as written there: the largest 64-bit integer
// reads as itself, and what no 64-bit integer holds reads as missing, not as
// a wrapped or undefined value.
TEST(UserDefaults, IntegerReadsKeepEveryInt64AndRefuseWhatDoesNotFit) {
    QTemporaryDir dir;
    const QString path = dir.filePath("Defaults.json");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(R"({"max": 9223372036854775807, "min": -9223372036854775808,
                "above": 9223372036854775808, "below": -9223372036854775809,
                "unsigned": 18446744073709551615, "beyond": 18446744073709551616,
                "huge": 1e300, "tiny": -1e300, "twoTo63": 9.223372036854775808e18,
                "fraction": 2.9, "negative": -2.9, "yes": true,
                "text": " 9223372036854775807 ", "textAbove": "9223372036854775808",
                "textFraction": "2.9", "textHuge": "1e300", "words": "ten"})");
    f.close();
    const UserDefaults d(path);
    const std::pair<const char*, std::optional<long long>> cases[] = {
        {"max", std::numeric_limits<long long>::max()},
        {"min", std::numeric_limits<long long>::min()},
        {"above", std::nullopt},
        {"below", std::nullopt},
        {"unsigned", std::nullopt},
        {"beyond", std::nullopt},
        {"huge", std::nullopt},
        {"tiny", std::nullopt},
        {"twoTo63", std::nullopt},
        {"fraction", 2},
        {"negative", -2},
        {"yes", 1},
        {"text", std::numeric_limits<long long>::max()},
        {"textAbove", std::nullopt},
        {"textFraction", 2},
        {"textHuge", std::nullopt},
        {"words", std::nullopt},
        {"missing", std::nullopt},
    };
    for (const auto& [key, expected] : cases)
        EXPECT_EQ(d.integerValue(key), expected) << key;
}

TEST(UserDefaults, DamagedFileReadsAsEmptyAndIsReplacedOnWrite) {
    QTemporaryDir dir;
    const QString path = dir.path() + "/Defaults.json";
    kr::test::writeAll(path, "{\"library.showsPlayer\": tru");
    UserDefaults d(path);
    EXPECT_FALSE(d.contains("library.showsPlayer"));
    d.set("library.showsPlayer", false);
    EXPECT_EQ(UserDefaults(path).boolValue("library.showsPlayer"), false);
}

namespace {

QByteArray nested(int depth, const QByteArray& inner = "1") {
    return "{\"k\": " + QByteArray(depth, '[') + inner + QByteArray(depth, ']') + "}";
}

} // namespace

// The parsed value is copied and written out recursively, and indenting
// multiplies the size of a deep value: such a file is refused and kept.
TEST(UserDefaults, AFileNestedTooDeepIsRefusedAndKept) {
    struct Case {
        const char* name;
        QByteArray text;
        bool refused;
    };
    const std::vector<Case> cases = {
        {"as deep as allowed", nested(UserDefaults::maxDepth - 1), false},
        {"one level deeper", nested(UserDefaults::maxDepth), true},
        {"30,000 levels", nested(30'000), true},
        {"400,000 levels", nested(400'000), true},
        {"brackets inside a string do not count",
         "{\"k\": \"" + QByteArray(100'000, '[') + "\\\"\"}", false},
        {"larger than a settings file may be",
         "{\"k\": \"" + QByteArray(UserDefaults::maxFileBytes, 'x') + "\"}", true},
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        const QString path = dir.path() + "/Defaults.json";
        ASSERT_TRUE(kr::test::writeAll(path, c.text));
        UserDefaults d(path);
        EXPECT_EQ(d.problem().has_value(), c.refused) << c.name;
        EXPECT_EQ(d.contains("k"), !c.refused) << c.name;
        d.set("other", true);
        EXPECT_EQ(d.boolValue("other"), true) << c.name;
        if (c.refused) {
            EXPECT_TRUE(d.problem()->contains(path)) << c.name;
            EXPECT_EQ(kr::test::readAll(path), c.text) << c.name;
        } else {
            EXPECT_EQ(UserDefaults(path).boolValue("other"), true) << c.name;
        }
    }
}

TEST(UserDefaults, WrittenFileStaysNearTheSizeOfItsValues) {
    QTemporaryDir dir;
    const QString path = dir.path() + "/Defaults.json";
    // 200 KB of numbers 60 levels deep: indented, every one would take a line
    // of 120 spaces.
    QByteArray many = "1";
    for (int i = 0; i < 100'000; ++i)
        many += ",1";
    ASSERT_TRUE(kr::test::writeAll(path, nested(60, many)));
    UserDefaults d(path);
    ASSERT_FALSE(d.problem());
    d.set("other", true);
    const qint64 written = QFileInfo(path).size();
    EXPECT_LT(written, 2 * many.size());
    UserDefaults again(path);
    EXPECT_EQ(again.object("k"), d.object("k"));
    EXPECT_EQ(again.boolValue("other"), true);
}

// Whatever stands at the path, reading neither waits on it nor reads it to
// its end, and what is refused stays where it is.
TEST(UserDefaults, AFileThatIsNotARegularFileIsRefusedWithoutWaiting) {
    QTemporaryDir dir;
    const QString fifo = dir.path() + "/fifo.json";
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString zero = dir.path() + "/zero.json";
    ASSERT_TRUE(QFile::link("/dev/zero", zero));
    const QString folder = dir.path() + "/folder.json";
    ASSERT_TRUE(QDir().mkdir(folder));
    for (const QString& path : {fifo, zero, folder}) {
        auto opened = std::async(std::launch::async, [&] {
            auto d = std::make_unique<UserDefaults>(path);
            d->set("k", true);
            return d;
        });
        if (opened.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
            ADD_FAILURE() << path.toStdString() << " blocks";
            const int w = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
            if (w >= 0)
                ::close(w);
        }
        const auto d = opened.get();
        EXPECT_TRUE(d->problem()) << path.toStdString();
        EXPECT_EQ(d->boolValue("k"), true) << path.toStdString();
    }
    EXPECT_TRUE(QFileInfo(fifo).exists() && !QFileInfo(fifo).isFile());
    EXPECT_TRUE(QFileInfo(zero).isSymLink());
    EXPECT_TRUE(QFileInfo(folder).isDir());
}

// A setting has one writer and any number of observers: each is told of
// every change of its key's value (a set, a removal, a reload that finds
// another value), not of a write of the same value nor of another key, and
// no more once it lets its handle go.
TEST(UserDefaults, ObserversAreToldOfEachChangeOfTheirKey) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Defaults.json"));
    UserDefaults defaults(path);
    int shown = 0, other = 0, second = 0;
    auto showing = defaults.observe(QStringLiteral("library.showsPlayer"), [&] { ++shown; });
    auto watching = defaults.observe(QStringLiteral("library.other"), [&] { ++other; });
    auto again = defaults.observe(QStringLiteral("library.showsPlayer"), [&] { ++second; });

    defaults.set(QStringLiteral("library.showsPlayer"), false);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(second, 1) << "any number observe one key";
    defaults.set(QStringLiteral("library.showsPlayer"), false);
    EXPECT_EQ(shown, 1) << "the same value again is no change";
    defaults.set(QStringLiteral("library.showsPlayer"), true);
    EXPECT_EQ(shown, 2);
    defaults.remove(QStringLiteral("library.showsPlayer"));
    EXPECT_EQ(shown, 3);
    defaults.remove(QStringLiteral("library.showsPlayer"));
    EXPECT_EQ(shown, 3) << "nothing removed";
    EXPECT_EQ(other, 0);

    // Another instance writes the file; a reload tells what it changed.
    UserDefaults(path).set(QStringLiteral("library.showsPlayer"), false);
    defaults.reload();
    EXPECT_EQ(shown, 4);
    EXPECT_EQ(other, 0);
    defaults.reload();
    EXPECT_EQ(shown, 4) << "read again unchanged";

    again.reset();
    defaults.set(QStringLiteral("library.showsPlayer"), true);
    EXPECT_EQ(shown, 5);
    EXPECT_EQ(second, 4) << "a handle let go observes no more";
}
