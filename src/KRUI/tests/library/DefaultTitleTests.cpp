// Generated titles replace only default ones, in every shipped language and
// after a change of language, time zone or region (the titles themselves are
// KRDocuments' DefaultTitleCatalog, tested there).
#include "KRDocuments/DefaultTitleCatalog.h"
#include "LibraryTestSupport.h"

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
            EXPECT_EQ(kr::test::settledStore(*model).session(k.id)->title, after->title);
        }
    }
    // A deleted session answers from its row like any other.
    model->deleteSession(english);
    EXPECT_FALSE(model->hasDefaultTitle(english));
}
