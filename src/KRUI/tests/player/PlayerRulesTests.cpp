// The player's pure rules: the clock text, the speed text and the stored speed.
#include "KRCore/Settings.h"
#include "KRCore/UserDefaults.h"
#include "player/LibraryPlayer.h"
#include "player/PlaybackSpeed.h"

#include <QLocale>
#include <gtest/gtest.h>
#include <limits>

using namespace kr::ui;

// The seconds are rounded first and split afterwards: 3599.4 becomes 3599 and reads 59:59, while
// 3599.5 becomes 3600 and reads 1:00:00. Splitting first could leave a 60 in the seconds. The
// leading part has no padding (0:59), but minutes after an hour have two digits (1:01:01).
TEST(LibraryPlayerClock, RoundsHalvesAwayFromZeroAndAddsHoursFromOneHourOn) {
    const struct {
        double seconds;
        const char* text;
    } cases[] = {
        {0, "0:00"},           {59.4, "0:59"},      {59.5, "1:00"},    {754, "12:34"},
        {3599.4, "59:59"},     {3599.5, "1:00:00"}, {3661, "1:01:01"}, {36000, "10:00:00"},
        {360000, "100:00:00"}, {0.49, "0:00"},      {600, "10:00"},    {7199.5, "2:00:00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LibraryPlayer::clock(c.seconds), QString::fromLatin1(c.text)) << c.seconds;
}

TEST(LibraryPlayerClock, ShowsZeroForNoNumberAndStopsAtItsLimit) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(LibraryPlayer::clock(std::numeric_limits<double>::quiet_NaN()),
              QStringLiteral("0:00"));
    EXPECT_EQ(LibraryPlayer::clock(-3), QStringLiteral("0:00"));
    EXPECT_EQ(LibraryPlayer::clock(-inf), QStringLiteral("0:00"));
    // Beyond any 64-bit count: the text stays a clock, never garbage.
    EXPECT_EQ(LibraryPlayer::clock(inf), LibraryPlayer::clock(1e15));
    // A finite number can be too large as well, so a test for infinity alone would not do:
    // converting such a double to an integer type is undefined in C++.
    EXPECT_EQ(LibraryPlayer::clock(1e300), LibraryPlayer::clock(1e15));
    // 277777777777 hours are 999999999997200 s; the 2800 s left over are 46 minutes and 40
    // seconds. The limit itself is thus still shown in full.
    EXPECT_EQ(LibraryPlayer::clock(1e15), QStringLiteral("277777777777:46:40"));
}

// An absent key counts as shown. The same defaults are asked again after each change, so the
// answer has to follow the value stored at that moment.
TEST(LibraryPlayerVisibility, IsShownUnlessTurnedOff) {
    kr::UserDefaults defaults;
    EXPECT_TRUE(LibraryPlayer::isVisible(defaults));
    defaults.set(kr::settings::showsPlayer.key(), false);
    EXPECT_FALSE(LibraryPlayer::isVisible(defaults));
    defaults.set(kr::settings::showsPlayer.key(), true);
    EXPECT_TRUE(LibraryPlayer::isVisible(defaults));
}

// Trailing zeros and a bare point are dropped (2.0 gives "2×"), and a rate without a short decimal
// form is cut to six digits, as 1/3 shows.
TEST(PlaybackSpeedText, IsTheShortestNumberWithAPointAndATimesSign) {
    const struct {
        double rate;
        const char* text;
    } cases[] = {{0.75, "0.75×"}, {1.0, "1×"},   {1.25, "1.25×"}, {1.5, "1.5×"},
                 {2.0, "2×"},     {1.1, "1.1×"}, {0.5, "0.5×"},   {1.0 / 3, "0.333333×"}};
    for (const auto& c : cases)
        EXPECT_EQ(PlaybackSpeed::text(c.rate), QString::fromUtf8(c.text)) << c.rate;
    // The table above has eight rates, so text() also has to cope with rates that the list of
    // choices does not offer.
    EXPECT_EQ(PlaybackSpeed::choices.size(), 5u);
}

// German writes 1,25 with a comma, so a text made with the default locale would fail here.
TEST(PlaybackSpeedText, KeepsThePointUnderACommaLocale) {
    // A default-constructed QLocale is a copy of the current default. That default holds for the
    // whole process, so it has to be put back for later tests; the check between is an EXPECT,
    // which lets the last line run even when it fails.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(PlaybackSpeed::text(1.25), QString::fromUtf8("1.25×"));
    QLocale::setDefault(before);
}

// The playable range runs from 0.5 to 4.0 with both ends included. A speed outside it is replaced
// by 1, not moved to the nearer end: 0.49 gives 1.0 and not 0.5. A number kept as text is still
// read as a number.
TEST(PlaybackSpeedStored, PlaysOnlyASpeedItCanKeepUpElseOne) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* name;
        nlohmann::json stored; // null: the key is absent
        double rate;
    } cases[] = {
        {"absent", nullptr, 1.0},
        {"listed", 1.5, 1.5},
        {"outside the list but playable", 1.1, 1.1},
        {"slowest", 0.5, 0.5},
        {"fastest", 4.0, 4.0},
        {"zero would stop playback", 0.0, 1.0},
        {"negative would reverse it", -1.0, 1.0},
        {"just below the slowest", 0.49, 1.0},
        {"far too fast", 50.0, 1.0},
        {"not a number", nan, 1.0},
        {"infinite", inf, 1.0},
        {"a whole number", 2, 2.0},
        {"a number written as text", "1.25", 1.25},
        {"a text", "fast", 1.0},
        {"a Boolean", true, 1.0},
    };
    for (const auto& c : cases) {
        // New defaults for each case, so that the absent key is truly absent and no earlier value
        // shows through.
        kr::UserDefaults defaults;
        if (!c.stored.is_null())
            defaults.set(kr::settings::playbackRate.key(), c.stored);
        EXPECT_EQ(PlaybackSpeed::stored(defaults), c.rate) << c.name;
    }
}
