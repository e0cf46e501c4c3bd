/*
 * Runs update checks from the served manifest to what the user sees. A loopback HTTPS server hands
 * out canned replies in order, a client fetches from its URL, the view model turns the result into
 * a status and message, and the section shows them in its label, buttons and spinner. The server
 * has to exist before the client, which takes its URL. Other tests cover a stalled fetch at the
 * client alone, a build with no update address, and the cutting of long version names.
 */
#include "KRTestSupport.h"
#include "LoopbackHttpsServer.h"
#include "kit/Palette.h"
#include "updates/UpdateCheckClient.h"
#include "updates/UpdateCheckError.h"
#include "updates/UpdateViewModel.h"
#include "updates/UpdatesSection.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace kr::ui;
using kr::test::CannedReply;
using kr::test::LoopbackHttpsServer;
using Kind = UpdateViewModel::Status::Kind;

namespace {

const QDateTime buildDate(QDate(2025, 5, 1), QTime(12, 0), Qt::UTC);

// The values are spliced in unescaped, so they must already be valid inside JSON strings: "2.1"
// gives {"releases":[{"version":"2.1","buildDate":…,"url":…}]}.
QByteArray manifestWith(const QByteArray& version, const QByteArray& date,
                        const QByteArray& url = "https://downloads.example.org/kr.tar") {
    return R"({"releases":[{"version":")" + version + R"(","buildDate":")" + date + R"(","url":")" +
           url + R"("}]})";
}

UpdateCheckClient clientFor(const LoopbackHttpsServer& server, double timeout = 15) {
    return UpdateCheckClient(UpdateCheckClient::Configuration{server.url(), timeout});
}

// Starts a check and follows it to its end, returning every message shown on
// the way.
QStringList checkAndFollow(UpdateViewModel& model) {
    QStringList shown;
    QObject::connect(&model, &UpdateViewModel::statusChanged, &model,
                     [&] { shown << model.message().value_or(QStringLiteral("<none>")); });
    kr::test::run(model.check());
    // The slot holds a reference to the local list, so it must be gone before the next check
    // emits. Naming the model as receiver drops only connections made with it as context; those of
    // other receivers, such as a section, stay.
    QObject::disconnect(&model, &UpdateViewModel::statusChanged, &model, nullptr);
    return shown;
}

TEST(UpdateCheckOverHttps, AnswersInTurnBecomeTheStatusesUsersSee) {
    // A well-formed manifest offering a newer release, padded to 10 MB by its
    // notes: only the size makes it unreadable.
    const QByteArray bulkyManifest = R"({"releases":[{"version":"3.0","buildDate":"2031-01-01",)"
                                     R"("url":"https://e.org/x","notes":")" +
                                     QByteArray(10 * 1024 * 1024, 'n') + R"("}]})";
    // Used up one per check, so the order here must match the order of the checks below. The first
    // release is dated a month after buildDate; the second carries exactly buildDate, the boundary
    // case, and is not an update.
    QList<CannedReply> replies = {
        {200, manifestWith("2.1", "2025-06-01T00:00:00Z"), {{"Set-Cookie", "track=1; Path=/"}}},
        {200, manifestWith("2.0", "2025-05-01T12:00:00Z"), {}},
        {200, R"({"releases":[{"version":"2.2"}]})", {}},
        {404, "not here", {}},
        {200, manifestWith("2.3", "2025-07-01", "http://downloads.example.org/kr.tar"), {}},
        {200, bulkyManifest, {}},
    };
    LoopbackHttpsServer server(replies);
    // Collects the addresses the model asks to open, so no browser starts. Declared before the
    // model, whose callback refers to it, so it outlives the model.
    QList<QUrl> opened;
    UpdateViewModel model(clientFor(server), buildDate, [&](const QUrl& u) { opened << u; });
    UpdatesSection section(&model);

    EXPECT_EQ(checkAndFollow(model), QStringList({"Checking…", "Version 2.1 is available."}));
    ASSERT_EQ(model.status().kind, Kind::available);
    // The section itself is never shown, so isVisible() would be false for every child;
    // isVisibleTo() asks whether the child would appear if the section did.
    EXPECT_TRUE(section.downloadButton()->isVisibleTo(&section));
    EXPECT_EQ(section.downloadButton()->text(), "Download 2.1");
    section.downloadButton()->click();
    EXPECT_EQ(opened, QList<QUrl>{QUrl("https://downloads.example.org/kr.tar")});

    EXPECT_EQ(checkAndFollow(model), QStringList({"Checking…", "Kestrel Room is up to date."}));
    EXPECT_FALSE(section.downloadButton()->isVisibleTo(&section));

    const QString unreadable =
        "Couldn't check for updates. The list of versions couldn't be read. Try again later.";
    // The entry has a version but neither a build date nor a URL, and one such entry fails the
    // whole manifest.
    EXPECT_EQ(checkAndFollow(model), QStringList({"Checking…", unreadable}));
    EXPECT_EQ(checkAndFollow(model),
              QStringList({"Checking…", "Couldn't check for updates. The update server had a "
                                        "problem (error 404). Try again later."}));
    // A manifest that points anywhere but an https page is not trusted at all.
    EXPECT_EQ(checkAndFollow(model), QStringList({"Checking…", unreadable}));
    // Nor is an answer far larger than any manifest; it is not read to its end.
    EXPECT_EQ(model.message(), unreadable);
    model.check(); // the status stays failed with the same text: no change signal
    kr::test::processEventsUntil([&] { return !model.isChecking(); });
    EXPECT_EQ(model.message(), unreadable);
    // The one address comes from the click on Download; no check opened anything by itself, and
    // the http address was never opened.
    EXPECT_EQ(opened.size(), 1);

    // Six checks made six requests, so neither the 404 nor an unreadable answer led to a retry.
    ASSERT_EQ(server.requests().size(), 6);
    EXPECT_FALSE(server.isListening());
    for (const auto& request : server.requests()) {
        // An exact match also rules out a query string, so the address carries nothing about the
        // user or the build.
        EXPECT_EQ(request.requestLine, "GET /appcast.json HTTP/1.1");
        // What the transport adds itself (Host, Connection, encodings, the
        // no-cache pair) aside, the request says exactly these three things.
        QList<QPair<QByteArray, QByteArray>> own;
        for (const auto& header : request.headers) {
            // Lowercased only for the exclusions, since header names ignore case; the pair is kept
            // as sent, so the comparison below covers spelling and order too.
            const QByteArray name = header.first.toLower();
            if (name != "host" && name != "connection" && name != "accept-encoding" &&
                name != "cache-control" && name != "pragma")
                own.append(header);
        }
        EXPECT_EQ(own, (QList<QPair<QByteArray, QByteArray>>{{"Accept", "application/json"},
                                                             {"User-Agent", "Kestrel Room"},
                                                             {"Accept-Language", "en"}}));
        // The first reply set a cookie for the whole site, so a client that kept cookies would
        // send it from the second request on.
        EXPECT_FALSE(request.has("Cookie"));
    }
}

TEST(UpdateCheckOverHttps, TheSectionFollowsTheCheckWhileItRuns) {
    // The first answer is held until the second request, so the section can be
    // seen mid-check.
    LoopbackHttpsServer server({{200, manifestWith("9.0", "2030-01-01"), {}, true}, {500, "", {}}});
    UpdateViewModel model(clientFor(server), buildDate, [](const QUrl&) {});
    UpdatesSection section(&model);
    EXPECT_FALSE(section.messageLabel()->isVisibleTo(&section));
    EXPECT_TRUE(section.checkButton()->isEnabled());
    EXPECT_FALSE(section.spinner()->isVisibleTo(&section));

    section.checkButton()->click();
    // Once the request has arrived its reply is held, so the checks below see a stable mid-check
    // state.
    ASSERT_TRUE(kr::test::processEventsUntil([&] { return server.requests().size() == 1; }));
    EXPECT_EQ(section.messageLabel()->text(), "Checking…");
    EXPECT_FALSE(section.checkButton()->isEnabled());
    EXPECT_TRUE(section.spinner()->isVisibleTo(&section));
    EXPECT_FALSE(section.downloadButton()->isVisibleTo(&section));
    const QColor secondary = section.messageLabel()->palette().color(QPalette::WindowText);

    // A second check overtakes the first: its failure is the status, and the
    // first one's late answer (an available release) must not replace it.
    kr::test::run(model.check());
    ASSERT_TRUE(kr::test::processEventsUntil([&] { return server.requests().size() == 2; }));
    // The condition is never true, so events run for the whole limit. That gives the released
    // first answer time to arrive and, if it were wrongly accepted, to turn the status to
    // available.
    kr::test::processEventsUntil([] { return false; }, 300);
    EXPECT_EQ(model.status().kind, Kind::failed);
    EXPECT_TRUE(section.checkButton()->isEnabled());
    EXPECT_FALSE(section.spinner()->isVisibleTo(&section));
    // Shows that the failure colour differs from the one used mid-check; without this, the next
    // comparison would also pass if the label were red all the time.
    EXPECT_NE(section.messageLabel()->palette().color(QPalette::WindowText), secondary);
    EXPECT_EQ(section.messageLabel()->palette().color(QPalette::WindowText), Palette::captureRed());
}

TEST(UpdateCheckOverHttps, RedirectsThatLeaveHttpsAreNotFollowed) {
    LoopbackHttpsServer server({{302, "", {{"Location", "http://127.0.0.1:9/appcast.json"}}}});
    UpdateViewModel model(clientFor(server), buildDate, [](const QUrl&) {});
    kr::test::run(model.check());
    EXPECT_EQ(model.status().kind, Kind::failed);
    EXPECT_EQ(server.requests().size(), 1);
}

TEST(UpdateCheckOverHttps, AStalledServerEndsInANetworkFailure) {
    // A held reply waits for a second request, and none comes here, so only the client's timeout
    // can end the fetch. It is set to 0.3 instead of the default 15 to keep the test short.
    LoopbackHttpsServer server({{200, "{}", {}, true}});
    const UpdateCheckClient client = clientFor(server, 0.3);
    try {
        kr::test::run(client.fetchManifest());
        FAIL() << "a stalled fetch returned";
    } catch (const UpdateCheckError& error) {
        EXPECT_EQ(error, UpdateCheckError::network("The request timed out."));
    }
}

TEST(UpdateCheck, AnUnconfiguredBuildSendsNothing) {
    LoopbackHttpsServer server({{200, manifestWith("2.1", "2030-01-01"), {}}});
    UpdateViewModel model(UpdateCheckClient(UpdateCheckClient::Configuration::unconfigured()),
                          buildDate, [](const QUrl&) {});
    UpdatesSection section(&model);
    EXPECT_FALSE(model.isConfigured());
    EXPECT_FALSE(section.checkButton()->isVisibleTo(&section));
    // Called directly because the button is hidden; the check still finishes and leaves a message
    // that explains why.
    kr::test::run(model.check());
    EXPECT_EQ(model.message(), "Update checking isn't available in this build yet. Download the "
                               "latest version from the Kestrel Room website.");
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST(UpdateViewModel, LongVersionNamesAreCutWhereShown) {
    const QString longName(300, QLatin1Char('9'));
    // The limit covers the whole result, including any mark of the cut: 300 characters come back
    // as exactly shownVersionLength.
    EXPECT_EQ(UpdateViewModel::shownVersion(longName).size(), UpdateViewModel::shownVersionLength);
    EXPECT_EQ(UpdateViewModel::shownVersion("2.1"), "2.1");
}

} // namespace
