/*
 * Drives the settings pane over a temporary defaults file, a scripted recording model and
 * permission answers that tests switch by flag. The fixture owns the models and lends them to each
 * pane, so a test changes a flag or clicks a control and then looks at the widgets, the shared
 * models or the defaults file read afresh. Tests that depend on visibility put the pane in a
 * window and wait for its folder measurement; others only build it. Hiding the pane ends a
 * showing, and several tests hide and show it to tell what is kept from what starts over.
 */
#include "../StringTableEntries.h"
#include "../capture/CaptureTestSupport.h"
#include "KRCore/InterfaceLanguage.h"
#include "KRCore/Messages.h"
#include "KRCore/Settings.h"
#include "KRCore/UserDefaults.h"
#include "KRDocuments/ExportSettings.h"
#include "KRTestSupport.h"
#include "KRTranslation/TranslationSettings.h"
#include "KRUI/NameColumn.h"
#include "SoundServerTests.h"
#include "capture/CaptureViewModel.h"
#include "kit/InputLevelMeter.h"
#include "kit/InputLevelRow.h"
#include "legal/LegalSection.h"
#include "settings/AboutPage.h"
#include "settings/AudioInputPage.h"
#include "settings/BriefingPage.h"
#include "settings/FileExportPage.h"
#include "settings/PermissionRow.h"
#include "settings/PrivacyPage.h"
#include "settings/SettingsPane.h"
#include "settings/SettingsTabList.h"
#include "settings/SigningKeyStatus.h"
#include "settings/TranscriptionPage.h"
#include "shell/NavigationModel.h"
#include "shell/PermissionsViewModel.h"
#include "text/BriefingSectionSettings.h"
#include "updates/UpdateViewModel.h"
#include "updates/UpdatesSection.h"
#ifdef KR_HAVE_PULSE_BACKENDS
#include "PulseTestSupport.h"
#endif

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace kr;
using namespace kr::ui;
using kr::AudioSource;

namespace {

// The typed value as a new process would read it from the file.
std::optional<nlohmann::json> stored(const QString& path, const QString& key) {
    // A new object has no values in memory from the fixture's one, so a match shows that the write
    // has reached the file. An empty result means the key is absent, which tests use to show that
    // nothing was written.
    return kr::UserDefaults(path).object(key);
}

void writeSizedFile(const QString& path, qint64 bytes) {
    QFile file(path);
    // A failed open ends only this helper, not the test. Opening for writing does not create
    // folders, so the parent folder must exist before the call.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(bytes, 'x'));
}

// Renders a widget to a PNG for looking at, when KR_SETTINGS_RENDER_DIR names
// a folder.
void renderForReview(QWidget& widget, const QString& name) {
    const QByteArray dir = qgetenv("KR_SETTINGS_RENDER_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(QString::fromLocal8Bit(dir));
    // Pending layout and show events run first, so the picture has the final geometry.
    QApplication::processEvents();
    widget.grab().save(QString::fromLocal8Bit(dir) + '/' + name + ".png");
}

// Points the sound-server clients of this process at a server that does not
// exist, for the scope.
class NoSoundServer {
public:
    NoSoundServer() : old_(qgetenv("PULSE_SERVER")) {
        // The socket path lies in this object's own empty temporary folder, so no server can be
        // listening there. The old value was read in the initializer list, before this line
        // replaces it.
        qputenv("PULSE_SERVER", ("unix:" + dir_.filePath("no-server")).toUtf8());
    }
    ~NoSoundServer() {
        // qgetenv gives an empty array for a variable that is not set, so that case is restored by
        // removing the variable; writing the empty value back would leave one that was not there
        // before.
        if (old_.isEmpty())
            qunsetenv("PULSE_SERVER");
        else
            qputenv("PULSE_SERVER", old_);
    }

private:
    QTemporaryDir dir_;
    QByteArray old_;
};

// Holds everything a pane needs, and the order of the members matters. They are built from top to
// bottom: dir gives the paths, defaultsPath gives defaults, and defaults goes into the models.
// Moving a member above one it uses would read it before it is built. Destruction runs the other
// way, so the temporary folder outlives the models that use it.
class SettingsFixture : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString defaultsPath = dir.filePath("Defaults.json");
    QString recordings = dir.filePath("Data/KestrelRoom/Recordings");
    std::shared_ptr<kr::UserDefaults> defaults = std::make_shared<kr::UserDefaults>(defaultsPath);
    NavigationModel nav{SidebarItem::settings};
    kr::translation::TranslationSettings translation{defaults, true};
    BriefingSectionSettings sections{defaults};
    ExportSettings exportSettings{defaults};
    // The application's recording model over a scripted backend and
    // recognizer: the settings it stores are the ones the pane edits.
    std::unique_ptr<CaptureViewModel> captureModel = makeCapture();
    // Refers to the object captureModel owns, so it must not be used once TearDown has reset that
    // pointer.
    CaptureViewModel& capture = *captureModel;
    bool systemAudioGranted = true;
    bool microphoneGranted = false;
    QStringList grants;
    // The callback builds the items anew on each call, so a changed flag reaches the model at the
    // next recheck and not before. The granted flags stand above this member, so they already hold
    // their values if it is called during construction.
    PermissionsViewModel permissions{[this] { return rows(); }, defaults};
    // The client has no configuration and the URL callback does nothing, so using the update
    // section opens no browser.
    UpdateViewModel updates{UpdateCheckClient(UpdateCheckClient::Configuration::unconfigured()),
                            std::nullopt, [](const QUrl&) {}};
    QList<QUrl> opened;
    bool fileManager = true;
    bool soundSettings = true;
    int soundSettingsStarts = 0;
    QList<LegalDocument> legalOpened;
    int sheetsMade = 0;

    // Runs as the initializer of captureModel, so it may use only members declared above that one;
    // recordings and defaults are.
    std::unique_ptr<CaptureViewModel> makeCapture() {
        CaptureViewModel::Environment env;
        env.clock = std::make_shared<kr::test::ManualSessionClock>();
        env.keepAwake = kr::test::RecordingKeepAwake::factory(
            std::make_shared<kr::test::RecordingKeepAwake::Log>());
        env.wake = std::make_shared<kr::session::WakeMonitor>();
        // The source and both flags are ignored: each request gets a new scripted backend, so a
        // change of source in a test does not reach real audio hardware.
        env.makeBackend = [](AudioSource, bool, bool) -> std::unique_ptr<kr::CaptureBackend> {
            return std::make_unique<kr::test::ScriptedCaptureBackend>();
        };
        return std::make_unique<CaptureViewModel>(
            std::make_unique<kr::test::ScriptedCaptureBackend>(),
            std::make_shared<kr::test::ScriptedTranscriber>(),
            kr::session::RecordingSession::Configuration{.windowSeconds = 5,
                                                         .refineSeconds = 15,
                                                         .snapshotInterval = 15,
                                                         .recordingsDirectory = recordings,
                                                         .stallThreshold = 6},
            defaults, env);
    }

    void TearDown() override {
        // Work the model started (loading the recognizer for Instant Start)
        // settles before it goes.
        kr::test::pump(20);
        // The model is destroyed here and not with the other members, so that whatever it leaves
        // in the event queue runs in the next pump while defaults and the temporary folder still
        // exist.
        captureModel.reset();
        kr::test::pump(20);
    }

    // The granted flags are copied into the items, while the callbacks read the fixture when they
    // are called. A request only logs itself and reports success; it does not change a flag. A
    // test that wants a grant to succeed must therefore set the flag itself before clicking.
    PermissionsViewModel::Items rows() {
        PermissionItem screen;
        screen.id = "screen-audio";
        screen.name = "System Audio Recording";
        screen.rationale = "Captures system audio.";
        screen.granted = systemAudioGranted;
        screen.request = [this] {
            grants << "request screen-audio";
            return true;
        };
        // The answer is read at the moment of the call, so setting soundSettings to false makes a
        // later click find no program.
        screen.openSettings = [this] {
            grants << "settings screen-audio";
            return soundSettings;
        };
        PermissionItem mic;
        mic.id = "microphone";
        mic.name = "Microphone";
        mic.rationale = "Records from your microphone.";
        mic.granted = microphoneGranted;
        mic.directPrompt = true;
        mic.request = [this] {
            grants << "request microphone";
            return true;
        };
        return {screen, mic};
    }

    // The pane gets pointers into the fixture, so it must be destroyed before the fixture is;
    // panes local to a test are. A null updates pointer is a valid choice and gives an About page
    // without that section.
    SettingsPane::Models models(bool withUpdates = true) {
        SettingsPane::Models m;
        m.nav = &nav;
        m.recordingsFolder = recordings;
        m.translation = &translation;
        m.sectionSettings = &sections;
        m.exportSettings = &exportSettings;
        m.permissions = &permissions;
        m.capture = &capture;
        m.updates = withUpdates ? &updates : nullptr;
        return m;
    }

    SettingsPane::Environment environment(bool withLanguageSheet = true) {
        SettingsPane::Environment e;
        // Leaving this callback empty is how a test says that there is no language sheet; the page
        // then has no button for it.
        if (withLanguageSheet)
            e.makeLanguageManager = [this](QWidget* parent) {
                // Counts the sheets made, not the clicks. The dialog is returned without being
                // shown, since showing it and setting its modality belong to the pane.
                ++sheetsMade;
                auto* sheet = new QDialog(parent);
                sheet->setWindowTitle("Translation Languages");
                return sheet;
            };
        e.openLegal = [this](LegalDocument doc) { legalOpened << doc; };
        // The return value tells the page whether a program took the URL, so fileManager = false
        // plays a desktop without a file manager. The URL is logged either way.
        e.openUrl = [this](const QUrl& url) {
            opened << url;
            return fileManager;
        };
        e.openSoundSettings = [this] {
            ++soundSettingsStarts;
            return soundSettings;
        };
        return e;
    }

    // This pane has no parent and is not shown, so there is no measurement to wait for. Checks of
    // isVisible need showPane instead, because a child of a hidden widget is not visible.
    std::unique_ptr<SettingsPane> makePane(bool withLanguageSheet = true) {
        auto pane = std::make_unique<SettingsPane>(models(), environment(withLanguageSheet));
        pane->resize(760, 560);
        return pane;
    }

    // The pane as the main window shows it: a page of a window.
    struct Shown {
        std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
        // Owned by window as its child, so it is valid only while window lives and must not be
        // deleted separately.
        SettingsPane* pane = nullptr;
    };
    Shown showPane(bool withLanguageSheet = true) {
        Shown shown;
        shown.pane = new SettingsPane(models(), environment(withLanguageSheet), shown.window.get());
        shown.window->resize(760, 560);
        shown.pane->resize(760, 560);
        // The spy has to exist before the window is shown, or a signal sent during the showing
        // would be missed and the wait would run out.
        const QSignalSpy measured(shown.pane, &SettingsPane::recordingsSummaryChanged);
        shown.window->show();
        // EXPECT and not ASSERT, because ASSERT needs a function returning void and this one
        // returns the window.
        EXPECT_TRUE(measuredOnce(measured));
        return shown;
    }

    // The summary is measured off the GUI thread: waits for the measurement
    // a showing started.
    static bool measuredOnce(const QSignalSpy& measured) {
        // A spy counts from its construction, so each showing needs a new one; an old spy already
        // holds a signal and would end the wait at once. The result is false if no signal comes
        // within the limit.
        return kr::test::processEventsUntil([&] { return !measured.isEmpty(); }, 5000);
    }
};

QStringList tabTitles(const SettingsTabList& list) {
    QStringList titles;
    for (int i = 0; i < list.count(); ++i)
        titles << list.item(i)->text();
    return titles;
}

} // namespace

// ---- Frame and page list ----------------------------------------------------

TEST_F(SettingsFixture, ListsTheSixPagesAtTheirWidthAndTitlesTheWindow) {
    auto pane = makePane();
    SettingsTabList* list = pane->tabList();
    EXPECT_EQ(tabTitles(*list), (QStringList{"Transcription", "Audio Input", "Briefing",
                                             "File Export", "Privacy", "About"}));
    EXPECT_EQ(pane->windowTitle(), "Settings");
    EXPECT_EQ(pane->pages()->count(), 6);

    // Never narrower than 170 points; wider when a title needs it.
    std::vector<NameColumn::Row> rows;
    for (auto tab : SettingsTab::allCases())
        rows.push_back({SettingsTab(tab).title(), tab == SettingsTab::privacy ? 98.0 : 72.0});
    // The needed width is rounded up so that no title loses part of a pixel: 183.2 would give 184,
    // while anything up to 170 gives 170.
    const int expected = int(std::ceil(std::max(170.0, NameColumn::needed(rows))));
    EXPECT_EQ(SettingsTabList::tabsWidth(), expected);
    EXPECT_GE(SettingsTabList::tabsWidth(), 170);
    EXPECT_EQ(list->width(), SettingsTabList::tabsWidth());
    // Equal limits fix the width, so a layout can neither stretch nor squeeze the list.
    EXPECT_EQ(list->minimumWidth(), list->maximumWidth());
}

TEST_F(SettingsFixture, ThePageFollowsTheNavigationModelBothWays) {
    auto pane = makePane();
    EXPECT_EQ(pane->tabList()->currentRow(), 0);
    EXPECT_EQ(pane->pages()->currentIndex(), 0);

    // "Check for Updates…" opens About; the live toolbar's button opens Privacy.
    nav.showSettings(SettingsTab::about);
    // Rows and pages share one index, so a new tab must take the same place in both. About is the
    // sixth entry, index 5, and Privacy is index 4.
    EXPECT_EQ(pane->tabList()->currentRow(), 5);
    EXPECT_EQ(pane->pages()->currentIndex(), 5);
    nav.showSettings(SettingsTab::privacy);
    EXPECT_EQ(pane->pages()->currentIndex(), 4);

    // Choosing a row writes the model once; choosing the shown one writes
    // nothing.
    QSignalSpy changed(&nav, &NavigationModel::settingsTabChanged);
    // The spy was made after the earlier navigation, so the count of 1 below belongs to this
    // choice alone.
    pane->tabList()->setCurrentRow(2);
    EXPECT_EQ(nav.settingsTab(), SettingsTab::briefing);
    EXPECT_EQ(changed.count(), 1);
    pane->tabList()->setCurrentRow(2);
    EXPECT_EQ(changed.count(), 1);
    // An empty selection is ignored.
    pane->tabList()->setCurrentRow(-1);
    EXPECT_EQ(nav.settingsTab(), SettingsTab::briefing);
    EXPECT_EQ(changed.count(), 1);

    // A pane made later opens on the page last chosen.
    auto later = makePane();
    // The choice lives in the navigation model and not in the pane, which is why a second pane
    // starts on index 2, Briefing.
    EXPECT_EQ(later->pages()->currentIndex(), 2);
}

TEST_F(SettingsFixture, ThePrivacyRowIsMarkedWhileTheSourcesPermissionIsMissing) {
    auto shown = showPane();
    SettingsTabList* list = shown.pane->tabList();
    // System audio is granted, the microphone is not.
    EXPECT_FALSE(list->attention());
    EXPECT_TRUE(list->markRect().isEmpty());

    // The microphone lacked its permission before this line too. The mark appears only now because
    // it follows the permission of the chosen source, not just any missing one.
    capture.setAudioSource(AudioSource::microphone);
    EXPECT_TRUE(list->attention());
    EXPECT_FALSE(list->markRect().isEmpty());
    EXPECT_TRUE(list->visualItemRect(list->item(4)).contains(list->markRect()));
    EXPECT_EQ(list->item(4)->data(Qt::AccessibleDescriptionRole).toString(),
              "A permission needs your attention");
    renderForReview(*shown.window, "tab-list-marked");

    // The mark is drawn in the attention colour inside the Privacy row.
    const QImage image = list->viewport()->grab().toImage();
    const QRect mark = list->markRect();
    int orange = 0;
    for (int y = mark.top(); y <= mark.bottom(); ++y)
        for (int x = mark.left(); x <= mark.right(); ++x) {
            // The mark's rectangle is in logical pixels and the image in device pixels, hence the
            // scaling: at a ratio of 2, the point (10, 4) is read at (20, 8).
            const QColor c =
                image.pixelColor(x * image.devicePixelRatio(), y * image.devicePixelRatio());
            // The bounds leave room for small differences in shade. Pixels blended with the
            // background at the edge of the mark may fall outside them and are not counted.
            if (c.red() > 200 && c.green() > 110 && c.green() < 190 && c.blue() < 60)
                ++orange;
        }
    // A quarter of the rectangle is enough because the shape need not fill it: a mark of 16 by 16
    // needs more than 64 matching pixels.
    EXPECT_GT(orange, mark.width() * mark.height() / 4);

    // Granting removes it without reopening the pane.
    microphoneGranted = true;
    // Setting the flag alone changes nothing on screen; the recheck reads the rows again and the
    // list follows.
    permissions.recheck();
    EXPECT_FALSE(list->attention());
    // And so does switching to a source that has its permission.
    microphoneGranted = false;
    permissions.recheck();
    EXPECT_TRUE(list->attention());
    capture.setAudioSource(AudioSource::system);
    EXPECT_FALSE(list->attention());
}

TEST_F(SettingsFixture, ComingOnScreenRechecksAndMeasuresLeavingStartsOver) {
    // The folder must be there first, since the helper below does not make it.
    ASSERT_TRUE(QDir().mkpath(recordings));
    writeSizedFile(recordings + "/one.wav", 2000);
    auto shown = showPane();
    SettingsPane* pane = shown.pane;
    EXPECT_TRUE(pane->recordingsSummary().startsWith("1 recording \u00b7 "))
        << pane->recordingsSummary().toStdString();
    EXPECT_EQ(pane->transcriptionPage()->recordingsSummaryLabel()->text(),
              pane->recordingsSummary());

    // A recording made while the pane stays on screen is not counted yet.
    writeSizedFile(recordings + "/two.wav", 2000);
    // Changing pages leaves the pane on screen, so it is not a new showing and the old count has
    // to stand.
    nav.setSettingsTab(SettingsTab::about);
    nav.setSettingsTab(SettingsTab::transcription);
    EXPECT_TRUE(pane->recordingsSummary().startsWith("1 recording"));

    // Permissions are read again when the pane comes on screen.
    pane->briefingPage()->setEditType(kr::RecordingType::interview);
    microphoneGranted = true;
    pane->hide(); // another sidebar item
    // The flag was already set before the pane was hidden, so this shows that hiding does not read
    // the permissions again; the later check shows that showing does.
    EXPECT_FALSE(permissions.isGranted(AudioSource::microphone));
    const QSignalSpy measured(pane, &SettingsPane::recordingsSummaryChanged);
    pane->show();
    EXPECT_TRUE(pane->recordingsSummary().startsWith("1 recording"))
        << "the last text stays until the new measurement is there";
    ASSERT_TRUE(measuredOnce(measured));
    // One showing must lead to one measurement; a second signal would mean that the folder was
    // read twice.
    EXPECT_EQ(measured.count(), 1);
    EXPECT_EQ(pane->briefingPage()->editType(), kr::RecordingType::meeting)
        << "a new showing starts on Meeting";
    EXPECT_TRUE(permissions.isGranted(AudioSource::microphone));
    EXPECT_TRUE(pane->recordingsSummary().startsWith("2 recordings \u00b7 "));
    EXPECT_EQ(nav.settingsTab(), SettingsTab::transcription) << "the page is kept";
}

// ---- Transcription ----------------------------------------------------------

TEST_F(SettingsFixture, TranscriptionControlsWriteTypedValues) {
    auto shown = showPane();
    TranscriptionPage* page = shown.pane->transcriptionPage();
    renderForReview(*shown.window, "transcription");

    page->instantStartToggle()->click();
    EXPECT_EQ(stored(defaultsPath, "capture.instantRecording"), nlohmann::json(true));

    QComboBox* silence = page->silencePicker();
    QStringList labels;
    for (int i = 0; i < silence->count(); ++i)
        labels << silence->itemText(i);
    EXPECT_EQ(labels, (QStringList{"Never", "30 seconds", "1 minute", "2 minutes", "5 minutes",
                                   "10 minutes", "30 minutes"}));
    EXPECT_EQ(silence->currentText(), "1 minute") << "the owner's 60 s";
    // Qt sends activated only when a user picks an entry, so setting the index in code does not
    // reach the page's handler and the test sends the signal itself. Index 4 is 5 minutes, so 300
    // seconds are expected.
    silence->setCurrentIndex(4);
    emit silence->activated(4);
    const auto seconds = stored(defaultsPath, "capture.autoStopSilence");
    ASSERT_TRUE(seconds.has_value());
    // The JSON library treats 300 and 300.0 as equal when compared, so the type is checked by
    // itself and the text is compared with its decimal part.
    EXPECT_TRUE(seconds->is_number_float()) << seconds->dump();
    EXPECT_EQ(seconds->dump(), "300.0");
    // The picker still stands on row 4 here. That 0.0 is stored shows that the index carried by
    // the signal counts, not the current row.
    emit silence->activated(0);
    EXPECT_EQ(stored(defaultsPath, "capture.autoStopSilence")->dump(), "0.0") << "Never stores 0";

    // A limit set elsewhere shows on the picker at once.
    capture.setAutoStopSilence(1800);
    EXPECT_EQ(silence->currentText(), "30 minutes");
}

TEST_F(SettingsFixture, TheRefreshStepperShowsWhileTranslatingAndHoldsItsRange) {
    auto shown = showPane();
    TranscriptionPage* page = shown.pane->transcriptionPage();
    ASSERT_NE(page->translationToggle(), nullptr);
    EXPECT_FALSE(page->translationToggle()->isChecked());
    EXPECT_FALSE(page->intervalGroup()->isVisible()) << "hidden while translation is off";

    page->translationToggle()->click();
    EXPECT_EQ(stored(defaultsPath, "translation.multiLanguageEnabled"), nlohmann::json(true));
    EXPECT_TRUE(page->intervalGroup()->isVisible());
    QSpinBox* stepper = page->intervalStepper();
    EXPECT_EQ(stepper->value(), 10);
    // The spin box shows the whole sentence as its text, with the number inside it, so no separate
    // label has to be kept in step.
    EXPECT_EQ(stepper->text(), "Translation refresh interval: 10 seconds");
    renderForReview(*shown.window, "transcription-translating");

    // From 59 the first step reaches 60 and the second has nowhere to go. The lower end is tried
    // in the same way at 3.
    stepper->setValue(59);
    stepper->stepUp();
    stepper->stepUp();
    EXPECT_EQ(stepper->value(), 60);
    EXPECT_EQ(stored(defaultsPath, "translation.retranslateInterval")->dump(), "60.0");
    stepper->setValue(3);
    stepper->stepDown();
    EXPECT_EQ(stepper->value(), 3);
    EXPECT_EQ(stored(defaultsPath, "translation.retranslateInterval")->dump(), "3.0");

    // A value held by the settings to their range shows as held.
    translation.setRetranslateInterval(100);
    // The value did not come through the spin box this time: the settings cut 100 down to 60, and
    // the stepper follows them.
    EXPECT_EQ(stepper->value(), 60);

    page->translationToggle()->click();
    EXPECT_FALSE(page->intervalGroup()->isVisible());
}

TEST_F(SettingsFixture, WithoutATranslationBackendTheRowSaysWhatItTakes) {
    // Declared before the pane that borrows it, so it is destroyed after that pane. It shares
    // defaults with the fixture's own settings and differs only in the support flag.
    kr::translation::TranslationSettings unsupported(defaults, false);
    SettingsPane::Models m = models();
    m.translation = &unsupported;
    SettingsPane pane(m, environment());
    TranscriptionPage* page = pane.transcriptionPage();
    // Null means that the controls were not built at all, which differs from the interval group
    // hidden while translation is off. Code that uses these accessors has to check for null.
    EXPECT_EQ(page->translationToggle(), nullptr);
    EXPECT_EQ(page->intervalStepper(), nullptr);
    ASSERT_NE(page->translationUnavailableLabel(), nullptr);
    EXPECT_EQ(page->translationUnavailableLabel()->text(), "Requires a translation backend");
    // The languages sheet is the way to add one.
    ASSERT_NE(page->manageLanguagesButton(), nullptr);
    page->manageLanguagesButton()->click();
    EXPECT_EQ(sheetsMade, 1);
    ASSERT_NE(pane.languageManager(), nullptr);
    pane.languageManager()->close();
}

TEST_F(SettingsFixture, TheLanguageSheetOpensOnceAndCloses) {
    auto shown = showPane();
    QPushButton* manage = shown.pane->transcriptionPage()->manageLanguagesButton();
    ASSERT_NE(manage, nullptr);
    manage->click();
    manage->click(); // already open: brought forward, not made again
    EXPECT_EQ(sheetsMade, 1);
    // QPointer becomes null when the dialog is destroyed, which lets the test tell a deleted sheet
    // from a hidden one. A plain pointer would dangle after the pane is left.
    QPointer<QDialog> sheet = shown.pane->languageManager();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isVisible());
    // Window modality blocks the window the sheet belongs to and leaves other windows of the
    // application usable.
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    // Leaving the pane closes it.
    shown.pane->hide();
    // The sheet may be deleted through the event loop, so the test lets events run and does not
    // check right after hiding.
    EXPECT_TRUE(kr::test::processEventsUntil([&] { return sheet.isNull(); }, 2000));

    // Without a sheet to show there is no button.
    auto without = makePane(false);
    EXPECT_EQ(without->transcriptionPage()->manageLanguagesButton(), nullptr);
}

TEST_F(SettingsFixture, ShowInFilesMakesTheFolderFirstAndSaysWhenItCannotOpenIt) {
    auto shown = showPane();
    TranscriptionPage* page = shown.pane->transcriptionPage();
    EXPECT_EQ(page->recordingsSummaryLabel()->text(), "No recordings");
    // Without this the later check that the folder exists would prove nothing. It also shows that
    // measuring a missing folder does not create it.
    ASSERT_FALSE(QDir(recordings).exists());

    page->showInFilesButton()->click();
    EXPECT_TRUE(QDir(recordings).exists());
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], QUrl::fromLocalFile(recordings));
    EXPECT_FALSE(page->recordingsProblemLabel()->isVisible());

    fileManager = false;
    page->showInFilesButton()->click();
    EXPECT_TRUE(page->recordingsProblemLabel()->isVisible());
    EXPECT_EQ(page->recordingsProblemLabel()->text(),
              "No file manager could open the recordings folder.");

    // A folder that cannot be made (its parent is a file) is said so, and
    // nothing is opened.
    const QString blocked = dir.filePath("file");
    // A path below a regular file cannot be made into a folder, whatever rights the user has, so
    // the failure is dependable.
    writeSizedFile(blocked, 1);
    SettingsPane::Models m = models();
    m.recordingsFolder = blocked + "/Recordings";
    SettingsPane other(m, environment());
    // Drops the URLs of the earlier clicks, so that an empty list below speaks for this pane
    // alone.
    opened.clear();
    other.transcriptionPage()->showInFilesButton()->click();
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(other.transcriptionPage()->recordingsProblemLabel()->text(),
              "The recordings folder couldn't be created.");
}

// ---- Briefing ---------------------------------------------------------------

TEST_F(SettingsFixture, BriefingSwitchesStoreTheTypesListInItsOwnOrder) {
    nav.setSettingsTab(SettingsTab::briefing);
    auto shown = showPane();
    BriefingPage* page = shown.pane->briefingPage();
    renderForReview(*shown.window, "briefing");
    EXPECT_EQ(page->editType(), kr::RecordingType::meeting);
    EXPECT_TRUE(page->typeButton(kr::RecordingType::meeting)->isChecked());

    QStringList titles;
    for (QCheckBox* toggle : page->sectionToggles()) {
        titles << toggle->text();
        EXPECT_TRUE(toggle->isChecked()) << "nothing stored: all on";
    }
    EXPECT_EQ(titles, (QStringList{"Summary", "Action Items", "Decisions", "Risks"}));

    // Only summary and risks.
    page->sectionToggles()[1]->click();
    // The toggles stand in the order Summary, Action Items, Decisions, Risks, so switching off
    // indexes 1 and 2 leaves the first and the last.
    page->sectionToggles()[2]->click();
    EXPECT_EQ(stored(defaultsPath, "briefing.sections.meeting"),
              nlohmann::json({"summary", "risks"}));

    // Switched back on, a section returns to its place whatever the order.
    page->sectionToggles()[2]->click();
    // Decisions was switched on last but is stored between the others. Simply appending it would
    // give summary, risks, decisions.
    EXPECT_EQ(stored(defaultsPath, "briefing.sections.meeting"),
              nlohmann::json({"summary", "decisions", "risks"}));

    // Changing the type writes nothing and shows that type's sections.
    const auto before = stored(defaultsPath, "briefing.sections.meeting");
    page->typeButton(kr::RecordingType::interview)->click();
    EXPECT_EQ(page->editType(), kr::RecordingType::interview);
    titles.clear();
    for (QCheckBox* toggle : page->sectionToggles())
        titles << toggle->text();
    EXPECT_EQ(titles, (QStringList{"Summary", "Key Points", "Notable Quotes"}));
    // Looking at a type must not store its defaults; the key stays absent until a toggle is
    // clicked.
    EXPECT_FALSE(stored(defaultsPath, "briefing.sections.interview").has_value());
    EXPECT_EQ(stored(defaultsPath, "briefing.sections.meeting"), before);

    // A type can be left with nothing.
    for (QCheckBox* toggle : page->sectionToggles())
        toggle->click();
    // The empty array has to be written out. An absent key means that all sections are on, so
    // removing the key here would bring every section back at the next launch.
    EXPECT_EQ(stored(defaultsPath, "briefing.sections.interview"), nlohmann::json::array());
    for (QCheckBox* toggle : page->sectionToggles())
        EXPECT_FALSE(toggle->isChecked());
    // ... and a new launch reads it so.
    BriefingSectionSettings relaunched(std::make_shared<kr::UserDefaults>(defaultsPath));
    EXPECT_TRUE(relaunched.sections(kr::RecordingType::interview).empty());
}

// ---- File Export ------------------------------------------------------------

TEST_F(SettingsFixture, FileExportControlsWriteTypedValues) {
    nav.setSettingsTab(SettingsTab::fileExport);
    auto shown = showPane();
    FileExportPage* page = shown.pane->fileExportPage();
    renderForReview(*shown.window, "file-export");
    EXPECT_TRUE(page->noticeToggle()->isChecked());
    EXPECT_EQ(page->bodySizePicker()->currentText(), "13 pt (Default)");

    page->noticeToggle()->click();
    EXPECT_EQ(stored(defaultsPath, "export.includesDisclaimer"), nlohmann::json(false));

    QComboBox* size = page->bodySizePicker();
    const int eighteen = size->findText("18 pt");
    // The sizes are 9, 10, 11, 12, 13, 14, 16 and 18, so 18 pt is the last of eight, at index 7.
    ASSERT_EQ(eighteen, 7);
    size->setCurrentIndex(eighteen);
    emit size->activated(eighteen);
    const auto points = stored(defaultsPath, "export.pdfBodySize");
    ASSERT_TRUE(points.has_value());
    EXPECT_EQ(points->get<double>(), 18.0);

    // The footer promises only what every export with a briefing does; whether
    // the signed statement comes too is the signing line's to say, and a page
    // given no key status has none.
    EXPECT_EQ(page->footer()->text(),
              "Exported PDFs containing a briefing always carry a marker in their file "
              "information identifying the briefing as AI-generated, as EU transparency rules "
              "require.");
    EXPECT_EQ(page->signingLine(), nullptr);

    // A stored size the picker does not offer is read as the default, so the
    // picker always shows one of its choices.
    defaults->set(settings::exportPdfBodySize.key(), 15);
    // The 15 went straight into defaults, past the export settings, as a value from elsewhere
    // would. New settings over the same file have to read it, since the fixture's own were made
    // before the change.
    ExportSettings relaunched(std::make_shared<kr::UserDefaults>(defaultsPath));
    FileExportPage again(&relaunched);
    EXPECT_EQ(again.bodySizePicker()->currentText(), "13 pt (Default)");
}

// ---- Audio Input ------------------------------------------------------------

TEST_F(SettingsFixture, TheMonitorIsMadeIdleWhenTheAudioPageIsFirstShown) {
    // The navigation model starts on Transcription, so the audio page has not been shown at this
    // point.
    auto shown = showPane();
    EXPECT_EQ(shown.pane->inputMonitor(), nullptr) << "nothing is opened before it is needed";
    nav.setSettingsTab(SettingsTab::audioInput);
    ASSERT_NE(shown.pane->inputMonitor(), nullptr);
    // Showing the page makes the monitor but does not start it; starting is left to the test
    // button.
    EXPECT_FALSE(shown.pane->inputMonitor()->isRunning());
    AudioInputPage* page = shown.pane->audioInputPage();
    EXPECT_EQ(page->levelRow()->monitor(), shown.pane->inputMonitor());
    EXPECT_EQ(page->testButton()->text(), "Test Microphone");
    renderForReview(*shown.window, "audio-input");

    page->voiceIsolationSwitch()->click();
    EXPECT_EQ(stored(defaultsPath, "capture.voiceIsolation"), nlohmann::json(true));
}

TEST_F(SettingsFixture, ARefusedTestSaysWhyKeepsItsTitleAndTheReasonOutlivesAPageChange) {
    nav.setSettingsTab(SettingsTab::audioInput);
    auto shown = showPane();
    AudioInputPage* page = shown.pane->audioInputPage();
    {
        // The missing server is in force only for the click. Everything below runs with the old
        // setting back, so the reason has to be kept by the monitor and not found out again.
        NoSoundServer none;
        page->testButton()->click();
    }
    kr::AudioInputMonitor* monitor = shown.pane->inputMonitor();
    EXPECT_EQ(monitor->unavailable(), kr::AudioInputMonitor::Unavailable::microphoneAccess);
    EXPECT_EQ(page->testButton()->text(), "Test Microphone");
    EXPECT_TRUE(page->levelRow()->noteLabel()->isVisible());
    EXPECT_EQ(page->levelRow()->noteLabel()->text(), "Microphone access needed");
    renderForReview(*shown.window, "audio-input-refused");
    EXPECT_FALSE(page->levelRow()->meter()->isLive());

    nav.setSettingsTab(SettingsTab::privacy);
    nav.setSettingsTab(SettingsTab::audioInput);
    EXPECT_EQ(shown.pane->inputMonitor(), monitor) << "the same monitor for the whole showing";
    EXPECT_TRUE(page->levelRow()->noteLabel()->isVisible());

    // A new showing has a new, idle monitor without a reason.
    shown.pane->hide();
    shown.pane->show();
    ASSERT_NE(shown.pane->inputMonitor(), nullptr);
    // The new monitor is recognised by its empty reason and not by its address, because a new
    // object may be given the address of a deleted one.
    EXPECT_FALSE(shown.pane->inputMonitor()->unavailable().has_value());
    EXPECT_FALSE(page->levelRow()->noteLabel()->isVisible());
}

TEST_F(SettingsFixture, ChangingPageWhileTheTestRunsStopsIt) {
    KR_REQUIRE_TEST_PULSE();
#ifdef KR_HAVE_PULSE_BACKENDS
    // Other tests change and unload the server's default input meanwhile.
    kr::test::PulseTurn turn;
#endif
    nav.setSettingsTab(SettingsTab::audioInput);
    auto shown = showPane();
    AudioInputPage* page = shown.pane->audioInputPage();
    page->testButton()->click();
    kr::AudioInputMonitor* monitor = shown.pane->inputMonitor();
    // The start is given time to complete while events run, and the test ends here if it does not;
    // the checks below need a running monitor.
    ASSERT_TRUE(kr::test::processEventsUntil([&] { return monitor->isRunning(); }, 3000));
    EXPECT_EQ(page->testButton()->text(), "Stop Test");
    EXPECT_TRUE(page->levelRow()->meter()->isLive());
    renderForReview(*shown.window, "audio-input-testing");

    nav.setSettingsTab(SettingsTab::fileExport);
    // No events are processed between the page change and this check, so the stop has to happen
    // within the change itself. Level and peak must fall to zero with it, or the meter would keep
    // its last reading.
    EXPECT_FALSE(monitor->isRunning());
    EXPECT_EQ(monitor->level(), 0.f);
    EXPECT_EQ(monitor->peak(), 0.f);
    nav.setSettingsTab(SettingsTab::audioInput);
    EXPECT_EQ(page->testButton()->text(), "Test Microphone");
    EXPECT_FALSE(page->levelRow()->meter()->isLive());

    // "Stop Test" and leaving the pane stop it too.
    page->testButton()->click();
    ASSERT_TRUE(monitor->isRunning());
    page->testButton()->click();
    EXPECT_FALSE(monitor->isRunning());
    EXPECT_EQ(monitor->level(), 0.f);
    page->testButton()->click();
    ASSERT_TRUE(monitor->isRunning());
    // Hiding may delete the monitor, not only stop it, so it is watched through a pointer that
    // clears itself. Either outcome passes below; reading the plain pointer after a deletion would
    // be invalid.
    QPointer<kr::AudioInputMonitor> watched = monitor;
    shown.window->hide();
    EXPECT_TRUE(watched.isNull() || !watched->isRunning());
}

TEST_F(SettingsFixture, OpenSoundSettingsSaysWhenNoProgramIsThere) {
    nav.setSettingsTab(SettingsTab::audioInput);
    auto shown = showPane();
    AudioInputPage* page = shown.pane->audioInputPage();
    page->soundSettingsButton()->click();
    EXPECT_EQ(soundSettingsStarts, 1);
    EXPECT_FALSE(page->soundSettingsProblem()->isVisible());
    soundSettings = false;
    page->soundSettingsButton()->click();
    EXPECT_TRUE(page->soundSettingsProblem()->isVisible());
    EXPECT_EQ(page->soundSettingsProblem()->text(), AudioInputPage::noSoundSettingsMessage());
    soundSettings = true;
    // A successful start has to clear the message of the failed one, or the page would go on
    // reporting a problem that is over.
    page->soundSettingsButton()->click();
    EXPECT_FALSE(page->soundSettingsProblem()->isVisible());
}

// ---- Privacy ----------------------------------------------------------------

TEST_F(SettingsFixture, PermissionRowsShowTheirStateAndGrant) {
    nav.setSettingsTab(SettingsTab::privacy);
    auto shown = showPane();
    PrivacyPage* page = shown.pane->privacyPage();
    renderForReview(*shown.window, "privacy");
    EXPECT_TRUE(page->statementLabel()->text().startsWith(
        "No audio, transcript, or briefing leaves this device."));
    EXPECT_EQ(page->permissionsSection()->title(), "Permissions");

    // The size is asserted because the next lines index into the list. The order is the one in
    // which the fixture's rows() returns the items.
    ASSERT_EQ(page->rows().size(), 2u);
    EXPECT_EQ(page->rows()[0]->item().id, "screen-audio");
    EXPECT_EQ(page->rows()[1]->item().id, "microphone");
    EXPECT_FALSE(page->rows()[0]->grantButton()->isVisible()) << "granted: no button";
    EXPECT_TRUE(page->rows()[1]->grantButton()->isVisible());
    EXPECT_EQ(page->rows()[1]->grantButton()->text(), "Grant Access");
    EXPECT_TRUE(page->rows()[1]->grantButton()->isEnabled());

    // The grant asks, the list is read again, and the row follows.
    microphoneGranted = true;
    // The flag is set before the click because the scripted request only logs itself. The list
    // read after the request then finds the microphone granted.
    page->rows()[1]->grantButton()->click();
    EXPECT_EQ(grants, (QStringList{"request microphone"}));
    QApplication::processEvents();
    // The rows are fetched from the page again and not kept from before the click, since the list
    // has been read anew in between.
    ASSERT_EQ(page->rows().size(), 2u);
    EXPECT_FALSE(page->rows()[1]->grantButton()->isVisible());
}

TEST_F(SettingsFixture, AGrantThatFindsNoSoundSettingsSaysSo) {
    systemAudioGranted = false;
    soundSettings = false;
    // With this mark stored, the system has already asked once, so the button goes to the sound
    // settings instead of requesting. That is why the log holds only the settings entry. The mark
    // is set before the pane is built.
    defaults->set(settings::permissionPrompted.key("screen-audio"), true);
    nav.setSettingsTab(SettingsTab::privacy);
    auto shown = showPane();
    PrivacyPage* page = shown.pane->privacyPage();
    EXPECT_FALSE(page->settingsProblem()->isVisible());
    page->rows()[0]->grantButton()->click();
    EXPECT_EQ(grants, (QStringList{"settings screen-audio"}));
    EXPECT_TRUE(page->settingsProblem()->isVisible());
}

TEST_F(SettingsFixture, ALongRationaleWrapsAndTheButtonStaysAtTheTopTrailingEdge) {
    PermissionItem item;
    item.id = "microphone";
    item.name = "Microphone";
    item.rationale = QString("Records from your microphone when Microphone is the selected input "
                             "source. ")
                         .repeated(6);
    PermissionRow row(item, {});
    // heightForWidth returns a negative number when a widget has no height that depends on its
    // width; the fixed 200 then serves instead.
    row.resize(420, row.heightForWidth(420) > 0 ? row.heightForWidth(420) : 200);
    row.show();
    QApplication::processEvents();
    const QRect rationale = row.rationaleLabel()->geometry();
    // More than three text lines high means that the text really wrapped, which the checks on the
    // button's position depend on.
    EXPECT_GT(rationale.height(), 3 * row.rationaleLabel()->fontMetrics().height());
    EXPECT_LE(rationale.right(), row.grantButton()->geometry().left());
    EXPECT_EQ(row.grantButton()->geometry().top(), row.nameLabel()->geometry().top());
    // right() is the last pixel inside a rectangle, so in a row 420 wide the far edge is 419.
    // Allowing width - 2 = 418 lets the button stop one pixel short.
    EXPECT_GE(row.grantButton()->geometry().right(), row.width() - 2);
    EXPECT_GE(row.height(), rationale.bottom()) << "the reason is never cut";
}

// ---- About ------------------------------------------------------------------

TEST_F(SettingsFixture, AboutHoldsUpdatesThenLegal) {
    nav.setSettingsTab(SettingsTab::about);
    auto shown = showPane();
    AboutPage* page = shown.pane->aboutPage();
    renderForReview(*shown.window, "about");
    ASSERT_NE(page->updatesSection(), nullptr);
    ASSERT_NE(page->legalSection(), nullptr);
    EXPECT_LT(page->updatesSection()->geometry().top(), page->legalSection()->geometry().top());
    page->legalSection()->termsButton()->click();
    page->legalSection()->privacyButton()->click();
    ASSERT_EQ(legalOpened.size(), 2);
    EXPECT_EQ(legalOpened[0].value(), LegalDocument::terms);
    EXPECT_EQ(legalOpened[1].value(), LegalDocument::privacy);

    // With no update model the page leaves the section out, and its accessor returns null, so
    // callers have to check it.
    SettingsPane withoutUpdates(models(false), environment());
    EXPECT_EQ(withoutUpdates.aboutPage()->updatesSection(), nullptr);
}

// ---- Texts ------------------------------------------------------------------

TEST_F(SettingsFixture, EveryFixedTextOfEveryPageIsTranslated) {
    kr::translation::TranslationSettings unsupported(defaults, false);
    QStringList texts;
    // Two rounds are needed because the transcription page builds either the translation toggle or
    // the line saying what it requires, and one pane cannot show both texts.
    for (bool supported : {true, false}) {
        SettingsPane::Models m = models();
        if (!supported)
            m.translation = &unsupported;
        SettingsPane pane(m, environment());
        nav.setSettingsTab(SettingsTab::audioInput); // makes the monitor and its row
        pane.show();
        for (QWidget* widget : pane.findChildren<QWidget*>()) {
            // Rows show the permission model's texts, headings the document
            // vocabulary's; both are translated where they come from.
            bool borrowed = qobject_cast<QCheckBox*>(widget) &&
                            qobject_cast<BriefingPage*>(widget->parentWidget()->parentWidget());
            // The walk starts at the widget itself and goes up through all its parents, so labels
            // and buttons anywhere inside a permission row are left out along with the row.
            for (QWidget* up = widget; up; up = up->parentWidget())
                borrowed = borrowed || qobject_cast<PermissionRow*>(up);
            if (borrowed)
                continue;
            QString text;
            // QCheckBox and QPushButton both derive from QAbstractButton, so one cast covers
            // toggles, radio buttons and push buttons.
            if (auto* label = qobject_cast<QLabel*>(widget))
                text = label->text();
            else if (auto* button = qobject_cast<QAbstractButton*>(widget))
                text = button->text();
            else if (auto* box = qobject_cast<QGroupBox*>(widget))
                text = box->title();
            // Counted and computed texts ("1 minute", the version) are checked
            // through their keys elsewhere.
            if (text.isEmpty() || text.contains(QRegularExpression("\\d")))
                continue;
            texts << text;
        }
        // Goes back to another page, so that the switch to Audio Input in the second round is a
        // real change again and the new pane makes its monitor.
        nav.setSettingsTab(SettingsTab::transcription);
    }
    // These texts cannot be gathered from the widgets above: counted ones are skipped there for
    // their digits, and others appear only after a failure or in another state. A new message of
    // that kind has to be added here by hand.
    texts << "A permission needs your attention"
          << "Granted"
          << "Not granted"
          << "Translation refresh interval"
          << "Translation refresh interval: %n seconds"
          << "%n seconds"
          << "%n minutes"
          << "%n recordings"
          << "%1 pt (Default)"
          << "The recordings folder couldn't be created."
          << "No file manager could open the recordings folder."
          << "Sections for" << AudioInputPage::noSoundSettingsMessage()
          << SigningKeyStatus::checkingLine()
          << "Exported PDFs with a briefing carry a signed AI statement."
          << "No signing key is configured, so exported PDFs carry no signed AI statement."
          << "The signing key in %1 can't be read, so exported PDFs carry no signed AI "
             "statement."
          << "The key file can be read by other users, so exported PDFs carry no signed AI "
             "statement. Make it private with: chmod 600 %1"
          << "No published key of version %1 is configured, so exported PDFs carry no signed "
             "AI statement."
          << "The signing key does not match the published key of version %1, so exported "
             "PDFs carry no signed AI statement.";
    texts.removeDuplicates();
    // Guards against a walk that finds next to nothing, which would let the loop below pass. The
    // list above adds 20 texts, so more than 20 others must come from the widgets.
    EXPECT_GT(texts.size(), 40);
    for (const QString& code : InterfaceLanguage::shippedCodes()) {
        // The keys are the English texts themselves, so English needs no entry for each of them.
        if (code == u"en")
            continue;
        for (const QString& text : texts)
            EXPECT_TRUE(kr::test::hasStringTableEntry(code, text))
                << code.toStdString() << ": " << text.toStdString();
    }
    // English tables hold the singular forms.
    EXPECT_EQ(MessageTable("en").lookup("%n minutes", 1), "%n minute");
}
