/*
 * Runs the permissions model over a scripted system, then checks the real rows against a sound
 * server and the row texts against the string tables. The model gets its rows from a callable. A
 * grant runs the row's request or opens the settings, depending on `directPrompt` and a mark kept
 * in the user defaults, and then reads the rows again. Changes to the script therefore reach a
 * model only at its next re-check, and models made in one test share both the script and the
 * defaults.
 */
#include "../StringTableEntries.h"
#include "KRCore/InterfaceLanguage.h"
#include "KRCore/Messages.h"
#include "KRCore/UserDefaults.h"
#include "SoundServerTests.h"
#include "shell/PermissionWords.h"
#include "shell/PermissionsViewModel.h"
#include "shell/SystemPermissions.h"
#ifdef KR_HAVE_PULSE_BACKENDS
#include "PulseTestSupport.h"
#endif

#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kr;
using namespace kr::ui;
using kr::AudioSource;

namespace {

// Two rows over a scripted system: the state the next re-check reads, and a
// log of every request and every trip to the settings.
struct ScriptedSystem {
    bool systemAudio = false;
    bool microphone = false;
    // Returned by both openSettings callbacks; false plays a desktop where no settings program
    // could be opened.
    bool settingsProgram = true;
    QStringList log;

    // Builds new rows on each call. The granted flags are copies taken at that moment, while the
    // callbacks keep `this` and write to the one shared log, so this struct has to stay in place
    // as long as any row is in use.
    PermissionsViewModel::Items rows() {
        PermissionItem screen;
        screen.id = "screen-audio";
        screen.name = "System Audio Recording";
        screen.granted = systemAudio;
        // Selects the ask-once path: the first grant runs the request, later ones open the
        // settings.
        screen.directPrompt = false;
        // Reports success without touching `systemAudio`, so a row turns granted only when a test
        // sets the flag and the rows are read again.
        screen.request = [this] {
            log << "request screen-audio";
            return true;
        };
        screen.openSettings = [this] {
            log << "settings screen-audio";
            return settingsProgram;
        };
        PermissionItem mic;
        mic.id = "microphone";
        mic.name = "Microphone";
        mic.granted = microphone;
        mic.directPrompt = true;
        mic.request = [this] {
            log << "request microphone";
            return true;
        };
        mic.openSettings = [this] {
            log << "settings microphone";
            return settingsProgram;
        };
        return {screen, mic};
    }
};

class PermissionsFixture : public ::testing::Test {
protected:
    // The order of these members matters: `path` is built from `dir` and `defaults` from `path`.
    // Destruction runs backwards, so the directory is removed last.
    QTemporaryDir dir;
    QString path = dir.filePath("Defaults.json");
    std::shared_ptr<kr::UserDefaults> defaults = std::make_shared<kr::UserDefaults>(path);
    ScriptedSystem system;

    std::unique_ptr<PermissionsViewModel> make() {
        return std::make_unique<PermissionsViewModel>([this] { return system.rows(); }, defaults);
    }
    const PermissionItem& row(const PermissionsViewModel& model, const QString& id) {
        for (const auto& item : model.items())
            if (item.id == id)
                return item;
        // An id without a row ends the test with an exception, which gtest reports as a failure.
        throw std::runtime_error("no row");
    }
};

} // namespace

TEST_F(PermissionsFixture, FirstSystemAudioGrantAsksAndMarksLaterGrantsOpenTheSettings) {
    auto model = make();
    model->grant(row(*model, "screen-audio"));
    EXPECT_EQ(system.log, (QStringList{"request screen-audio"}));
    // A second UserDefaults on the same path reads the file, so this passes only if the mark was
    // written out and not just held in memory by `defaults`.
    EXPECT_EQ(kr::UserDefaults(path).boolValue("permissions.didPrompt.screen-audio"), true)
        << "the mark is on disk for the next launch";

    system.log.clear();
    model->grant(row(*model, "screen-audio"));
    EXPECT_EQ(system.log, (QStringList{"settings screen-audio"}));

    // The mark holds across launches.
    system.log.clear();
    // A new model over the same defaults plays the next launch; it can know of the first grant
    // only through the stored mark.
    auto relaunched = make();
    relaunched->grant(row(*relaunched, "screen-audio"));
    EXPECT_EQ(system.log, (QStringList{"settings screen-audio"}));
}

TEST_F(PermissionsFixture, MicrophoneGrantsAlwaysRunTheRequestAndNeverMark) {
    auto model = make();
    model->grant(row(*model, "microphone"));
    model->grant(row(*model, "microphone"));
    EXPECT_EQ(system.log, (QStringList{"request microphone", "request microphone"}));
    EXPECT_FALSE(defaults->contains("permissions.didPrompt.microphone"));
}

TEST_F(PermissionsFixture, ARowWithoutARequestFallsBackToTheModelsRequestAndStillMarks) {
    auto model = make();
    int fallback = 0;
    model->setRequestAccess([&] {
        ++fallback;
        return true;
    });
    // A copy, so the model's own row keeps its request. The fallback runs all the same, because
    // grant() works on the row it is handed and does not look it up by id.
    PermissionItem bare = row(*model, "screen-audio");
    bare.request = nullptr;
    model->grant(bare);
    EXPECT_EQ(fallback, 1);
    EXPECT_TRUE(defaults->boolean("permissions.didPrompt.screen-audio"));

    // Nothing to run at all: only the mark and the re-check.
    PermissionItem nothing = row(*model, "microphone");
    nothing.request = nullptr;
    // Needs a model of its own: the first one still has the fallback set, which would run here.
    auto other = make();
    other->grant(nothing);
    EXPECT_TRUE(system.log.isEmpty());
}

TEST_F(PermissionsFixture, AGrantRechecksAndNotifiesOnlyWhenTheStateChanged) {
    auto model = make();
    QSignalSpy changed(model.get(), &PermissionsViewModel::itemsChanged);
    model->grant(row(*model, "microphone"));
    EXPECT_EQ(changed.count(), 0) << "still not granted: nobody is told";

    // The model still holds the old row at this point; the re-check within the next grant picks
    // the new state up.
    system.microphone = true; // the user fixed it in the sound settings
    model->grant(row(*model, "microphone"));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(model->isGranted(AudioSource::microphone));

    // Same states with other texts are taken silently.
    auto rows = system.rows();
    rows[0].name = "renamed";
    model->setItems(rows);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(model->items()[0].name, "renamed");
    // The script still has the original name, so the re-check brings another change of text with
    // equal states, which is silent too.
    model->recheck();
    EXPECT_EQ(changed.count(), 1);

    // A different number of rows is a change.
    model->setItems({rows[0]});
    EXPECT_EQ(changed.count(), 2);
}

TEST_F(PermissionsFixture, IsGrantedReadsTheSourcesOwnRowAndAllGrantedEveryRow) {
    system.systemAudio = true;
    auto model = make();
    EXPECT_TRUE(model->isGranted(AudioSource::system));
    EXPECT_FALSE(model->isGranted(AudioSource::microphone));
    EXPECT_FALSE(model->allGranted());

    model->setItems({system.rows()[1]}); // no system-audio row
    // The script still says system audio is granted; the answer comes from the rows the model
    // holds, and a source without a row counts as not granted.
    EXPECT_FALSE(model->isGranted(AudioSource::system));

    model->setItems({});
    // With no rows nothing is left ungranted, so allGranted() is true while a single source,
    // lacking its row, is not.
    EXPECT_TRUE(model->allGranted());
    EXPECT_FALSE(model->isGranted(AudioSource::microphone));
}

TEST_F(PermissionsFixture, AGrantThatFindsNoSettingsProgramSaysSo) {
    system.settingsProgram = false;
    auto model = make();
    QSignalSpy unavailable(model.get(), &PermissionsViewModel::settingsUnavailable);
    model->grant(row(*model, "screen-audio")); // asks: nothing to open yet
    EXPECT_EQ(unavailable.count(), 0);
    // The mark is set by now, so this grant opens the settings, gets false back and signals it.
    model->grant(row(*model, "screen-audio"));
    EXPECT_EQ(unavailable.count(), 1);
}

TEST_F(PermissionsFixture, FinishRunsTheContinuationAndQuitTheHook) {
    auto model = make();
    model->finish(); // nothing set: nothing happens
    int continued = 0, quit = 0;
    model->setOnContinue([&] { ++continued; });
    model->setQuitHook([&] { ++quit; });
    model->finish();
    model->quit();
    // One each: finish() did not reach the quit hook, quit() did not run the continuation, and the
    // early finish() was not made up for later.
    EXPECT_EQ(continued, 1);
    EXPECT_EQ(quit, 1);
}

TEST(SystemPermissions, TwoRowsSystemAudioFirstWithTheirWords) {
    const auto rows = systemPermissions();
    // An assertion rather than an expectation, because the lines below index both rows.
    ASSERT_EQ(rows.size(), 2u);
    // The id is part of the stored key, as in "permissions.didPrompt.screen-audio", so renaming it
    // would orphan marks already saved.
    EXPECT_EQ(rows[0].id, "screen-audio");
    EXPECT_EQ(rows[0].name, PermissionWords::screenAudio());
    EXPECT_EQ(rows[0].rationale, PermissionWords::screenAudioRationale());
    EXPECT_FALSE(rows[0].directPrompt);
    EXPECT_EQ(rows[1].id, "microphone");
    EXPECT_EQ(rows[1].name, PermissionWords::microphone());
    EXPECT_EQ(rows[1].rationale, PermissionWords::microphoneRationale());
    EXPECT_TRUE(rows[1].directPrompt);
    for (const auto& row : rows) {
        // The callbacks are only checked for being set, not run.
        EXPECT_TRUE(row.request);
        EXPECT_TRUE(row.openSettings);
    }
}

TEST(SystemPermissions, FollowTheSoundServer) {
    KR_REQUIRE_TEST_PULSE();
#ifdef KR_HAVE_PULSE_BACKENDS
    // Other tests change and unload the server's default devices meanwhile.
    kr::test::PulseTurn turn;
#endif
    // The private server has a default output with its monitor and a default
    // input.
    auto rows = systemPermissions();
    EXPECT_TRUE(rows[0].granted);
    EXPECT_TRUE(rows[1].granted);

    // No server: nothing can be recorded.
    QTemporaryDir dir;
    // The variable belongs to the whole process, so it has to be put back or later tests would
    // look for the missing server too.
    const QByteArray old = qgetenv("PULSE_SERVER");
    // A socket path inside a new, empty directory, where nothing can be listening.
    qputenv("PULSE_SERVER", ("unix:" + dir.filePath("no-server")).toUtf8());
    // The granted flags are fixed when the rows are built, so they have to be fetched again while
    // the changed variable is in force.
    rows = systemPermissions();
    if (old.isEmpty())
        qunsetenv("PULSE_SERVER");
    else
        qputenv("PULSE_SERVER", old);
    EXPECT_FALSE(rows[0].granted);
    EXPECT_FALSE(rows[1].granted);
}

TEST(PermissionWords, EveryShippedLanguageTranslatesTheRows) {
    // The English texts are the keys of the string tables. They are written out here, so a
    // reworded row needs its new text in this list as well.
    const QStringList words = {
        "System Audio Recording",
        "Captures system audio when System Audio is the selected input source — never your "
        "screen.",
        "Microphone", "Records from your microphone when Microphone is the selected input source."};
    for (const QString& code : InterfaceLanguage::shippedCodes()) {
        if (code == u"en")
            continue;
        for (const QString& word : words)
            EXPECT_TRUE(kr::test::hasStringTableEntry(code, word))
                << code.toStdString() << ": " << word.toStdString();
    }
}
