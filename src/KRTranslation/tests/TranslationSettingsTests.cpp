// The translation preferences in the user-defaults database.
#include "KRCore/Settings.h"
#include "KRTranslation/TranslationModel.h"
#include "KRTranslation/TranslationSettings.h"
#include "TranslationTestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <limits>

using namespace kr;
using namespace kr::translation;
using kr::test::lang;
using kr::test::SignalCount;

namespace {

// Built without a path, unlike the store in the restart test. Each call gives a new, empty one, so
// no case sees what another has stored.
std::shared_ptr<UserDefaults> memoryDefaults() {
    return std::make_shared<UserDefaults>();
}

} // namespace

TEST(TranslationSettings, EmptyDatabaseGivesTheDefaultsAndWritesNothing) {
    auto defaults = memoryDefaults();
    // The second argument says whether translation is supported here; it affects isActive, not
    // what is read or stored.
    TranslationSettings settings(defaults, true);
    EXPECT_FALSE(settings.isEnabled());
    EXPECT_TRUE(settings.lastSource().isAuto());
    EXPECT_EQ(settings.lastTarget(), TranslationModel::defaultTarget());
    EXPECT_EQ(settings.retranslateInterval(), 10);
    // Reading a default must not store it, so that a key in the database means that a value was
    // really assigned.
    for (const QString& key :
         {settings::translationEnabled.key(), settings::retranslateInterval.key(),
          settings::lastSourceLanguage.key(), settings::lastTargetLanguage.key()})
        EXPECT_FALSE(defaults->contains(key)) << key.toStdString();
}

TEST(TranslationSettings, StoredIntervalsAreHeldToTheirRangeOnReading) {
    // Values above zero are brought to the nearest end of 3 to 60: 1 becomes 3, 100 becomes 60,
    // and 25.5 stays. Zero, negative, infinite and non-numeric values give the default of 10
    // instead, so -5 does not become 3 and infinity does not become 60.
    const struct {
        nlohmann::json stored;
        double expected;
    } cases[] = {
        {0, 10},      {-5, 10},     {1, 3},
        {100, 60},    {25.5, 25.5}, {std::numeric_limits<double>::infinity(), 10},
        {"fast", 10},
    };
    for (const auto& c : cases) {
        auto defaults = memoryDefaults();
        // Written straight to the store, past the setter, because the limits have to hold for
        // values that the setter never saw.
        defaults->set(settings::retranslateInterval.key(), c.stored);
        EXPECT_EQ(TranslationSettings(defaults, true).retranslateInterval(), c.expected)
            << c.stored.dump();
    }
}

TEST(TranslationSettings, AssignedIntervalsAreHeldToTheirRange) {
    // Both ends belong to the range: 3 and 60 are kept, while 2 and 61 move to the nearest end.
    const struct {
        double assigned;
        double expected;
    } cases[] = {{2, 3}, {61, 60}, {100, 60}, {3, 3}, {10, 10}, {60, 60}};
    for (const auto& c : cases) {
        auto defaults = memoryDefaults();
        TranslationSettings settings(defaults, true);
        settings.setRetranslateInterval(c.assigned);
        EXPECT_EQ(settings.retranslateInterval(), c.expected) << c.assigned;
        // The limited value is what gets stored, not the assigned one: after assigning 100 the
        // database holds 60.
        EXPECT_EQ(defaults->doubleValue(settings::retranslateInterval.key()), c.expected);
    }
}

TEST(TranslationSettings, EveryAssignmentWritesButOnlyChangesNotify) {
    auto defaults = memoryDefaults();
    TranslationSettings settings(defaults, true);
    SignalCount enabled(&settings, &TranslationSettings::isEnabledChanged);
    SignalCount interval(&settings, &TranslationSettings::retranslateIntervalChanged);
    SignalCount target(&settings, &TranslationSettings::lastTargetChanged);
    // These three assignments repeat the values already in force, on an empty database. No signal
    // may follow, yet each value has to be stored.
    settings.setEnabled(false);
    settings.setRetranslateInterval(10);
    settings.setLastTarget(settings.lastTarget());
    // Counts cannot be negative, so a sum of zero means that none of the three signals was sent.
    EXPECT_EQ(enabled.count() + interval.count() + target.count(), 0);
    EXPECT_EQ(defaults->boolValue(settings::translationEnabled.key()), false);
    EXPECT_EQ(defaults->doubleValue(settings::retranslateInterval.key()), 10);
    EXPECT_EQ(defaults->stringValue(settings::lastTargetLanguage.key()),
              settings.lastTarget().identifier());

    settings.setEnabled(true);
    settings.setLastSource(lang("de"));
    settings.setLastTarget(lang("ja"));
    EXPECT_EQ(enabled.count(), 1);
    EXPECT_EQ(target.count(), 1);
    // A second object over the same store has no state from the first, so what it reports must
    // have come from the database.
    TranslationSettings reread(defaults, true);
    EXPECT_TRUE(reread.isEnabled());
    EXPECT_EQ(reread.lastSource(), lang("de"));
    EXPECT_EQ(reread.lastTarget(), lang("ja"));
}

TEST(TranslationSettings, ActiveOnlyWhereTranslationIsSupported) {
    auto defaults = memoryDefaults();
    TranslationSettings unsupported(defaults, false);
    // The preference is stored even where translation is unsupported, but isActive needs both. The
    // second object below reads the same store and is active without a further assignment.
    unsupported.setEnabled(true);
    EXPECT_FALSE(unsupported.isActive());
    EXPECT_EQ(defaults->boolValue(settings::translationEnabled.key()), true);
    TranslationSettings supported(defaults, true);
    EXPECT_TRUE(supported.isActive());
}

// A stored language reaches the translation service, so only languages of the
// list are taken; anything else is matched as a code would be.
TEST(TranslationSettings, StoredLanguagesAreMatchedToTheList) {
    // "EN" is matched regardless of case, zh-TW leads to zh-Hant and pt to pt-BR. What matches
    // nothing falls back: a source to automatic, a target to the default target.
    const struct {
        const char* source;
        const char* target;
        const char* expectedSource;
        std::optional<const char*> expectedTarget; // none: the default target
    } cases[] = {
        {"", "es", "", "es"},
        {"EN", "zh-TW", "en", "zh-Hant"},
        {"xx", "../../etc", "", std::nullopt},
        {"pt", "pt-BR", "pt-BR", "pt-BR"},
    };
    for (const auto& c : cases) {
        auto defaults = memoryDefaults();
        // Stored directly as raw text, since the setters take a language and not an arbitrary
        // string.
        defaults->set(settings::lastSourceLanguage.key(), c.source);
        defaults->set(settings::lastTargetLanguage.key(), c.target);
        TranslationSettings settings(defaults, true);
        EXPECT_EQ(settings.lastSource(), lang(c.expectedSource)) << c.source;
        EXPECT_EQ(settings.lastTarget(),
                  c.expectedTarget ? lang(*c.expectedTarget) : TranslationModel::defaultTarget())
            << c.target;
    }
}

TEST(TranslationSettings, ValuesSurviveARestartInTheFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Defaults.json"));
    {
        // The block ends the first settings object, and its store with it, before the file is read
        // again.
        TranslationSettings settings(std::make_shared<UserDefaults>(path), true);
        settings.setEnabled(true);
        settings.setRetranslateInterval(7);
    }
    // A new store on the same path shares no memory with the first, so both values can only come
    // from the file.
    TranslationSettings settings(std::make_shared<UserDefaults>(path), true);
    EXPECT_TRUE(settings.isEnabled());
    EXPECT_EQ(settings.retranslateInterval(), 7);
}
