/*
 * Checks which briefing sections are enabled for each recording type and how that choice is kept
 * in a defaults file. The tests change settings through one object and read the file back through
 * a second one, so only what reached the disk counts, while a signal spy counts the notifications.
 * A type with no stored entry has its own sections enabled, whereas a stored empty list means that
 * none are.
 */
#include "KRCore/Settings.h"
#include "KRCore/UserDefaults.h"
#include "text/BriefingSectionSettings.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kr;
using namespace kr::ui;

namespace {

// Gives plain strings in the given order, so that section lists compare directly with the lists
// kept in the file.
QStringList raw(const std::vector<BriefingSection>& sections) {
    QStringList out;
    for (BriefingSection s : sections)
        out.append(s.rawValue());
    return out;
}

// Settings over a real defaults file, reopened to read what was written.
struct SectionSettingsFixture {
    // The directory comes first because the path is made from it, and the defaults are opened on
    // that path. It is also destroyed last, taking the file with it.
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("Defaults.json"));
    std::shared_ptr<UserDefaults> defaults = std::make_shared<UserDefaults>(path);

    // Opens the file anew and does not ask the shared defaults, so a value still held only in
    // memory would not be found. No value means no entry, which differs from an empty list.
    std::optional<QStringList> stored(RecordingType type) const {
        return UserDefaults(path).stringArray(
            settings::briefingSections.key(RecordingType(type).rawValue()));
    }
};

} // namespace

TEST(BriefingSectionSettings, AFreshDatabaseEnablesEveryOwnSection) {
    SectionSettingsFixture f;
    BriefingSectionSettings settings(f.defaults);
    for (RecordingType::Case type : RecordingType::allCases())
        EXPECT_EQ(raw(settings.sections(type)), raw(RecordingType(type).sections()));
    // The key names data on disk: under another spelling, choices stored earlier would no longer
    // be found.
    EXPECT_EQ(settings::briefingSections.key(RecordingType(RecordingType::meeting).rawValue()),
              QStringLiteral("briefing.sections.meeting"));
}

TEST(BriefingSectionSettings, SwitchesStoreTheTypesListInItsOwnOrder) {
    SectionSettingsFixture f;
    BriefingSectionSettings settings(f.defaults);
    QSignalSpy changes(&settings, &BriefingSectionSettings::enabledByTypeChanged);

    settings.setEnabled(false, BriefingSection::risks, RecordingType::meeting);
    EXPECT_EQ(f.stored(RecordingType::meeting),
              (QStringList{"summary", "actionItems", "decisions"}));
    // Off and on again puts actionItems back in second place and not at the end, since the list
    // follows the type's order and not the order of the switches.
    settings.setEnabled(false, BriefingSection::actionItems, RecordingType::meeting);
    settings.setEnabled(true, BriefingSection::actionItems, RecordingType::meeting);
    EXPECT_EQ(f.stored(RecordingType::meeting),
              (QStringList{"summary", "actionItems", "decisions"}));
    settings.setEnabled(true, BriefingSection::risks, RecordingType::meeting);
    EXPECT_EQ(f.stored(RecordingType::meeting),
              (QStringList{"summary", "actionItems", "decisions", "risks"}));
    EXPECT_FALSE(f.stored(RecordingType::lecture)); // other types untouched
    // One notification for each of the four switches above.
    EXPECT_EQ(changes.count(), 4);

    // Switching on what is on still writes, and still notifies.
    SectionSettingsFixture g;
    BriefingSectionSettings fresh(g.defaults);
    QSignalSpy freshChanges(&fresh, &BriefingSectionSettings::enabledByTypeChanged);
    fresh.setEnabled(true, BriefingSection::keyPoints, RecordingType::other);
    // Nothing was stored for this type before; the switch writes out the full list that had been
    // implied until then.
    EXPECT_EQ(g.stored(RecordingType::other), (QStringList{"summary", "keyPoints"}));
    EXPECT_EQ(freshChanges.count(), 1);
}

TEST(BriefingSectionSettings, AllOffIsAnEmptyListThatSurvivesARestart) {
    SectionSettingsFixture f;
    {
        BriefingSectionSettings settings(f.defaults);
        for (BriefingSection s : RecordingType(RecordingType::interview).sections())
            settings.setEnabled(false, s, RecordingType::interview);
        EXPECT_TRUE(settings.sections(RecordingType::interview).empty());
    }
    // Compares equal only if an entry exists and is empty; a missing entry would fail here and
    // would bring the sections back on reopening.
    EXPECT_EQ(f.stored(RecordingType::interview), QStringList());
    BriefingSectionSettings reopened(std::make_shared<UserDefaults>(f.path));
    EXPECT_TRUE(reopened.sections(RecordingType::interview).empty());
    EXPECT_EQ(raw(reopened.sections(RecordingType::meeting)),
              raw(RecordingType(RecordingType::meeting).sections()));
}

TEST(BriefingSectionSettings, ForeignSectionsAreNeverEnabledNorWritten) {
    SectionSettingsFixture f;
    BriefingSectionSettings settings(f.defaults);
    QSignalSpy changes(&settings, &BriefingSectionSettings::enabledByTypeChanged);
    EXPECT_FALSE(settings.isEnabled(BriefingSection::examples, RecordingType::meeting));
    settings.setEnabled(true, BriefingSection::examples, RecordingType::meeting);
    // The refused switch does not even write the unchanged list, so the type still has no entry.
    EXPECT_FALSE(f.stored(RecordingType::meeting));
    EXPECT_EQ(changes.count(), 0);
}

TEST(BriefingSectionSettings, UnknownStoredValuesEnableNothingAndGoOnTheNextSwitch) {
    SectionSettingsFixture f;
    // Written past the settings object, so nothing filters it: "bogus" is no section at all, and
    // "examples" is one that a meeting does not have.
    f.defaults->set(
        settings::briefingSections.key(RecordingType(RecordingType::meeting).rawValue()),
        QStringList{"summary", "bogus", "examples", "risks"});
    BriefingSectionSettings settings(f.defaults);
    EXPECT_EQ(raw(settings.sections(RecordingType::meeting)), (QStringList{"summary", "risks"}));
    EXPECT_FALSE(settings.isEnabled(BriefingSection::examples, RecordingType::meeting));
    // The new list is built from the enabled sections alone, so decisions lands between summary
    // and risks, and both stray values disappear from the file.
    settings.setEnabled(true, BriefingSection::decisions, RecordingType::meeting);
    EXPECT_EQ(f.stored(RecordingType::meeting), (QStringList{"summary", "decisions", "risks"}));
}

TEST(BriefingSectionSettings, WritingTheSameMapNotifiesNobody) {
    SectionSettingsFixture f;
    BriefingSectionSettings settings(f.defaults);
    QSignalSpy changes(&settings, &BriefingSectionSettings::enabledByTypeChanged);
    // The map of a fresh object is already empty, so this assignment changes nothing.
    settings.setEnabledByType({});
    EXPECT_EQ(changes.count(), 0);
    settings.setEnabledByType({{RecordingType::other, QStringList{"summary"}}});
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(raw(settings.sections(RecordingType::other)), QStringList{"summary"});
}
