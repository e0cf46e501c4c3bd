/*
 * Pins down how a session record is read from JSON, written back, compared and reduced to a
 * summary. Most JSON tests start from a minimal object, change it and decode it, while the
 * equality and summary tests start from a fully filled session. Decoding is all or nothing: a bad
 * member raises a DecodingError whose kind tells what was wrong. Numbers that are not finite
 * cannot be encoded until withFiniteNumbers has replaced them.
 */
#include "KRPersistence/Coding.h"
#include "KRPersistence/Session.h"
#include "StoreTestSupport.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>

using namespace kr;
using kr::test::fullSession;
using kr::test::makeSession;
using ojson = nlohmann::ordered_json;

namespace {

// Upper case without braces is the form toJson writes, so this text can be compared directly with
// encoded output.
const QString kId = QStringLiteral("6F1C2A3B-4D5E-4F60-8A7B-9C0D1E2F3A4B");

// Holds just id, date, title and transcript, so whatever else a decoded session contains must come
// from defaults. Tests add or damage one member at a time on a fresh copy.
ojson minimal() {
    return ojson::parse(R"({"id":"6F1C2A3B-4D5E-4F60-8A7B-9C0D1E2F3A4B","date":10.5,)"
                        R"("title":"T","transcript":""})");
}

// Lists member names in the order they were written. This works because ordered_json keeps
// insertion order; the plain json type would sort the names and hide a change of order.
std::vector<std::string> keys(const ojson& j) {
    std::vector<std::string> out;
    for (const auto& [k, v] : j.items())
        out.push_back(k);
    return out;
}

} // namespace

TEST(SessionJson, MinimalObjectDecodesToDefaultsAndWritesEveryAlwaysWrittenMember) {
    const Session s = Session::fromJson(minimal());
    EXPECT_EQ(s.id, *uuidFromText(kId));
    EXPECT_EQ(s.date.secondsSinceReference, 10.5);
    EXPECT_FALSE(s.audioFileName);
    EXPECT_EQ(s.duration, 0);
    EXPECT_TRUE(s.paragraphStarts.empty());
    EXPECT_FALSE(s.deletedAt);
    EXPECT_FALSE(s.isPending);
    EXPECT_TRUE(s.briefings.empty() && s.translatedBriefings.empty());
    EXPECT_TRUE(s.translatedBriefingsRefined.empty());
    EXPECT_FALSE(s.translatedTranscriptRefined);
    EXPECT_FALSE(s.translationSource || s.translationTarget || s.translatedTranscript);
    EXPECT_FALSE(s.detectedType || s.spokenLanguage);

    const ojson j = s.toJson();
    // Optionals without a value, such as audioFileName and deletedAt, are left out rather than
    // written as null. Flags and containers are written even when false or empty.
    EXPECT_EQ(keys(j), (std::vector<std::string>{
                           "id", "date", "title", "transcript", "duration", "paragraphStarts",
                           "isPending", "briefings", "translatedBriefings",
                           "translatedTranscriptRefined", "translatedBriefingsRefined"}));
    EXPECT_EQ(j["duration"], 0);
    EXPECT_EQ(j["paragraphStarts"], ojson::array());
    EXPECT_EQ(j["isPending"], false);
    EXPECT_EQ(j["briefings"], ojson::object());
    EXPECT_EQ(j["translatedBriefingsRefined"], ojson::object());
    EXPECT_EQ(j["translatedTranscriptRefined"], false);
}

TEST(SessionJson, FullRecordWritesMembersInDeclarationOrderAndRoundTrips) {
    // The list below names all 18 members, so fullSession has to give every optional a value. The
    // .25 in the date has an exact binary form, and the round trip must bring it back unchanged.
    const Session s = fullSession(newUuid(), 700000000.25);
    const QByteArray bytes = s.toJsonBytes();
    EXPECT_EQ(
        keys(ojson::parse(bytes.toStdString())),
        (std::vector<std::string>{"id", "date", "title", "transcript", "audioFileName", "duration",
                                  "paragraphStarts", "deletedAt", "isPending", "briefings",
                                  "translationSource", "translationTarget", "translatedTranscript",
                                  "translatedBriefings", "translatedTranscriptRefined",
                                  "translatedBriefingsRefined", "detectedType", "spokenLanguage"}));
    // Pretty-printed: one member per line.
    EXPECT_TRUE(bytes.contains("\n  \"title\": \"Weekly sync\""));
    EXPECT_EQ(Session::fromJsonBytes(bytes), s);
}

TEST(SessionJson, NullOptionalsTakeTheirDefaultsAndUnknownMembersAreIgnored) {
    ojson j = minimal();
    // Null in a member that has a default counts as absent. A required member is stricter: a null
    // title fails with valueNotFound in the next test.
    j["isPending"] = nullptr;
    j["deletedAt"] = nullptr;
    j["briefings"] = nullptr;
    j["somethingNew"] = ojson::array({1, 2});
    const Session s = Session::fromJson(j);
    EXPECT_FALSE(s.isPending);
    EXPECT_FALSE(s.deletedAt);
    EXPECT_TRUE(s.briefings.empty());
}

TEST(SessionJson, EveryWrongKindFailsTheWholeRecord) {
    struct Case {
        const char* name;
        std::function<void(ojson&)> damage;
        DecodingError::Kind kind;
    };
    using K = DecodingError::Kind;
    // The kind depends on the damage: an absent required member is keyNotFound, a null one
    // valueNotFound, a value of the wrong JSON type typeMismatch, and a string that is no
    // acceptable UUID dataCorrupted.
    const std::vector<Case> cases = {
        {"missing transcript", [](ojson& j) { j.erase("transcript"); }, K::keyNotFound},
        {"null title", [](ojson& j) { j["title"] = nullptr; }, K::valueNotFound},
        {"missing id", [](ojson& j) { j.erase("id"); }, K::keyNotFound},
        {"id not a UUID", [](ojson& j) { j["id"] = "not-a-uuid"; }, K::dataCorrupted},
        {"id in braces", [](ojson& j) { j["id"] = "{6F1C2A3B-4D5E-4F60-8A7B-9C0D1E2F3A4B}"; },
         K::dataCorrupted},
        {"date as string", [](ojson& j) { j["date"] = "10"; }, K::typeMismatch},
        {"duration as string", [](ojson& j) { j["duration"] = "12"; }, K::typeMismatch},
        {"paragraph start as string",
         [](ojson& j) {
             // This list becomes a JSON array whose first element is valid, so one bad element is
             // enough to fail the record.
             j["paragraphStarts"] = {0.0, "1"};
         },
         K::typeMismatch},
        {"paragraph starts as object", [](ojson& j) { j["paragraphStarts"] = ojson::object(); },
         K::typeMismatch},
        {"briefing as number",
         [](ojson& j) {
             // A list of pairs that begin with a string becomes an object, here {"auto": 3}, so
             // the fault lies in the map's value and not in the container.
             j["briefings"] = {{"auto", 3}};
         },
         K::typeMismatch},
        {"refined flag as string",
         [](ojson& j) {
             j["translatedBriefingsRefined"] = {{"a", "y"}};
         },
         K::typeMismatch},
        {"isPending as number", [](ojson& j) { j["isPending"] = 1; }, K::typeMismatch},
        {"detectedType as number", [](ojson& j) { j["detectedType"] = 2; }, K::typeMismatch},
        {"title as bool", [](ojson& j) { j["title"] = true; }, K::typeMismatch},
    };
    for (const auto& c : cases) {
        ojson j = minimal();
        c.damage(j);
        // EXPECT_THROW would check only the exception type, and the kind matters here too. Any
        // other exception escapes the catch and fails the test.
        try {
            Session::fromJson(j);
            ADD_FAILURE() << c.name << ": decoded";
        } catch (const DecodingError& e) {
            EXPECT_EQ(e.kind(), c.kind) << c.name;
        }
    }
    // Input that is no object, is cut off midway or is empty must also surface as DecodingError,
    // so callers need not handle the JSON library's own parse exceptions.
    EXPECT_THROW(Session::fromJson(ojson::array()), DecodingError);
    EXPECT_THROW(Session::fromJsonBytes("{\"id\": \"6F1C2A3B-4D5E"), DecodingError);
    EXPECT_THROW(Session::fromJsonBytes(QByteArray()), DecodingError);
}

TEST(SessionJson, IdentifiersAndDates) {
    ojson j = minimal();
    // Lower-case ids are accepted, but encoding returns them to upper case.
    j["id"] = kId.toLower().toStdString();
    // Dates count seconds from the start of 2001 in UTC, so minus one day (86400 s) lands on 31
    // December 2000. An integer is accepted as well as a fraction.
    j["date"] = -86400;
    const Session s = Session::fromJson(j);
    EXPECT_EQ(s.id, *uuidFromText(kId));
    EXPECT_EQ(s.toJson()["id"], kId.toStdString());
    EXPECT_EQ(s.date.toQDateTime(), QDateTime(QDate(2000, 12, 31), QTime(0, 0), Qt::UTC));
    EXPECT_EQ(Date{0}.toQDateTime(), QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC));
}

TEST(SessionJson, NonFiniteNumbersCannotBeEncodedButStoresMapThemToFiniteOnes) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    Session s = makeSession(newUuid(), 1);
    s.duration = nan;
    EXPECT_THROW(s.toJson(), EncodingError);
    // NaN is unequal to itself, so a session holding one does not even equal itself.
    EXPECT_FALSE(s == s);

    Session t = makeSession(newUuid(), 1);
    t.paragraphStarts = {inf, 2.0, -inf, nan, 9.0};
    EXPECT_THROW(t.toJsonBytes(), EncodingError);

    const Session fixedS = s.withFiniteNumbers();
    EXPECT_EQ(fixedS.duration, 0);
    const Session fixedT = t.withFiniteNumbers();
    // A start that is not finite takes the value before it, or 0 when it comes first: infinity
    // becomes 0, then 2 stays, minus infinity and NaN both become 2, and 9 stays. The list
    // therefore keeps its length and does not step backwards here.
    EXPECT_EQ(fixedT.paragraphStarts, (std::vector<double>{0.0, 2.0, 2.0, 2.0, 9.0}));
    EXPECT_NO_THROW(fixedT.toJson());
}

TEST(SessionEquality, EachFieldCountsAndTextsCompareByCanonicalEquivalence) {
    const Session base = fullSession(*uuidFromText(kId), 5);
    EXPECT_EQ(base, base);
    // Each change must really alter what fullSession sets. Clearing isPending, for instance, only
    // tests something while the base session is pending. A new Session field needs a row here, or
    // equality could ignore it unnoticed.
    const std::vector<std::pair<const char*, std::function<void(Session&)>>> changes = {
        {"title", [](Session& s) { s.title += u'!'; }},
        {"transcript", [](Session& s) { s.transcript.clear(); }},
        {"audioFileName", [](Session& s) { s.audioFileName.reset(); }},
        {"duration", [](Session& s) { s.duration += 1; }},
        {"paragraphStarts", [](Session& s) { s.paragraphStarts.push_back(99); }},
        {"deletedAt", [](Session& s) { s.deletedAt.reset(); }},
        {"isPending", [](Session& s) { s.isPending = false; }},
        {"briefings",
         [](Session& s) { s.briefings[QStringLiteral("auto")] = QStringLiteral("x"); }},
        {"translationSource", [](Session& s) { s.translationSource.reset(); }},
        {"translationTarget", [](Session& s) { s.translationTarget = QStringLiteral("fr"); }},
        {"translatedTranscript", [](Session& s) { s.translatedTranscript.reset(); }},
        {"translatedBriefings", [](Session& s) { s.translatedBriefings.clear(); }},
        {"translatedTranscriptRefined", [](Session& s) { s.translatedTranscriptRefined = false; }},
        {"translatedBriefingsRefined",
         [](Session& s) { s.translatedBriefingsRefined[QStringLiteral("auto")] = false; }},
        {"detectedType", [](Session& s) { s.detectedType = QStringLiteral("lecture"); }},
        {"spokenLanguage", [](Session& s) { s.spokenLanguage.reset(); }},
    };
    for (const auto& [name, change] : changes) {
        Session other = base;
        change(other);
        EXPECT_FALSE(other == base) << name;
    }
    // Id and date are the two fields missing from the table; they are varied through the arguments
    // of fullSession.
    EXPECT_FALSE(base == fullSession(newUuid(), 5));
    EXPECT_FALSE(base == fullSession(*uuidFromText(kId), 6));

    // "é" precomposed and decomposed are the same text, in values and in keys.
    Session nfc = base, nfd = base;
    // The first title has four code points and the second five, so a plain QString comparison
    // would call them different.
    nfc.title = QString::fromUtf8("Caf\u00e9");
    nfd.title = QString::fromUtf8("Cafe\u0301");
    nfc.briefings = {{QString::fromUtf8("r\u00e9sum\u00e9"), QStringLiteral("a")}};
    nfd.briefings = {{QString::fromUtf8("re\u0301sume\u0301"), QStringLiteral("a")}};
    EXPECT_EQ(nfc, nfd);

    // Maps compare by content; zero equals negative zero.
    Session a = base, b = base;
    a.briefings = {{QStringLiteral("x"), QStringLiteral("1")},
                   {QStringLiteral("y"), QStringLiteral("2")}};
    b.briefings.clear();
    // The keys go in as y then x, the reverse of the other map, so insertion order must not affect
    // equality.
    b.briefings.emplace(QStringLiteral("y"), QStringLiteral("2"));
    b.briefings.emplace(QStringLiteral("x"), QStringLiteral("1"));
    a.duration = 0.0;
    b.duration = -0.0;
    EXPECT_EQ(a, b);
}

TEST(SessionSummaryRecord, CarriesTheEightListFieldsOnlyAndIsIndependent) {
    Session s = fullSession(newUuid(), 42);
    s.transcript = QString(30000, u'x');
    SessionSummary sum = s.summary();
    EXPECT_EQ(sum.id, s.id);
    EXPECT_EQ(sum.date, s.date);
    EXPECT_EQ(sum.title, s.title);
    EXPECT_EQ(sum.audioFileName, s.audioFileName);
    EXPECT_EQ(sum.duration, s.duration);
    EXPECT_EQ(sum.deletedAt, s.deletedAt);
    EXPECT_EQ(sum.isPending, s.isPending);
    EXPECT_EQ(sum.detectedType, s.detectedType);
    // The summary owns its title: editing it leaves the session unchanged, and a newly made
    // summary no longer matches the edited one.
    sum.title = QStringLiteral("edited");
    EXPECT_EQ(s.title, QStringLiteral("Weekly sync"));
    EXPECT_FALSE(sum == s.summary());
    SessionSummary nanRow = sum;
    nanRow.duration = std::nan("");
    // Summaries follow the same NaN rule as sessions, so comparing a row with itself may not be
    // shortcut to true.
    EXPECT_FALSE(nanRow == nanRow);
}

TEST(SessionRecord, TheSpokenLanguageFallsBackToTheTranslationsSource) {
    const struct {
        const char* name;
        std::optional<QString> spoken, source, expected;
    } cases[] = {
        {"recognised", QStringLiteral("de"), QStringLiteral("fr"), QStringLiteral("de")},
        {"only the translation's source", std::nullopt, QStringLiteral("fr"), QStringLiteral("fr")},
        {"an empty source is none", std::nullopt, QString(), std::nullopt},
        {"neither", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        Session s = makeSession(newUuid(), 1);
        s.spokenLanguage = k.spoken;
        s.translationSource = k.source;
        // The recognised language wins when both are set: "de" over "fr". An empty source yields
        // nullopt, so callers never receive an empty language code from that fallback.
        EXPECT_EQ(s.spokenLanguageOrSource(), k.expected);
    }
}
