// The "Translation Languages" sheet: its state against scripted availability
// answers and installers, the sheet on screen with the fake translation
// backend, and the PackageKit installer against a mock PackageKit service on a
// private message bus.
#include "FakeTranslationBackend.h"
#include "KRCore/Messages.h"
#include "KRTestSupport.h"
#include "KRTranslation/TranslationService.h"
#include "KRUI/DisplayNames.h"
#include "PrivateDBus.h"
#include "translation/LanguageManagerModel.h"
#include "translation/LanguageManagerView.h"
#include "translation/LanguagePicker.h"
#include "translation/PackageKitInstaller.h"

#include <QCoroFuture>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QLabel>
#include <QProgressBar>
#include <QPromise>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <deque>
#include <gtest/gtest.h>
#include <mutex>

using namespace kr;
using namespace kr::ui;
using translation::PairAvailability;
using Kind = InstallOutcome::Kind;
using Label = LanguageManagerModel::ButtonLabel;

namespace {

TranslationLanguage managedLanguage(const char* identifier) {
    return TranslationLanguage(QString::fromUtf8(identifier));
}

// Looks up the message and fills the lowest numbered place marker left on each pass, so the values
// must come in marker order. For "Couldn't download %1. %2" the first value is the pair and the
// second the reason.
QString text(const char* key, std::initializer_list<QString> values = {}) {
    QString out = message(QString::fromUtf8(key));
    for (const QString& value : values)
        out = out.arg(value);
    return out;
}

// Availability answers the test gives one by one, or at once when `immediate`
// is set. Every question is kept with the pair it was asked for.
struct ScriptedAvailability {
    struct Question {
        QString pair;
        std::shared_ptr<QPromise<PairAnswer>> answer;
    };
    // In the order asked, so an index stays valid while further questions are appended.
    std::deque<Question> asked;
    std::optional<PairAnswer> immediate;

    LanguageManagerModel::AvailabilityQuery query() {
        // The closure holds a pointer to this object, which must therefore outlive the model that
        // asks through it. The languages are taken by value because the coroutine may suspend
        // before it ends.
        return [this](TranslationLanguage source,
                      TranslationLanguage target) -> QCoro::Task<PairAnswer> {
            // Read anew for each question, so a test can change the answer between two polls by
            // assigning `immediate`.
            if (immediate)
                co_return *immediate;
            // Shared between the list and the waiting coroutine, so the test can answer long after
            // the question was put.
            auto promise = std::make_shared<QPromise<PairAnswer>>();
            promise->start();
            asked.push_back({source.identifier() + u'>' + target.identifier(), promise});
            QFuture<PairAnswer> future = promise->future();
            const PairAnswer answer = co_await future;
            co_return answer;
        };
    }
    void answer(size_t index, PairAnswer availability) {
        // The result has to be added before finish(), because a finished promise takes no more
        // results. An index that was never asked throws from at().
        asked.at(index).answer->addResult(availability);
        asked.at(index).answer->finish();
    }
};

// An installer that answers with a set outcome, at once or when the test
// releases it, and keeps the packages it was asked for.
class ScriptedInstaller final : public PackageInstaller {
public:
    // Read when install() answers at once, or in release() for a held request, so a test sets it
    // before whichever of the two applies.
    InstallOutcome outcome{Kind::installed, {}};
    bool holds = false;
    QStringList asked;

    QCoro::Task<InstallOutcome> install(QString package) override {
        // Recorded before any waiting, so a held request already shows in the list.
        asked << package;
        if (holds) {
            // One held request at a time: a further one would replace the promise that release()
            // answers.
            held_ = std::make_shared<QPromise<InstallOutcome>>();
            held_->start();
            QFuture<InstallOutcome> future = held_->future();
            const InstallOutcome answer = co_await future;
            co_return answer;
        }
        co_return outcome;
    }
    void release() {
        // Needs an earlier install() made with `holds` set, since held_ is null until then.
        held_->addResult(outcome);
        held_->finish();
    }

private:
    std::shared_ptr<QPromise<InstallOutcome>> held_;
};

// A model wired to scripted answers and a scripted installer. The members are declared in the
// order they are needed: the model is built last and destroyed first, while the availability that
// its query points to still exists.
struct ModelFixture {
    ScriptedAvailability availability;
    std::shared_ptr<ScriptedInstaller> installer = std::make_shared<ScriptedInstaller>();
    LanguageManagerModel model{availability.query(), installer};

    ModelFixture(const char* source = "en", const char* target = "es") {
        // An hour keeps polls out of the way, so a test sees just the questions its own calls
        // cause. Tests about polling set a short interval afterwards.
        model.setPollInterval(std::chrono::hours(1));
        model.setSource(managedLanguage(source));
        model.setTarget(managedLanguage(target));
    }
    // Shows the sheet and lets the first answer arrive.
    void showWith(PairAnswer a) {
        // Set before start(), so that the first question finds its answer. It stays in force for
        // later questions and polls until a test replaces it.
        availability.immediate = a;
        model.start();
        // A failed assertion here leaves this helper but not the test that called it.
        ASSERT_TRUE(test::processEventsUntil(
            [&] { return model.status() != LanguagePairStatus::checking; }));
    }
    void prepareWith(InstallOutcome outcome) {
        // The outcome must be in place before prepare(), because the installer may read it during
        // that call.
        installer->outcome = std::move(outcome);
        model.prepare();
        // Waits for the end of the preparation, which may have come before prepare() returned or
        // may need events to run.
        ASSERT_TRUE(test::processEventsUntil([&] { return !model.isPreparing(); }));
    }
};

} // namespace

// Each case shows a pair, optionally runs one preparation, and then checks the button and the note
// together. Availability alone decides the cases without an outcome; in the others the pair stays
// supported, so the last outcome decides.
TEST(LanguageManagerModel, TheButtonAndTheNoteFollowTheStatusAndTheLastOutcome) {
    const QString pair = QString::fromUtf8("English \u2192 Spanish");
    struct Case {
        const char* name;
        const char* source;
        const char* target;
        // A bare PairAvailability converts to an answer. The language model case names its engine
        // as well, and that engine is what turns the label from Downloaded into the built-in one.
        PairAnswer answer;
        // Empty means that prepare() is not called at all.
        std::optional<InstallOutcome> prepared;
        Label label;
        bool enabled;
        QString note;
    };
    // The second field of an outcome depends on its kind: a failure carries the reason shown in
    // the note, a missing installer carries the package for the terminal command. "Installed"
    // leaves the button enabled until the pair is seen downloaded, while "started" and "already in
    // progress" disable it.
    const std::vector<Case> cases{
        {"installed pair",
         "en",
         "es",
         PairAvailability::installed,
         {},
         Label::downloaded,
         false,
         text("%1 is downloaded.", {pair})},
        {"served by the language model",
         "en",
         "ar",
         {PairAvailability::installed, translation::TranslationEngine::languageModel},
         {},
         Label::builtIn,
         false,
         text("%1 is translated by the on-device language model, so there is nothing to "
              "download.",
              {QString::fromUtf8("English \u2192 Arabic")})},
        {"supported, never asked",
         "en",
         "es",
         PairAvailability::supported,
         {},
         Label::download,
         true,
         text("%1 isn't downloaded yet.", {pair})},
        {"installer says installed", "en", "es", PairAvailability::supported,
         InstallOutcome{Kind::installed, {}}, Label::download, true,
         text("%1 was installed, and this changes to Downloaded in a moment.", {pair})},
        {"installer goes on", "en", "es", PairAvailability::supported,
         InstallOutcome{Kind::started, {}}, Label::downloading, false,
         text("The system is installing %1, and this changes to Downloaded when it's done.",
              {pair})},
        {"already in progress", "en", "es", PairAvailability::supported,
         InstallOutcome{Kind::alreadyInProgress, {}}, Label::downloading, false,
         text("%1 is already being installed, and this changes to Downloaded when it's done.",
              {pair})},
        {"user cancelled", "en", "es", PairAvailability::supported,
         InstallOutcome{Kind::cancelled, {}}, Label::download, true,
         text("%1 isn't downloaded yet: the installation was cancelled.", {pair})},
        {"failed", "en", "es", PairAvailability::supported,
         InstallOutcome{Kind::failed, QStringLiteral("The network is down.")}, Label::download,
         true, text("Couldn't download %1. %2", {pair, QStringLiteral("The network is down.")})},
        {"no installer", "en", "es", PairAvailability::supported,
         InstallOutcome{Kind::noInstaller, QStringLiteral("apertium-eng-spa")}, Label::download,
         true,
         text("No software installer is available to add %1. To add it, run \u201C%2\u201D in a "
              "terminal.",
              {pair, QStringLiteral("sudo apt install apertium-eng-spa")})},
        {"unsupported pair",
         "en",
         "es",
         PairAvailability::unsupported,
         {},
         Label::download,
         false,
         text("This computer can't translate %1 to %2.",
              {QStringLiteral("English"), QStringLiteral("Spanish")})},
        {"same language twice",
         "de",
         "de",
         PairAvailability::unsupported,
         {},
         Label::download,
         false,
         KestrelRoom::tr("Choose two different languages.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture per case, so no outcome or recorded package carries over to the next one.
        ModelFixture f(c.source, c.target);
        f.showWith(c.answer);
        if (c.prepared)
            f.prepareWith(*c.prepared);
        EXPECT_EQ(f.model.buttonLabel(), c.label);
        EXPECT_EQ(f.model.isButtonEnabled(), c.enabled);
        EXPECT_EQ(f.model.note(), std::optional<QString>(c.note));
        if (c.prepared) {
            // The cases with an outcome all use en>es, which maps to this one package.
            EXPECT_EQ(f.installer->asked, QStringList{QStringLiteral("apertium-eng-spa")});
            // Outcomes are looked up by the two identifiers joined with ">", and are kept exactly
            // as the installer gave them.
            EXPECT_EQ(f.model.download(QStringLiteral("en>es")), c.prepared);
        }
    }
}

TEST(LanguageManagerModel, APairWithoutAPackageFailsWithoutAskingTheInstaller) {
    // The pair is supported, yet no package name is known for it, so the failure has to come from
    // the model itself.
    ModelFixture f("en", "ja");
    f.showWith(PairAvailability::supported);
    // The scripted outcome is a success on purpose: had the installer been asked, the note would
    // say that the pair was installed.
    f.prepareWith(InstallOutcome{Kind::installed, {}});
    EXPECT_TRUE(f.installer->asked.isEmpty());
    EXPECT_EQ(f.model.note(), text("Couldn't download %1. %2",
                                   {QString::fromUtf8("English \u2192 Japanese"),
                                    KestrelRoom::tr("No package adds this language pair.")}));
    EXPECT_TRUE(f.model.isButtonEnabled()) << "another try is possible";
}

TEST(LanguageManagerModel, ALateAnswerForAnEarlierPairIsDropped) {
    // `immediate` stays unset here, so each question waits until the test answers it by its index.
    ModelFixture f("en", "es");
    f.model.start();
    ASSERT_EQ(f.availability.asked.size(), 1u);
    EXPECT_EQ(f.availability.asked[0].pair, u"en>es");
    // Until the first answer arrives there is no note and the button is disabled, so nothing can
    // be prepared for a pair of unknown status.
    EXPECT_EQ(f.model.status(), LanguagePairStatus::checking);
    EXPECT_EQ(f.model.note(), std::nullopt);
    EXPECT_FALSE(f.model.isButtonEnabled());

    // Changing the language while the sheet runs asks again at once. The poll interval is an hour,
    // so the second question can't come from a poll.
    f.model.setSource(managedLanguage("fr"));
    ASSERT_EQ(f.availability.asked.size(), 2u);
    EXPECT_EQ(f.availability.asked[1].pair, u"fr>es");
    // Answers the older question first. If it were accepted, the sheet would show fr>es as
    // downloaded on the strength of the answer for en>es.
    f.availability.answer(0, PairAvailability::installed);
    // Nothing is expected to happen, so there is no condition to wait for; the pause gives the
    // dropped answer time to be delivered.
    QTest::qWait(20);
    EXPECT_EQ(f.model.status(), LanguagePairStatus::checking) << "the answer for en>es is dropped";
    // The answer for the current pair is still accepted after the stale one was dropped.
    f.availability.answer(1, PairAvailability::supported);
    ASSERT_TRUE(test::processEventsUntil(
        [&] { return f.model.status() == LanguagePairStatus::notDownloaded; }));
}

TEST(LanguageManagerModel, OutcomesStayPerPairWhileShownAndAreForgottenOnClose) {
    ModelFixture f("en", "es");
    f.showWith(PairAvailability::supported);
    f.prepareWith(InstallOutcome{Kind::failed, QStringLiteral("Disk full.")});
    // Kept for comparison, since the same text has to come back after the pair has been left and
    // chosen again.
    const auto failed = f.model.note();

    f.model.setTarget(managedLanguage("fr"));
    ASSERT_TRUE(test::processEventsUntil(
        [&] { return f.model.status() == LanguagePairStatus::notDownloaded; }));
    // Without an argument, download() looks at the current pair. en>fr was never prepared, so the
    // failure of en>es must not show here.
    EXPECT_EQ(f.model.download(), std::nullopt);
    f.model.setTarget(managedLanguage("es"));
    ASSERT_TRUE(test::processEventsUntil(
        [&] { return f.model.status() == LanguagePairStatus::notDownloaded; }));
    EXPECT_EQ(f.model.note(), failed) << "going back to a pair shows its outcome again";

    // Closing ends the run and clears the outcomes. The lookup names the pair, so it checks the
    // store and not just the current selection.
    f.model.stop();
    EXPECT_FALSE(f.model.isRunning());
    EXPECT_EQ(f.model.download(QStringLiteral("en>es")), std::nullopt);
}

TEST(LanguageManagerModel, PreparingHoldsTheButtonAndALaterPollShowsTheInstalledPair) {
    ModelFixture f("en", "es");
    // Set before showWith() starts the model, so the polls run at this pace from the beginning.
    f.model.setPollInterval(std::chrono::milliseconds(10));
    f.showWith(PairAvailability::supported);
    // The installer now suspends inside install(), which keeps the model in its preparing state
    // until release().
    f.installer->holds = true;
    f.installer->outcome = InstallOutcome{Kind::started, {}};
    f.model.prepare();
    // Checked without running events: prepare() has to switch the state before it returns, or a
    // fast second press would get through.
    EXPECT_TRUE(f.model.isPreparing());
    EXPECT_EQ(f.model.buttonLabel(), Label::preparing);
    EXPECT_FALSE(f.model.isButtonEnabled());
    f.model.prepare(); // a second press while preparing asks nothing more
    EXPECT_EQ(f.installer->asked.size(), 1);

    f.installer->release();
    ASSERT_TRUE(test::processEventsUntil([&] { return !f.model.isPreparing(); }));
    // The preparation is over, but "started" means the system still works on the package, so the
    // button changes its label and stays disabled.
    EXPECT_EQ(f.model.buttonLabel(), Label::downloading);
    EXPECT_FALSE(f.model.isButtonEnabled());

    // The installation ends: the next poll shows the pair installed, whatever
    // outcome is stored.
    f.availability.immediate = PairAvailability::installed;
    // No call on the model leads here, just a poll that reads the changed answer. The stored
    // outcome is still "started" and must give way to the status.
    ASSERT_TRUE(test::processEventsUntil(
        [&] { return f.model.status() == LanguagePairStatus::downloaded; }));
    EXPECT_EQ(f.model.buttonLabel(), Label::downloaded);

    // Closed: polling stops.
    f.model.stop();
    // An answer that would change the status if a poll still read it. The 50 ms wait spans about
    // five intervals of 10 ms.
    f.availability.immediate = PairAvailability::unsupported;
    QTest::qWait(50);
    EXPECT_EQ(f.model.status(), LanguagePairStatus::downloaded);
}

TEST(LanguageManagerModel, AnInstallOrARemovalTellsThatThePairsChanged) {
    // Installed by the sheet: once as the install ends, once as the pair is
    // seen downloaded.
    {
        ModelFixture f("en", "es");
        int changes = 0;
        // Connected before the sheet is shown, so a notice sent by the first answer would be
        // counted as well.
        f.model.setOnPairsChanged([&] { ++changes; });
        f.showWith(PairAvailability::supported);
        EXPECT_EQ(changes, 0) << "showing the sheet changes nothing";
        // Switched before the preparation, so that the question asked when the install ends
        // already finds the pair installed. With polls an hour apart, both notices come from the
        // preparation: one for the outcome, one for the change from supported to installed.
        f.availability.immediate = PairAvailability::installed;
        f.prepareWith(InstallOutcome{Kind::installed, {}});
        EXPECT_EQ(changes, 2);
    }
    // Seen by the polls while the sheet is open: installed elsewhere, then
    // removed; a new pair's first answer and an unchanged answer tell nothing.
    {
        ModelFixture f("en", "es");
        f.model.setPollInterval(std::chrono::milliseconds(10));
        int changes = 0;
        f.model.setOnPairsChanged([&] { ++changes; });
        f.showWith(PairAvailability::supported);
        // About four polls that all return the same answer, none of which may count as a change.
        QTest::qWait(40);
        EXPECT_EQ(changes, 0);
        f.availability.immediate = PairAvailability::installed;
        // A poll sees the pair go from supported to installed without any preparation, which is
        // reported once.
        ASSERT_TRUE(test::processEventsUntil([&] { return changes == 1; }));
        QTest::qWait(40);
        EXPECT_EQ(changes, 1);
        f.availability.immediate = PairAvailability::supported;
        ASSERT_TRUE(test::processEventsUntil([&] { return changes == 2; }));
        // The first answer for another pair has nothing earlier to be compared with, so it isn't a
        // change.
        f.model.setTarget(managedLanguage("pt-BR"));
        QTest::qWait(40);
        EXPECT_EQ(changes, 2);
        // An install that failed changed nothing.
        f.prepareWith(InstallOutcome{Kind::failed, QStringLiteral("no")});
        EXPECT_EQ(changes, 2);
    }
}

// ---- PackageKit over a private message bus ----

namespace {

// Answers InstallPackageNames of the session interface by package name:
// a package listed in `failures` fails with that error, one in `held` gets no
// answer until the test releases it; any other is installed.
class MockPackageKit final : public QDBusVirtualObject {
public:
    // The D-Bus error name and the text sent along with it.
    struct Error {
        QString name;
        QString message;
    };

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        // Returning false leaves the call unhandled, and Qt then answers it with an error itself.
        if (message.interface() != PackageKitInstaller::interface ||
            message.member() != QLatin1String("InstallPackageNames"))
            return false;
        // Calls arrive on the mock's own thread while the test reads from its thread, so the lock
        // covers both the recorded calls and the waiting messages.
        std::lock_guard lock(mutex_);
        // Recorded before the answer is chosen, so failed and held requests count too.
        calls_.push_back(message.arguments());
        // The first argument is the list of packages, and its first entry alone picks the answer.
        // A missing argument gives an empty name instead of an out-of-range read.
        const QStringList packages = message.arguments().value(0).toStringList();
        const QString package = packages.value(0);
        // Failures are looked up first, so a package listed in both sets fails at once and is not
        // held.
        if (failures.contains(package)) {
            const Error& e = failures[package];
            connection.send(message.createErrorReply(e.name, e.message));
        } else if (held.contains(package)) {
            // The whole message is kept because the reply is built from it later. Returning true
            // without sending anything leaves the caller waiting.
            waiting_.push_back(message);
        } else {
            connection.send(message.createReply());
        }
        return true;
    }
    QString introspect(const QString&) const override { return {}; }

    // Filled by the tests before the first request goes out, because they write to both sets
    // without taking the lock.
    QHash<QString, Error> failures;
    QSet<QString> held;

    // Returns a copy made under the lock, so the test can look through it while further calls
    // arrive.
    std::vector<QVariantList> calls() {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    // Answers every held request as installed.
    void releaseAll(const QDBusConnection& connection) {
        std::lock_guard lock(mutex_);
        for (const QDBusMessage& m : waiting_)
            connection.send(m.createReply());
        // Emptied so that a second release doesn't answer the same message twice.
        waiting_.clear();
    }

private:
    std::mutex mutex_;
    std::vector<QVariantList> calls_;
    std::vector<QDBusMessage> waiting_;
};

// A private message bus for the test, with the mock served on a thread of its
// own.
class PrivateBus {
public:
    // Without a daemon the thread is not started. Tests check isUp() before they use the bus.
    PrivateBus() {
        if (daemon_.isUp())
            thread_.start();
    }
    // The order matters: the object leaves the bus first, then both connections close so that no
    // further call can arrive, then the thread ends. The mock lives on that thread and is deleted
    // only once it has stopped. Closing by name also lets the next test connect to its own daemon
    // under the same names.
    ~PrivateBus() {
        if (mock_)
            service().unregisterObject(PackageKitInstaller::path);
        QDBusConnection::disconnectFromBus(serviceName);
        QDBusConnection::disconnectFromBus(clientName);
        thread_.quit();
        thread_.wait();
        delete mock_;
    }

    bool isUp() const { return daemon_.isUp(); }
    QDBusConnection client() {
        // Qt returns the existing connection when the name is already in use, so repeated calls
        // share one connection.
        return QDBusConnection::connectToBus(daemon_.address(), clientName);
    }
    QDBusConnection service() {
        return QDBusConnection::connectToBus(daemon_.address(), serviceName);
    }

    // Puts the mock on the bus. A test that leaves this out has a bus on which nobody offers the
    // installer service. The reference stays valid until this object is destroyed.
    MockPackageKit& serve() {
        mock_ = new MockPackageKit;
        // Moved before it is registered, so that it is already on its own thread when the first
        // call arrives. It has no parent, as Qt won't move an object that has one.
        mock_->moveToThread(&thread_);
        QDBusConnection bus = service();
        // The object is registered before the service name, so a client that sees the name also
        // finds the object behind it.
        EXPECT_TRUE(bus.registerVirtualObject(PackageKitInstaller::path, mock_));
        EXPECT_TRUE(bus.registerService(PackageKitInstaller::service));
        return *mock_;
    }

private:
    static inline const QString serviceName = QStringLiteral("kr-mock-packagekit");
    static inline const QString clientName = QStringLiteral("kr-packagekit-client");
    // Stops last, once the connections to it are closed.
    test::PrivateDBusDaemon daemon_;
    QThread thread_;
    MockPackageKit* mock_ = nullptr;
};

// Runs one installation to its end and returns the outcome, processing events meanwhile because
// the D-Bus reply arrives through the event loop.
InstallOutcome installNow(PackageKitInstaller& installer, const QString& package) {
    std::optional<InstallOutcome> outcome;
    // The coroutine refers to the locals of this function through the closure. Both the closure
    // and the task are named variables, so they last until the wait below is over.
    auto run = [&]() -> QCoro::Task<void> {
        auto task = installer.install(package);
        outcome = co_await std::move(task);
    };
    auto task = run();
    EXPECT_TRUE(test::processEventsUntil([&] { return outcome.has_value(); }));
    // After a timeout this outcome takes the place of the missing one, so the comparison in the
    // test fails with a readable value and no empty optional is read.
    return outcome.value_or(InstallOutcome{Kind::failed, QStringLiteral("no answer")});
}

} // namespace

TEST(PackageKitInstaller, ReportsWhatTheInstallerAnswers) {
    PrivateBus bus;
    ASSERT_TRUE(bus.isUp()) << "dbus-daemon did not start";
    MockPackageKit& mock = bus.serve();
    // The two errors differ in the end of their name, and that decides the result: "Failed"
    // becomes a failure that keeps the message, "Cancelled" becomes a cancellation that drops it.
    mock.failures.insert(QStringLiteral("apertium-fr-es"),
                         {QStringLiteral("org.freedesktop.PackageKit.Modify2.Failed"),
                          QStringLiteral("The repository could not be reached.")});
    mock.failures.insert(QStringLiteral("apertium-es-pt"),
                         {QStringLiteral("org.freedesktop.PackageKit.Modify2.Cancelled"),
                          QStringLiteral("Cancelled by the user.")});
    PackageKitInstaller installer(bus.client());

    struct Case {
        const char* package;
        InstallOutcome expected;
    };
    // All three requests go through the same installer, one after the other, so a finished request
    // must not get in the way of the next.
    for (const Case& c :
         {Case{"apertium-eng-spa", {Kind::installed, {}}},
          Case{"apertium-fr-es",
               {Kind::failed, QStringLiteral("The repository could not be reached.")}},
          Case{"apertium-es-pt", {Kind::cancelled, {}}}}) {
        SCOPED_TRACE(c.package);
        EXPECT_EQ(installNow(installer, QString::fromUtf8(c.package)), c.expected);
    }

    // What the installer was asked: one package, the installer's own
    // interaction, the application's desktop name.
    const auto calls = mock.calls();
    // The failed and the cancelled request reached the service too, so there are three calls, in
    // the order of the cases.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].value(0).toStringList(), QStringList{QStringLiteral("apertium-eng-spa")});
    EXPECT_EQ(calls[0].value(1).toString(), QString());
    EXPECT_EQ(calls[0].value(2).toString(), u"kestrel-room");
}

TEST(PackageKitInstaller, ARepeatedRequestIsInProgressAndASilentInstallerGoesOn) {
    PrivateBus bus;
    ASSERT_TRUE(bus.isUp()) << "dbus-daemon did not start";
    MockPackageKit& mock = bus.serve();
    mock.held.insert(QStringLiteral("apertium-eng-spa"));
    // The short timeout makes the silent installer quick to test. It must still leave room for the
    // second request below, which has to come while the first is pending.
    PackageKitInstaller installer(bus.client(), std::chrono::milliseconds(300));

    std::optional<InstallOutcome> first;
    auto run = [&]() -> QCoro::Task<void> {
        auto task = installer.install(QStringLiteral("apertium-eng-spa"));
        first = co_await std::move(task);
    };
    auto task = run();
    // Waits until the first request has reached the service, so a count that is still 1 after the
    // second request shows that this one was stopped earlier.
    ASSERT_TRUE(test::processEventsUntil([&] { return mock.calls().size() == 1; }));
    EXPECT_EQ(installNow(installer, QStringLiteral("apertium-eng-spa")),
              (InstallOutcome{Kind::alreadyInProgress, {}}));
    EXPECT_EQ(mock.calls().size(), 1u) << "the second request never reaches the installer";

    // No answer within the timeout: the installation goes on in the installer.
    ASSERT_TRUE(test::processEventsUntil([&] { return first.has_value(); }));
    // Running out of time is no failure: the service may still be installing, so the result is
    // "started" and has no message.
    EXPECT_EQ(*first, (InstallOutcome{Kind::started, {}}));
    // Answers the held request after its caller has stopped waiting, so that none is left open
    // when the bus closes.
    mock.releaseAll(bus.service());
}

TEST(PackageKitInstaller, WithoutTheServiceNoInstallerIsAvailable) {
    // serve() is not called, so nobody owns the service name on this bus. Being private, it also
    // hides an installer that runs on the machine.
    PrivateBus bus;
    ASSERT_TRUE(bus.isUp()) << "dbus-daemon did not start";
    PackageKitInstaller installer(bus.client());
    // The outcome carries the package name, from which the sheet builds the command it suggests
    // for the terminal.
    EXPECT_EQ(installNow(installer, QStringLiteral("apertium-eng-spa")),
              (InstallOutcome{Kind::noInstaller, QStringLiteral("apertium-eng-spa")}));
    // A connection made from an unknown name is not connected at all. It has to end in the same
    // kind of outcome as a bus without the service.
    PackageKitInstaller disconnected(QDBusConnection(QStringLiteral("kr-no-such-bus")));
    EXPECT_EQ(installNow(disconnected, QStringLiteral("apertium-eng-spa")).kind, Kind::noInstaller);
}

// ---- The sheet on screen ----

TEST(LanguageManagerView, ShowsAnInstalledPairAndPreparesAnotherThroughPackageKit) {
    PrivateBus bus;
    ASSERT_TRUE(bus.isUp()) << "dbus-daemon did not start";
    MockPackageKit& mock = bus.serve();
    mock.failures.insert(QStringLiteral("apertium-fr-es"),
                         {QStringLiteral("org.freedesktop.PackageKit.Modify2.Failed"),
                          QStringLiteral("The repository could not be reached.")});
    // Answered only once the sheet has been seen preparing: an answer that
    // is already in when the click returns ends the preparation at once.
    mock.held.insert(QStringLiteral("apertium-eng-spa"));

    auto backend = std::make_shared<test::FakeTranslationBackend>();
    // Everything is installed except the two pairs set below, so those are the ones the sheet
    // offers for download.
    backend->setDefaultAvailability(PairAvailability::installed);
    backend->setAvailability(QStringLiteral("en"), QStringLiteral("es"),
                             PairAvailability::supported);
    backend->setAvailability(QStringLiteral("fr"), QStringLiteral("es"),
                             PairAvailability::supported);
    auto service = std::make_shared<translation::TranslationService>(
        std::vector<std::shared_ptr<translation::TranslationBackend>>{backend},
        [](const QString&) { return std::optional<QString>(QStringLiteral("en")); });

    LanguageManagerView sheet(LanguageManagerModel::askingService(service),
                              std::make_shared<PackageKitInstaller>(bus.client()));
    // Short enough that the changes made in the backend show up through a poll within the waits
    // below.
    sheet.model().setPollInterval(std::chrono::milliseconds(50));
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    EXPECT_EQ(sheet.size(), QSize(460, 370));

    // Whatever pair the sheet opens with is installed by the fake backend.
    const auto pick = [&](LanguagePicker* picker, const char* identifier) {
        // Chooses a language as a user would. setCurrentIndex() doesn't emit activated(), which Qt
        // reserves for a choice by the user, so the signal is sent by hand.
        const int index = picker->findData(QString::fromUtf8(identifier));
        ASSERT_GE(index, 0) << identifier;
        picker->setCurrentIndex(index);
        emit picker->activated(index);
    };
    pick(sheet.sourcePicker(), "de");
    pick(sheet.targetPicker(), "en");
    ASSERT_TRUE(test::processEventsUntil(
        [&] { return sheet.downloadButton()->text() == KestrelRoom::tr("Downloaded"); }));
    EXPECT_FALSE(sheet.downloadButton()->isEnabled());
    EXPECT_EQ(sheet.noteLabel()->text(),
              text("%1 is downloaded.", {QString::fromUtf8("German \u2192 English")}));

    // A pair that a package adds: PackageKit installs it.
    pick(sheet.sourcePicker(), "en");
    pick(sheet.targetPicker(), "es");
    // The button was disabled for the installed pair, so its becoming enabled shows that the
    // answer for en>es has arrived.
    ASSERT_TRUE(test::processEventsUntil([&] { return sheet.downloadButton()->isEnabled(); }));
    EXPECT_EQ(sheet.downloadButton()->text(), KestrelRoom::tr("Download Language Pair"));
    QTest::mouseClick(sheet.downloadButton(), Qt::LeftButton);
    // Read right after the click. The mock holds its answer, so the preparation can't have ended
    // by now.
    EXPECT_EQ(sheet.downloadButton()->text(), KestrelRoom::tr("Preparing…"));
    EXPECT_FALSE(sheet.sourcePicker()->isEnabled()) << "the pair stays put while it is prepared";
    // releaseAll() answers just the requests already waiting. The mock records and holds a request
    // under one lock, so once the call is counted, the release is sure to find it.
    ASSERT_TRUE(test::processEventsUntil([&] { return mock.calls().size() == 1; }));
    mock.releaseAll(bus.service());
    ASSERT_TRUE(test::processEventsUntil([&] { return !sheet.model().isPreparing(); }));
    // The backend still calls the pair supported at this point, so the note comes from the stored
    // outcome and not from the status.
    EXPECT_EQ(sheet.noteLabel()->text(),
              text("%1 was installed, and this changes to Downloaded in a moment.",
                   {QString::fromUtf8("English \u2192 Spanish")}));
    EXPECT_TRUE(sheet.sourcePicker()->isEnabled());
    // The package is in: the next poll says so.
    backend->setAvailability(QStringLiteral("en"), QStringLiteral("es"),
                             PairAvailability::installed);
    ASSERT_TRUE(test::processEventsUntil(
        [&] { return sheet.downloadButton()->text() == KestrelRoom::tr("Downloaded"); }));

    // A pair whose installation fails: the message shows and the button stays
    // enabled for another try.
    pick(sheet.sourcePicker(), "fr");
    // The target is still Spanish, so this makes the pair fr>es, the second one that can be
    // downloaded.
    ASSERT_TRUE(test::processEventsUntil([&] { return sheet.downloadButton()->isEnabled(); }));
    QTest::mouseClick(sheet.downloadButton(), Qt::LeftButton);
    // The click has already begun the preparation, so this waits for the error reply and can't
    // pass before the request was made.
    ASSERT_TRUE(test::processEventsUntil([&] { return !sheet.model().isPreparing(); }));
    EXPECT_EQ(
        sheet.noteLabel()->text(),
        text("Couldn't download %1. %2", {QString::fromUtf8("French \u2192 Spanish"),
                                          QStringLiteral("The repository could not be reached.")}));
    EXPECT_TRUE(sheet.downloadButton()->isEnabled());
    // One request per click: the held one for en>es and the failed one for fr>es. The polls in
    // between ask the backend, not the installer.
    EXPECT_EQ(mock.calls().size(), 2u);

    // A picture of the sheet is saved if the variable names a folder; otherwise this step is
    // skipped.
    const QString folder = qEnvironmentVariable("KR_TRANSLATION_SHOTS");
    if (!folder.isEmpty())
        sheet.grab().save(folder + "/language-sheet.png");

    // "Done" closes the sheet, which forgets every outcome.
    QTest::mouseClick(sheet.doneButton(), Qt::LeftButton);
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_FALSE(sheet.model().isRunning());
    // fr>es has just failed, so an outcome was stored that closing the sheet had to remove.
    EXPECT_EQ(sheet.model().download(QStringLiteral("fr>es")), std::nullopt);
}

TEST(LanguageManagerView, APairTheLanguageModelTranslatesSaysSoInsteadOfDownloaded) {
    // An installed pair package for English to Spanish, in front of the
    // language model, which takes every pair without a download.
    auto pairs = std::make_shared<test::FakeTranslationBackend>();
    // This backend answers for en>es alone, which leaves the other pairs to the language model
    // behind it.
    pairs->setDefaultAvailability(PairAvailability::unsupported);
    pairs->setAvailability(QStringLiteral("en"), QStringLiteral("es"), PairAvailability::installed);
    auto model = std::make_shared<test::FakeTranslationBackend>();
    model->setTranslationEngine(translation::TranslationEngine::languageModel);
    model->setTakesUnknownSource(true);
    // The order decides who translates a pair that both backends take: the pair package comes
    // first and wins for en>es.
    auto service = std::make_shared<translation::TranslationService>(
        std::vector<std::shared_ptr<translation::TranslationBackend>>{pairs, model});

    // No pair is prepared in this test, so no installer is passed.
    LanguageManagerView sheet(LanguageManagerModel::askingService(service), nullptr);
    sheet.model().setPollInterval(std::chrono::milliseconds(50));
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    const auto pick = [&](LanguagePicker* picker, const char* identifier) {
        const int index = picker->findData(QString::fromUtf8(identifier));
        ASSERT_GE(index, 0) << identifier;
        picker->setCurrentIndex(index);
        emit picker->activated(index);
    };
    pick(sheet.sourcePicker(), "en");
    pick(sheet.targetPicker(), "ar");
    const QString byModel =
        text("%1 is translated by the on-device language model, so there is nothing to download.",
             {QString::fromUtf8("English \u2192 Arabic")});
    // On failure the text actually shown is printed, since the condition alone wouldn't tell which
    // note appeared.
    ASSERT_TRUE(test::processEventsUntil([&] { return sheet.noteLabel()->text() == byModel; }))
        << sheet.noteLabel()->text().toStdString();
    // Both kinds of pair count as installed, so the wording and the label are all that tells the
    // user that nothing was downloaded here.
    EXPECT_FALSE(sheet.noteLabel()->text().contains(u"downloaded"));
    EXPECT_EQ(sheet.downloadButton()->text(), KestrelRoom::tr("No Download Needed"));
    EXPECT_FALSE(sheet.downloadButton()->isEnabled());
    if (const QString folder = qEnvironmentVariable("KR_TRANSLATION_SHOTS"); !folder.isEmpty())
        sheet.grab().save(folder + "/language-sheet-model.png");

    // The installed pair package is what translates English to Spanish.
    pick(sheet.targetPicker(), "es");
    // Going from Arabic to Spanish has to change the engine as well as the pair: the note must
    // return to the plain wording although the language model could take this pair too.
    ASSERT_TRUE(test::processEventsUntil([&] {
        return sheet.noteLabel()->text() ==
               text("%1 is downloaded.", {QString::fromUtf8("English \u2192 Spanish")});
    })) << sheet.noteLabel()->text().toStdString();
    EXPECT_EQ(sheet.downloadButton()->text(), KestrelRoom::tr("Downloaded"));
}
