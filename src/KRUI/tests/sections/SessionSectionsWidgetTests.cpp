/*
 * Checks the widget that puts a transcript section above a movable divider and a briefing section
 * with it, mostly through its public setters and the visibility of its parts. The divider's share
 * is the state that lasts: it is read from the defaults under a key the maker passes in, held
 * within a range, and written back when the divider is moved. The other tests switch language,
 * translation, error and briefing on and off as a host would. Those need a window that is really
 * shown, which SectionsShown provides.
 */
#include "KRCore/Settings.h"
#include "KRCore/UserDefaults.h"
#include "sections/SessionSectionsWidget.h"
#include "text/ParagraphColumn.h"
#include "text/SectionSplit.h"
#include "text/SectionSplitHandle.h"
#include "text/TranscriptSearchBar.h"
#include "text/TranscriptSearchModel.h"
#include "translation/SpokenLanguageTag.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <limits>

using namespace kr;
using namespace kr::ui;

namespace {

// The same name as the key of settings::liveTranscriptShare, which the last test compares with
// this spelling.
const QString key = QStringLiteral("layout.live.transcriptShare");

// The file lies in the caller's temporary folder, so the folder has to live at least as long as
// the defaults are used.
std::shared_ptr<UserDefaults> scratchDefaults(const QTemporaryDir& dir) {
    return std::make_shared<UserDefaults>(dir.filePath(QStringLiteral("Defaults.json")));
}

// The order of the members matters: each is initialised from the one before it, and they are
// destroyed in reverse, so the folder goes last.
struct SectionsShown {
    QTemporaryDir dir;
    std::shared_ptr<UserDefaults> defaults = scratchDefaults(dir);
    SessionSectionsWidget sections{defaults, key};

    // A child counts as visible only when its window is shown, and Qt gives keyboard focus only
    // inside the active window, so both are settled before a test begins. The check is an EXPECT
    // because the ASSERT macros return from the function and cannot be used in a constructor.
    SectionsShown() {
        sections.resize(700, 600);
        sections.show();
        QApplication::setActiveWindow(&sections);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&sections));
    }
};

} // namespace

// The range is 0.1 to 0.9 and the default is 0.6. A finite number outside the range goes to its
// nearer end (-3.0 gives 0.1, 7.5 gives 0.9); a word, a NaN or an infinity gives the default.
TEST(SessionSectionsWidget, HoldsTheStoredShareWithinItsRange) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        // Empty means that the key is not written at all, which differs from storing a null.
        std::optional<nlohmann::json> stored;
        double read;
    } cases[] = {
        {"nothing stored", std::nullopt, 0.6},
        {"a usual share", 0.35, 0.35},
        {"zero collapses nothing", 0.0, 0.1},
        {"one collapses nothing", 1.0, 0.9},
        {"negative", -3.0, 0.1},
        {"just inside", 0.1, 0.1},
        {"beyond the top", 7.5, 0.9},
        {"a word", "wide", 0.6},
        {"not a number", nan, 0.6},
        {"infinite", inf, 0.6},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        auto defaults = scratchDefaults(dir);
        if (c.stored)
            defaults->set(key, *c.stored);
        EXPECT_DOUBLE_EQ(SessionSectionsWidget::storedShare(*defaults, key), c.read) << c.name;
        // The widget is checked next to the static reader, so that both follow the same rule.
        SessionSectionsWidget sections(defaults, key);
        EXPECT_DOUBLE_EQ(sections.split()->share(), c.read) << c.name;
    }
    // Minus infinity gives the default and not 0.1, so the test for a finite number has to come
    // before the value is held to the range.
    EXPECT_DOUBLE_EQ(SessionSectionsWidget::heldShare(-inf), 0.6);
}

// Two widgets share one set of defaults under different keys, as a live pane and a library pane
// would; a change in one must leave the other's stored share alone.
TEST(SessionSectionsWidget, KeepsTheDividerUnderItsOwnKeyHeld) {
    QTemporaryDir dir;
    auto defaults = scratchDefaults(dir);
    const QString library = QStringLiteral("layout.library.transcriptShare");
    defaults->set(library, 0.3);
    SessionSectionsWidget live(defaults, key);
    SessionSectionsWidget detail(defaults, library);
    // Nothing is stored under the live key yet, so this pane starts at the default although the
    // other one has a stored share.
    EXPECT_DOUBLE_EQ(live.split()->share(), 0.6);
    EXPECT_DOUBLE_EQ(detail.split()->share(), 0.3);

    // A written share outside the range is held before it is kept and shown.
    emit live.split()->shareWritten(0.02);
    // The written 0.02 becomes 0.1 both in the defaults and on the screen. Storing the raw value
    // would make the two differ until the next start.
    EXPECT_DOUBLE_EQ(*defaults->doubleValue(key), 0.1);
    EXPECT_DOUBLE_EQ(live.split()->share(), 0.1);
    EXPECT_DOUBLE_EQ(*defaults->doubleValue(library), 0.3);

    // A double-click on the handle puts the default back, under the pane's key.
    detail.resize(600, 700);
    detail.show();
    // The click is sent to the handle's centre, which is known only once the window is shown and
    // laid out.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&detail));
    QTest::mouseDClick(detail.split()->handle(), Qt::LeftButton, {},
                       detail.split()->handle()->rect().center());
    EXPECT_DOUBLE_EQ(*defaults->doubleValue(library), 0.6);

    // Without defaults the share starts at the default and is kept nowhere.
    SessionSectionsWidget loose(nullptr, key);
    EXPECT_DOUBLE_EQ(loose.split()->share(), 0.6);
    // A null defaults pointer is allowed. The written share is still held and shown, here 0.95 as
    // 0.9, though there is no place to store it.
    emit loose.split()->shareWritten(0.95);
    EXPECT_DOUBLE_EQ(loose.split()->share(), 0.9);
}

TEST(SessionSectionsWidget, FindAlternatesBetweenTheTwoSearchFields) {
    SectionsShown s;
    // The reader is in the transcript, not in a search field.
    s.sections.transcriptColumn()->setFocus();
    // Both fields have to start without focus, as the first press is expected to choose the
    // transcript field from there. The two ASSERTs stop the test if that does not hold.
    s.sections.transcriptSearchBar()->setFocused(false);
    ASSERT_FALSE(s.sections.transcriptSearchBar()->isFocused());
    ASSERT_FALSE(s.sections.briefingSearchBar()->isFocused());
    // Presses 1 and 3 land in the transcript field and press 2 in the briefing field.
    for (int press = 1; press <= 3; ++press) {
        QTest::keyClick(&s.sections, Qt::Key_F, Qt::ControlModifier);
        const bool transcript = press % 2 == 1;
        EXPECT_EQ(s.sections.transcriptSearchBar()->isFocused(), transcript) << press;
        EXPECT_EQ(s.sections.briefingSearchBar()->isFocused(), !transcript) << press;
    }
    // From the briefing field (clicked into), find goes to the transcript field.
    s.sections.briefingSearchBar()->setFocused(true);
    // The choice follows the focus and not a count of presses: a mere count would make this fourth
    // find go to the briefing field.
    s.sections.find();
    EXPECT_TRUE(s.sections.transcriptSearchBar()->isFocused());
}

// The tag shows when there is a language code and translation is inactive; both conditions have to
// hold.
TEST(SessionSectionsWidget, ShowsTheSpokenLanguageOnlyWhileTranslationIsInactive) {
    SectionsShown s;
    auto* tag = s.sections.spokenTag();
    EXPECT_FALSE(tag->isVisible());
    s.sections.setSpokenLanguage(QStringLiteral("de"));
    EXPECT_TRUE(tag->isVisible());
    EXPECT_EQ(tag->code(), QStringLiteral("de"));
    s.sections.setTranslationActive(true);
    EXPECT_FALSE(tag->isVisible());
    // A language set while the tag is hidden is still kept, so ending the translation shows "fr"
    // and not the earlier "de".
    s.sections.setSpokenLanguage(QStringLiteral("fr"));
    EXPECT_FALSE(tag->isVisible());
    s.sections.setTranslationActive(false);
    EXPECT_TRUE(tag->isVisible());
    EXPECT_EQ(tag->code(), QStringLiteral("fr"));
    // An empty code hides the tag just as a missing one does.
    s.sections.setSpokenLanguage(QString());
    EXPECT_FALSE(tag->isVisible());
    s.sections.setSpokenLanguage(std::nullopt);
    EXPECT_FALSE(tag->isVisible());
}

TEST(SessionSectionsWidget, SwitchesTheTranscriptBoxToTheHostsPanes) {
    SectionsShown s;
    auto* panes = new QLabel(QStringLiteral("side by side"));
    // A QPointer turns null when its object is destroyed, so it can be asked safely after the
    // plain pointer has become invalid.
    QPointer<QLabel> watched = panes;
    // Handing over the panes does not show them; the transcript column stays until translation
    // becomes active. The widget owns the panes from here on.
    s.sections.setTranscriptTranslation(panes);
    EXPECT_TRUE(s.sections.transcriptColumn()->isVisible());
    EXPECT_FALSE(panes->isVisible());
    s.sections.setTranslationActive(true);
    EXPECT_FALSE(s.sections.transcriptColumn()->isVisible());
    EXPECT_TRUE(panes->isVisible());
    // Replacing the panes deletes the old ones.
    s.sections.setTranscriptTranslation(new QLabel(QStringLiteral("other")));
    // No events are processed between the replacement and this check, so the old panes have to be
    // deleted at once and not by deleteLater().
    EXPECT_TRUE(watched.isNull());
}

TEST(SessionSectionsWidget, ShowsTheErrorInRedUntilItIsCleared) {
    SectionsShown s;
    auto* error = s.sections.errorLabel();
    EXPECT_FALSE(error->isVisible());
    s.sections.setError(QStringLiteral("The microphone went away."));
    EXPECT_TRUE(error->isVisible());
    EXPECT_EQ(error->text(), QStringLiteral("The microphone went away."));
    // The colour is read from the label's palette, from the role in which a QLabel draws its text.
    EXPECT_EQ(error->palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_TRUE(error->textInteractionFlags() & Qt::TextSelectableByMouse);
    // Under the transcript box, inside the transcript section.
    EXPECT_GE(error->mapTo(&s.sections, QPoint()).y(),
              s.sections.transcriptBox()->mapTo(&s.sections, QPoint()).y() +
                  s.sections.transcriptBox()->height());
    // The positions are mapped to the common parent first, since each widget's own coordinates
    // start at its direct parent. The label has to begin below the transcript box and above the
    // divider's handle.
    EXPECT_LT(error->mapTo(&s.sections, QPoint()).y(),
              s.sections.split()->handle()->mapTo(&s.sections, QPoint()).y());
    s.sections.setError(std::nullopt);
    EXPECT_FALSE(error->isVisible());
    // An empty text counts as no error, so it must not bring up an empty label.
    s.sections.setError(QString());
    EXPECT_FALSE(error->isVisible());
}

TEST(SessionSectionsWidget, ShowsTheBriefingPanelItsSplitOrTheNotice) {
    SectionsShown s;
    auto* panel = new QLabel(QStringLiteral("panel"));
    auto* translation = new QLabel(QStringLiteral("translation"));
    s.sections.setBriefingPanel(panel);
    s.sections.setBriefingTranslation(translation);
    // A panel shows as soon as it is set, without a call to setBriefingAvailable(): a briefing
    // counts as available until the host says otherwise. The translation waits for the split.
    EXPECT_TRUE(panel->isVisible());
    EXPECT_FALSE(translation->isVisible());
    EXPECT_FALSE(s.sections.briefingDivider()->isVisible());
    EXPECT_FALSE(s.sections.noBriefingNotice()->isVisible());

    s.sections.setBriefingSplitVisible(true);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(translation->isVisible());
    EXPECT_TRUE(s.sections.briefingDivider()->isVisible());
    // The translation stands below the panel and not beside it.
    EXPECT_LT(panel->mapTo(&s.sections, QPoint()).y(),
              translation->mapTo(&s.sections, QPoint()).y());

    // The split is still switched on here, but a missing briefing outranks it: both panes go and
    // the notice takes their place.
    s.sections.setBriefingAvailable(false);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_FALSE(translation->isVisible());
    EXPECT_TRUE(s.sections.noBriefingNotice()->isVisible());
    EXPECT_EQ(s.sections.noBriefingNotice()->text(),
              QStringLiteral("No briefing model is bundled."));

    s.sections.setBriefingAvailable(true);
    // Availability and split are separate switches, so both are set to get back to the panel
    // alone.
    s.sections.setBriefingSplitVisible(false);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_FALSE(translation->isVisible());
}

TEST(SessionSectionsWidget, TellsTheHostWhenEitherSearchChanges) {
    // Neither defaults nor a shown window is needed, because this test looks at signals, texts and
    // fonts and not at visibility.
    SessionSectionsWidget sections(nullptr, key);
    QSignalSpy changed(&sections, &SessionSectionsWidget::searchChanged);
    sections.transcriptSearch()->setQuery(QStringLiteral("plan"));
    sections.briefingSearch()->setQuery(QStringLiteral("risk"));
    sections.briefingSearch()->setStep(2);
    // Two queries and one step make three signals. A step within the results therefore counts as a
    // change, and both search models report through the same signal.
    EXPECT_EQ(changed.count(), 3);
    EXPECT_EQ(sections.transcriptHeading()->text(), QStringLiteral("Transcript"));
    EXPECT_EQ(sections.briefingHeading()->text(), QStringLiteral("Briefing"));
    // Either form of a heavy font is accepted, the bold flag or a weight of at least DemiBold.
    EXPECT_TRUE(sections.transcriptHeading()->font().bold() ||
                sections.transcriptHeading()->font().weight() >= QFont::DemiBold);
}

// The one rule of a stored share (the sections' own, held within its range):
// read once, when the sections are made, and written at each gesture of the
// divider.
TEST(SessionSectionsWidget, TheStoredShareIsReadOnceAndWrittenPerGesture) {
    auto defaults = std::make_shared<UserDefaults>();
    const QString live = settings::liveTranscriptShare.key();
    const QString library = settings::libraryTranscriptShare.key();
    EXPECT_EQ(SessionSectionsWidget::storedShare(*defaults, live), 0.6);
    defaults->set(live, std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(SessionSectionsWidget::storedShare(*defaults, live), 0.6);
    defaults->set(live, QStringLiteral("half"));
    EXPECT_EQ(SessionSectionsWidget::storedShare(*defaults, live), 0.6);
    // 1.7 is a finite number, so it is held to the top of the range, whereas the NaN and the word
    // above fall back to the default.
    defaults->set(library, 1.7);
    EXPECT_EQ(SessionSectionsWidget::storedShare(*defaults, library),
              SessionSectionsWidget::maximumShare)
        << "held within its range";
    // The names are spelled out because they are what stored defaults are filed under; after a
    // rename, a share saved under the old name would no longer be found.
    EXPECT_EQ(live, QStringLiteral("layout.live.transcriptShare"));
    EXPECT_EQ(library, QStringLiteral("layout.library.transcriptShare"));

    SessionSectionsWidget sections(defaults, library);
    sections.resize(400, 416);
    sections.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sections));
    EXPECT_EQ(sections.split()->share(), SessionSectionsWidget::maximumShare);
    // Written behind the widget's back, this must not move the divider: the share is read when the
    // sections are made, and the split keeps its own value from then on.
    defaults->set(library, 0.3);
    EXPECT_EQ(sections.split()->share(), SessionSectionsWidget::maximumShare) << "read once";
    SectionSplitHandle* handle = sections.split()->handle();
    QTest::mouseDClick(handle, Qt::LeftButton, {}, {handle->width() / 2, handle->height() / 2});
    // The double-click stores the default over the 0.3 written just before. doubleValue() returns
    // an optional, so a key with no value would fail the comparison too.
    EXPECT_EQ(defaults->doubleValue(library), 0.6);
}
