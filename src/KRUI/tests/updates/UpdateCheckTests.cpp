/*
 * Checks the update logic without any network: reading a build date, showing the running version,
 * decoding the list of releases, choosing the one to offer and wording the errors. Most tests are
 * tables whose rows carry a name, printed on failure to tell which row broke. The parts build on
 * each other, since the manifest's dates take the same forms as the build date and evaluate()
 * compares the two as instants in UTC. The last test looks the update texts up in the message
 * table of each shipped language.
 */
#include "updates/AppBuildDate.h"
#include "updates/AppInfo.h"
#include "updates/UpdateCheck.h"
#include "updates/UpdateCheckError.h"
#include "updates/UpdateManifest.h"

#include <gtest/gtest.h>

using namespace kr;
using namespace kr::ui;

namespace {

// QDateTime compares instants, so a value parsed from a text with an offset can be checked against
// the UTC time built here.
QDateTime utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
}

// An expected value of nullopt means that the text has to be refused.
struct ParseCase {
    const char* name;
    const char* text;
    std::optional<QDateTime> expected;
};

TEST(AppBuildDate, ParsesOnlyTheTwoStrictForms) {
    // Offsets are taken off to reach UTC: 12:20:30+02:00 is 10:20:30, and 20:00-05:30 is 01:30 on
    // the next day. Space around the text is allowed, but not text after the date. 29 February
    // passes for 2024 and fails for 2025, which is no leap year.
    const ParseCase cases[] = {
        {"zulu", "2025-03-04T10:20:30Z", utc(2025, 3, 4, 10, 20, 30)},
        {"positive offset", "2025-03-04T12:20:30+02:00", utc(2025, 3, 4, 10, 20, 30)},
        {"negative offset across midnight", "2025-03-04T20:00:00-05:30", utc(2025, 3, 5, 1, 30, 0)},
        {"calendar date is midnight UTC", "2025-03-04", utc(2025, 3, 4)},
        {"surrounding space and newline", "  2025-03-04T10:20:30Z\n", utc(2025, 3, 4, 10, 20, 30)},
        {"leap day", "2024-02-29", utc(2024, 2, 29)},
        {"fractional seconds", "2025-03-04T10:20:30.5Z", std::nullopt},
        {"no zone", "2025-03-04T10:20:30", std::nullopt},
        {"compact offset", "2025-03-04T10:20:30+0200", std::nullopt},
        {"lower-case separator", "2025-03-04t10:20:30z", std::nullopt},
        {"no such day", "2025-02-29", std::nullopt},
        {"month 13", "2025-13-01", std::nullopt},
        {"hour 24", "2025-03-04T24:00:00Z", std::nullopt},
        {"short year", "25-03-04", std::nullopt},
        {"one-digit month", "2025-3-04", std::nullopt},
        {"trailing text", "2025-03-04 extra", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AppBuildDate::parse(QString::fromUtf8(c.text)), c.expected) << c.name;
}

TEST(AppBuildDate, ReadsOnlyTextFromTheBuildInformation) {
    EXPECT_EQ(AppBuildDate::value({{"KRBuildDate", "2025-01-02"}}), utc(2025, 1, 2));
    // A number is refused although QVariant could turn it into text, so the stored type decides
    // and not only the content.
    EXPECT_EQ(AppBuildDate::value({{"KRBuildDate", 1735776000}}), std::nullopt);
    EXPECT_EQ(AppBuildDate::value({}), std::nullopt);
    // The generated build information carries a date this parser reads.
    EXPECT_TRUE(AppBuildDate::current().has_value());
}

// The build number appears in brackets only when it differs from the short version. A dash takes
// the place of a short version that is missing or is not text: the number 14 must not show up as
// "14".
TEST(AppInfo, RunningVersionTable) {
    const QString dash(QChar(0x2014));
    const struct {
        const char* name;
        QVariantMap info;
        QString expected;
    } cases[] = {
        {"same build", {{"ShortVersion", "1.4"}, {"BuildVersion", "1.4"}}, "1.4"},
        {"build differs", {{"ShortVersion", "1.4"}, {"BuildVersion", "57"}}, "1.4 (57)"},
        {"no short version", {{"BuildVersion", "57"}}, dash + " (57)"},
        {"short version not text", {{"ShortVersion", 14}, {"BuildVersion", "57"}}, dash + " (57)"},
        {"no build", {{"ShortVersion", "1.4"}}, "1.4"},
        {"no information", {}, dash},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AppInfo::runningVersion(c.info), c.expected) << c.name;
}

// "channel" and "size" are the unknown keys. Notes are optional, and an explicit null counts as no
// notes.
TEST(UpdateManifest, DecodesReleasesAndIgnoresUnknownKeys) {
    const auto manifest = UpdateManifest::decode(R"({"channel":"x","releases":[
        {"version":"2.1","buildDate":"2025-05-01T08:00:00Z","url":"https://example.org/a",
         "notes":"Faster.","size":12},
        {"version":"2.0","buildDate":"2025-04-01","url":"https://example.org/b","notes":null},
        {"version":"1.9","buildDate":"2025-03-01","url":"https://example.org/c"}]})");
    // An assertion, since the checks below index the list.
    ASSERT_EQ(manifest.releases.size(), 3);
    EXPECT_EQ(manifest.releases[0],
              (UpdateRelease{"2.1", utc(2025, 5, 1, 8), QUrl("https://example.org/a"), "Faster."}));
    EXPECT_EQ(manifest.releases[1].notes, std::nullopt);
    EXPECT_EQ(manifest.releases[2].buildDate, utc(2025, 3, 1));
    // An empty list is a valid answer, unlike a missing "releases" key, which the next test
    // expects to be refused.
    EXPECT_TRUE(UpdateManifest::decode(R"({"releases":[]})").releases.isEmpty());
}

// decode() throws instead of skipping the bad entry, so the caller gets either the full list or
// none. A release needs a text version, a readable build date and an https address with a host;
// notes may be absent but not of another type. Keys must match in case.
TEST(UpdateManifest, OneBadReleaseMakesTheWholeManifestUnreadable) {
    // Used only by the last row, where a second release without an address follows it, to show
    // that a good entry does not save the list.
    const char* good = R"({"version":"1","buildDate":"2025-01-01","url":"https://e.org/x"})";
    const struct {
        const char* name;
        QByteArray json;
    } cases[] = {
        {"not JSON", "releases"},
        {"top level is an array", "[]"},
        {"no releases", R"({"items":[]})"},
        {"releases not an array", R"({"releases":{}})"},
        {"missing url", R"({"releases":[{"version":"1","buildDate":"2025-01-01"}]})"},
        {"numeric build date",
         R"({"releases":[{"version":"1","buildDate":20250101,"url":"https://e.org"}]})"},
        {"unreadable build date",
         R"({"releases":[{"version":"1","buildDate":"soon","url":"https://e.org"}]})"},
        {"numeric version",
         R"({"releases":[{"version":2,"buildDate":"2025-01-01","url":"https://e.org"}]})"},
        {"notes not text",
         R"({"releases":[{"version":"1","buildDate":"2025-01-01","url":"https://e.org","notes":3}]})"},
        {"key case differs", R"({"Releases":[]})"},
        {"plain http address",
         R"({"releases":[{"version":"1","buildDate":"2025-01-01","url":"http://e.org/x"}]})"},
        {"local file address",
         R"({"releases":[{"version":"1","buildDate":"2025-01-01","url":"file:///etc/passwd"}]})"},
        {"address without host",
         R"({"releases":[{"version":"1","buildDate":"2025-01-01","url":"https:///x"}]})"},
        {"bad among good",
         QByteArray(R"({"releases":[)") + good + R"(,{"version":"2","buildDate":"2025-01-01"}]})"},
    };
    for (const auto& c : cases)
        EXPECT_THROW(UpdateManifest::decode(c.json), UpdateManifestError) << c.name;
}

// The release with the latest build date is offered, and only if that date is strictly later than
// the running build's. The versions here are plain labels, so dates and list order alone decide.
TEST(UpdateCheck, EvaluateTable) {
    const QUrl u("https://e.org/r");
    const UpdateRelease a{"a", utc(2025, 6, 1), u, {}};
    const UpdateRelease b{"b", utc(2025, 7, 1), u, {}};
    // Has the same date as b, so only the place in the list can decide between them.
    const UpdateRelease bTwin{"b-twin", utc(2025, 7, 1), u, {}};
    const UpdateRelease sameInstant{"same", utc(2025, 5, 1, 12), u, {}};
    const UpdateRelease secondLater{"later", utc(2025, 5, 1, 12, 0, 1), u, {}};
    const UpdateRelease calendar{"day", utc(2025, 5, 1), u, {}};
    // Noon on 1 May. Against it sameInstant is equal, secondLater is one second newer, and
    // calendar, read as midnight, is twelve hours older.
    const QDateTime build = utc(2025, 5, 1, 12);
    const struct {
        const char* name;
        QList<UpdateRelease> releases;
        std::optional<QDateTime> buildDate;
        UpdateAvailability expected;
    } cases[] = {
        {"empty list", {}, build, UpdateAvailability::upToDate()},
        {"no build date", {a, b}, std::nullopt, UpdateAvailability::upToDate()},
        {"same instant is not newer", {sameInstant}, build, UpdateAvailability::upToDate()},
        {"a second later is",
         {sameInstant, secondLater},
         build,
         UpdateAvailability::available(secondLater)},
        {"latest wins, unsorted", {a, b, secondLater}, build, UpdateAvailability::available(b)},
        {"tie goes to the first listed",
         {bTwin, a, b},
         build,
         UpdateAvailability::available(bTwin)},
        {"calendar date is midnight, older than a noon build",
         {calendar},
         build,
         UpdateAvailability::upToDate()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UpdateCheck::evaluate(UpdateManifest{c.releases}, c.buildDate), c.expected)
            << c.name;
}

// Whole messages are compared, so any change to the wording has to be made here too. network()
// puts the given reason after the fixed opening sentence, and serverError() puts the status number
// into its text.
TEST(UpdateCheckError, MessagesInEnglish) {
    EXPECT_EQ(UpdateCheckError::network("The connection was refused.").message(),
              "Couldn't check for updates. The connection was refused.");
    EXPECT_EQ(UpdateCheckError::serverError(404).message(),
              "Couldn't check for updates. The update server had a problem (error 404). Try "
              "again later.");
    EXPECT_EQ(UpdateCheckError::unreadableAnswer().message(),
              "Couldn't check for updates. The list of versions couldn't be read. Try again "
              "later.");
    EXPECT_EQ(UpdateCheckError::unconfigured().message(),
              "Update checking isn't available in this build yet. Download the latest version "
              "from the Kestrel Room website.");
}

} // namespace

#include "KRCore/InterfaceLanguage.h"
#include "KRCore/Messages.h"

namespace {

// The update texts live in their own string tables; every shipped language
// must find them beside the shared ones.
TEST(UpdateMessages, EveryShippedLanguageTranslatesThem) {
    for (const QString& code : kr::InterfaceLanguage::shippedCodes()) {
        // The English texts are themselves the lookup keys, so finding one unchanged is right for
        // English and is no sign of a missing translation.
        if (code == u"en")
            continue;
        const kr::MessageTable table(code);
        // A result equal to the key counts as untranslated. A language whose proper wording
        // happens to match the English would therefore fail here too.
        EXPECT_NE(table.lookup("Kestrel Room is up to date."), "Kestrel Room is up to date.")
            << code.toStdString();
        // The version is filled in at %1, so a translation that loses the marker could not show
        // it.
        EXPECT_TRUE(table.lookup("Version %1 is available.").contains("%1")) << code.toStdString();
        // This word is not one of the update texts; it stands for the shared ones, which must
        // still be found through the same table.
        EXPECT_NE(table.lookup("Meeting"), "Meeting") << code.toStdString();
    }
    // Pins one exact translation, down to the single ellipsis character in both key and result.
    EXPECT_EQ(kr::MessageTable("de").lookup("Checking…"), "Suche…");
}

} // namespace
