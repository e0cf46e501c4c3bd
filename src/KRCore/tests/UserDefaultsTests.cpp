#include "KRCore/UserDefaults.h"
#include "KRTestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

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

TEST(UserDefaults, DamagedFileReadsAsEmptyAndIsReplacedOnWrite) {
    QTemporaryDir dir;
    const QString path = dir.path() + "/Defaults.json";
    kr::test::writeAll(path, "{\"library.showsPlayer\": tru");
    UserDefaults d(path);
    EXPECT_FALSE(d.contains("library.showsPlayer"));
    d.set("library.showsPlayer", false);
    EXPECT_EQ(UserDefaults(path).boolValue("library.showsPlayer"), false);
}
