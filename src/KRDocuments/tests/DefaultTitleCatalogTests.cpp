// Default titles in every shipped language, and recognised after a change of
// language, time zone or region.
#include "KRCore/Identifiers.h"
#include "KRDocuments/DefaultTitleCatalog.h"

#include <gtest/gtest.h>

using namespace kr;

namespace {

// 2025-01-05 15:04:27 UTC, a few seconds into the minute.
const Date titleStart = Date::fromUnixSeconds(1736089467.25);

} // namespace

// The stamp stops at the minute, so the seconds of the start time leave no trace. The locale
// passed in decides the order of the date's parts and the 12- or 24-hour clock. The English text
// has a narrow no-break space (U+202F) before PM, which an ordinary space would not match.
TEST(DefaultTitles, StampsAreMediumDateAndShortTimeInTheLocale) {
    DefaultTitleCatalog utc(QString(), QStringLiteral("UTC"));
    const struct {
        const char* locale;
        const char* stamp;
    } cases[] = {
        {"en", "Jan 5, 2025, 3:04\u202fPM"}, {"en-GB", "5 Jan 2025, 15:04"},
        {"de", "05.01.2025, 15:04"},         {"ja", "2025/01/05 15:04"},
        {"fr", "5 janv. 2025, 15:04"},       {"pt", "5 de jan. de 2025, 15:04"},
    };
    for (const auto& k : cases)
        EXPECT_EQ(utc.stamp(titleStart, QString::fromLatin1(k.locale)), QString::fromUtf8(k.stamp))
            << k.locale;
    // The catalog's time zone, not the user's, decides the clock.
    DefaultTitleCatalog tokyo(QString(), QStringLiteral("Asia/Tokyo"));
    // Tokyo is nine hours ahead of UTC, so 15:04 on 5 January becomes 00:04 on the 6th: the date
    // moves with the clock.
    EXPECT_EQ(tokyo.stamp(titleStart, "de"), QStringLiteral("06.01.2025, 00:04"));
}

TEST(DefaultTitles, EachLanguageHasItsOwnTitleWithTheRegionsFormat) {
    // The catalog's region replaces the one in the language code, so pt-BR becomes pt-AT, while a
    // script such as Hant stays. With no region given, the code still loses its own.
    DefaultTitleCatalog austria(QStringLiteral("AT"), QStringLiteral("UTC"));
    EXPECT_EQ(austria.localeIdentifier("de"), QStringLiteral("de-AT"));
    EXPECT_EQ(austria.localeIdentifier("pt-BR"), QStringLiteral("pt-AT"));
    EXPECT_EQ(austria.localeIdentifier("zh-Hant"), QStringLiteral("zh-Hant-AT"));
    EXPECT_EQ(DefaultTitleCatalog(QString(), QString()).localeIdentifier("pt-BR"),
              QStringLiteral("pt"));

    DefaultTitleCatalog utc(QString(), QStringLiteral("UTC"));
    EXPECT_EQ(utc.title(titleStart, "en", "en"),
              QStringLiteral("Session · Jan 5, 2025, 3:04\u202fPM"));
    EXPECT_EQ(utc.title(titleStart, "de", "de"), QStringLiteral("Sitzung · 05.01.2025, 15:04"));
    EXPECT_EQ(utc.title(titleStart, "ja", "ja"), QStringLiteral("セッション · 2025/01/05 15:04"));
    const QSet<QString> all = utc.titlesInEveryLanguage(titleStart);
    // A set merges equal texts, so the count also shows that no two of the nine titles are the
    // same.
    EXPECT_EQ(all.size(), 9);
    EXPECT_TRUE(all.contains(QStringLiteral("Sitzung · 05.01.2025, 15:04")));
    EXPECT_TRUE(all.contains(QStringLiteral("Sesión · 5 ene 2025, 15:04")));
}

TEST(DefaultTitles, ATitleWrittenUnderAnotherZoneOrRegionIsStillRecognised) {
    DefaultTitleCatalog losAngeles(QStringLiteral("US"), QStringLiteral("America/Los_Angeles"));
    DefaultTitleCatalog berlin(QStringLiteral("GB"), QStringLiteral("Europe/Berlin"));
    DefaultTitleCatalog tokyo(QStringLiteral("JP"), QStringLiteral("Asia/Tokyo"));
    // In January the zones are at UTC-8, UTC+1 and UTC+9, so the same start reads 07:04, 16:04 and
    // 00:04 the next day. Los Angeles and Tokyo are thus 17 hours apart, which is past the 14-hour
    // limit.
    const struct {
        const char* name;
        DefaultTitleCatalog& then;
        DefaultTitleCatalog& now;
        const char* language;
        bool recognised;
    } cases[] = {
        {"9 hours east, another region", losAngeles, berlin, "en", true},
        {"9 hours west", berlin, losAngeles, "de", true},
        {"8 hours east, Chinese", berlin, tokyo, "zh-Hans", true},
        {"beyond 14 hours", losAngeles, tokyo, "en", false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        const QString code = QString::fromLatin1(k.language);
        const QString title = k.then.title(titleStart, code, k.then.localeIdentifier(code));
        // The exact titles must miss first; otherwise the next check would say nothing about a
        // shift of zone or region.
        EXPECT_FALSE(k.now.titlesInEveryLanguage(titleStart).contains(title))
            << title.toStdString();
        EXPECT_EQ(k.now.isShiftedDefaultTitle(title, titleStart), k.recognised)
            << title.toStdString();
    }
}

TEST(DefaultTitles, ATitleThatOnlyLooksLikeADefaultOneIsNotRecognised) {
    DefaultTitleCatalog utc(QStringLiteral("GB"), QStringLiteral("UTC"));
    const QString exact = utc.title(titleStart, "en", "en-GB");
    ASSERT_EQ(exact, QStringLiteral("Session · 5 Jan 2025, 15:04"));
    // The catalog's own title counts as shifted by zero hours. This shows that the refusals below
    // come from the altered text and not from a catalog that refuses everything.
    EXPECT_TRUE(utc.isShiftedDefaultTitle(exact, titleStart));
    // The 6 January title is 24 hours off, again past the 14-hour limit.
    const char* lookalikes[] = {
        "Session · 5 Jan 2025, 15:04 ", // an added space
        "Session ·  5 Jan 2025, 15:04",
        "Session · 6 Jan 2025, 15:04", // another day
        "Session · 5 Jan 2025, 15:11", // another time, no zone apart
        "Session · 5 Jan 2024, 15:04", // another year
        "Meeting · 5 Jan 2025, 15:04",  "Session · ", "Weekly sync",
    };
    for (const char* title : lookalikes)
        EXPECT_FALSE(utc.isShiftedDefaultTitle(QString::fromUtf8(title), titleStart)) << title;
}
