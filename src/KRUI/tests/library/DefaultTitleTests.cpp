// Default titles in every shipped language, recognised after a change of
// language, time zone or region, and generated titles that only replace them.
#include "LibraryTestSupport.h"
#include "library/DefaultTitleCatalog.h"

#include <gtest/gtest.h>
#include <memory>
#include <unicode/timezone.h>

using namespace kr;
using namespace kr::ui;
using kr::test::record;

namespace {

// 2025-01-05 15:04:27 UTC, a few seconds into the minute.
const Date start = Date::fromUnixSeconds(1736089467.25);

// A zone a few hours east of the user's own, as after a flight.
QString zoneEastOfTheUsers() {
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
    int32_t raw = 0, dst = 0;
    UErrorCode status = U_ZERO_ERROR;
    zone->getOffset(start.unixSeconds() * 1000.0, false, raw, dst, status);
    int hours = static_cast<int>(std::lround((raw + dst) / 3'600'000.0)) + 3;
    if (hours > 14)
        hours -= 6;
    // POSIX zone names count the other way round.
    return hours == 0
               ? QStringLiteral("Etc/GMT")
               : QStringLiteral("Etc/GMT%1%2").arg(hours > 0 ? "-" : "+").arg(std::abs(hours));
}

} // namespace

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
        EXPECT_EQ(utc.stamp(start, QString::fromLatin1(k.locale)), QString::fromUtf8(k.stamp))
            << k.locale;
    // The catalog's time zone, not the user's, decides the clock.
    DefaultTitleCatalog tokyo(QString(), QStringLiteral("Asia/Tokyo"));
    EXPECT_EQ(tokyo.stamp(start, "de"), QStringLiteral("06.01.2025, 00:04"));
}

TEST(DefaultTitles, EachLanguageHasItsOwnTitleWithTheRegionsFormat) {
    DefaultTitleCatalog austria(QStringLiteral("AT"), QStringLiteral("UTC"));
    EXPECT_EQ(austria.localeIdentifier("de"), QStringLiteral("de-AT"));
    EXPECT_EQ(austria.localeIdentifier("pt-BR"), QStringLiteral("pt-AT"));
    EXPECT_EQ(austria.localeIdentifier("zh-Hant"), QStringLiteral("zh-Hant-AT"));
    EXPECT_EQ(DefaultTitleCatalog(QString(), QString()).localeIdentifier("pt-BR"),
              QStringLiteral("pt"));

    DefaultTitleCatalog utc(QString(), QStringLiteral("UTC"));
    EXPECT_EQ(utc.title(start, "en", "en"), QStringLiteral("Session · Jan 5, 2025, 3:04\u202fPM"));
    EXPECT_EQ(utc.title(start, "de", "de"), QStringLiteral("Sitzung · 05.01.2025, 15:04"));
    EXPECT_EQ(utc.title(start, "ja", "ja"), QStringLiteral("セッション · 2025/01/05 15:04"));
    const QSet<QString> all = utc.titlesInEveryLanguage(start);
    EXPECT_EQ(all.size(), 9);
    EXPECT_TRUE(all.contains(QStringLiteral("Sitzung · 05.01.2025, 15:04")));
    EXPECT_TRUE(all.contains(QStringLiteral("Sesión · 5 ene 2025, 15:04")));
}

TEST(DefaultTitles, ATitleWrittenUnderAnotherZoneOrRegionIsStillRecognised) {
    DefaultTitleCatalog losAngeles(QStringLiteral("US"), QStringLiteral("America/Los_Angeles"));
    DefaultTitleCatalog berlin(QStringLiteral("GB"), QStringLiteral("Europe/Berlin"));
    DefaultTitleCatalog tokyo(QStringLiteral("JP"), QStringLiteral("Asia/Tokyo"));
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
        const QString title = k.then.title(start, code, k.then.localeIdentifier(code));
        EXPECT_FALSE(k.now.titlesInEveryLanguage(start).contains(title)) << title.toStdString();
        EXPECT_EQ(k.now.isShiftedDefaultTitle(title, start), k.recognised) << title.toStdString();
    }
}

TEST(DefaultTitles, ATitleThatOnlyLooksLikeADefaultOneIsNotRecognised) {
    DefaultTitleCatalog utc(QStringLiteral("GB"), QStringLiteral("UTC"));
    const QString exact = utc.title(start, "en", "en-GB");
    ASSERT_EQ(exact, QStringLiteral("Session · 5 Jan 2025, 15:04"));
    EXPECT_TRUE(utc.isShiftedDefaultTitle(exact, start));
    const char* lookalikes[] = {
        "Session · 5 Jan 2025, 15:04 ", // an added space
        "Session ·  5 Jan 2025, 15:04",
        "Session · 6 Jan 2025, 15:04", // another day
        "Session · 5 Jan 2025, 15:11", // another time, no zone apart
        "Session · 5 Jan 2024, 15:04", // another year
        "Meeting · 5 Jan 2025, 15:04",  "Session · ", "Weekly sync",
    };
    for (const char* title : lookalikes)
        EXPECT_FALSE(utc.isShiftedDefaultTitle(QString::fromUtf8(title), start)) << title;
}

namespace {

class GeneratedTitleTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto inner = folders.objectStore();
        DefaultTitleCatalog& current = DefaultTitleCatalog::current();
        const auto save = [&](const QUuid& id, const QString& title) {
            inner->save(record(id, start.secondsSinceReference, title));
        };
        save(english, LibraryViewModel::defaultTitle(start));
        save(german, current.title(start, "de", current.localeIdentifier("de")));
        save(renamed, QStringLiteral("Budget review"));
        save(traveled, DefaultTitleCatalog(QStringLiteral("JP"), zoneEastOfTheUsers())
                           .title(start, "ko", QStringLiteral("ko-JP")));
        save(spaced, LibraryViewModel::defaultTitle(start) + u' ');
        Session pending =
            record(pendingID, start.secondsSinceReference, LibraryViewModel::defaultTitle(start));
        pending.isPending = true;
        inner->save(pending);
        model = std::make_unique<LibraryViewModel>(std::move(inner), start);
    }

    test::LibraryFolders folders;
    const QUuid english = newUuid(), german = newUuid(), renamed = newUuid(), traveled = newUuid(),
                spaced = newUuid(), pendingID = newUuid();
    std::unique_ptr<LibraryViewModel> model;
};

} // namespace

TEST_F(GeneratedTitleTest, OnlyADefaultTitleIsReplaced) {
    const struct {
        const char* name;
        QUuid id;
        bool isDefault;
    } cases[] = {
        {"the interface language's", english, true},
        {"written in German before a language switch", german, true},
        {"written in another zone and region", traveled, true},
        {"a pending session's", pendingID, true},
        {"typed by the user", renamed, false},
        {"a default one with a space added", spaced, false},
        {"unknown", newUuid(), false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(model->hasDefaultTitle(k.id), k.isDefault);
        const auto before = model->session(k.id);
        model->setGeneratedTitle(k.id, QStringLiteral(" Quarterly planning "));
        const auto after = model->session(k.id);
        EXPECT_EQ(after.has_value(), before.has_value());
        if (after) {
            EXPECT_EQ(after->title,
                      k.isDefault ? QStringLiteral(" Quarterly planning ") : before->title);
            EXPECT_EQ(model->store().session(k.id)->title, after->title);
        }
    }
    // A deleted session answers from its row like any other.
    model->deleteSession(english);
    EXPECT_FALSE(model->hasDefaultTitle(english));
}
