/*
 * Feeds hand-built states to the tray panel and the tray icon and checks what their widgets and
 * menu items show, and which signals clicks set off. stateFor() turns row and status inputs into
 * one TrayPanel::State through the two decide() rules, so the tests state facts about the capture
 * and not finished button titles. Each test hands that state to show(), then reads the widgets
 * back or counts signals with a spy set up before the click. The last test also listens to the
 * menu's own events, to tell an item changed in place from one that was replaced.
 */
#include "../kit/KitTestSupport.h"
#include "capture/CaptureViewModel.h"
#include "kit/CaptureButton.h"
#include "kit/CaptureStatusIndicator.h"
#include "livebar/LiveCaptureControls.h"
#include "tray/TrayIcon.h"
#include "tray/TrayPanel.h"

#include <QAction>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace kr::ui;
using namespace kr::test::kit;
using kr::AudioSource;
using kr::CaptureState;

namespace {

// The time is fixed at 00:12 whatever the inputs are, so a test that needs a moving clock
// overwrites elapsedText afterwards. The input sources can be switched only while the row's state
// is idle.
TrayPanel::State stateFor(CaptureRowInputs row, StatusPillInputs status) {
    TrayPanel::State s;
    s.row = CaptureRowRule::decide(row, CaptureRowVariant::panel);
    s.status = StatusPillRule::decide(status);
    s.elapsedText = QStringLiteral("00:12");
    s.sourceEnabled = row.state == CaptureState::idle;
    return s;
}

// The starting point for most rows: the gate is open and all else keeps its default, so a test
// sets only the fields it is about.
CaptureRowInputs ready() {
    CaptureRowInputs in;
    in.gate = CaptureGate::Case::ready;
    return in;
}

// What a menu is told about its items.
class MenuEvents : public QObject {
public:
    // Counting starts here, so items added to the menu earlier do not show up in the totals.
    explicit MenuEvents(QMenu* menu) { menu->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::ActionAdded)
            ++added;
        else if (event->type() == QEvent::ActionRemoved)
            ++removed;
        else if (event->type() == QEvent::ActionChanged)
            ++changed;
        // Returning false passes the event on. With true the menu would never hear of its own
        // changes.
        return false;
    }
    int added = 0, removed = 0, changed = 0;
};

} // namespace

TEST(TrayPanel, Is230WideWithItsStatusSourcesButtonsAndRows) {
    TrayPanel panel;
    CaptureRowInputs rec = ready();
    rec.state = CaptureState::running;
    rec.offersPause = true;
    StatusPillInputs st;
    st.state = CaptureState::running;
    st.statusGlyph = StatusGlyph::pulsingDot;
    panel.show(stateFor(rec, st));
    // TrayPanel::show(State) hides the show() inherited from QWidget, so the window has to be
    // opened by the qualified name.
    panel.QWidget::show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    EXPECT_EQ(panel.width(), 230);
    EXPECT_EQ(panel.statusText()->text(), "00:12");
    // The expected colour is worked out from the panel's own palette, so the check does not depend
    // on the theme the test runs under.
    EXPECT_EQ(panel.indicator()->color(), TrayPanel::color(StatusTone::active, panel.palette()));
    // An assertion, because the lines below index into the list and would read past its end if a
    // button were missing.
    ASSERT_EQ(panel.controls()->buttons().size(), 2);
    EXPECT_EQ(panel.controls()->buttons()[0]->title(), "Pause");
    // Both buttons share the row: the panel less its two 12-point margins.
    const int rowWidth = panel.controls()->width();
    EXPECT_EQ(rowWidth, 230 - 24);
    // The row's state is running, so stateFor() left sourceEnabled false.
    EXPECT_FALSE(panel.sourceSegment(AudioSource::system)->isEnabled());
    EXPECT_EQ(panel.sourceSegment(AudioSource::system)->text(), "System Audio");
    EXPECT_EQ(panel.sourceSegment(AudioSource::microphone)->text(), "Microphone");

    QSignalSpy live(&panel, &TrayPanel::viewLiveSessionRequested);
    QSignalSpy settings(&panel, &TrayPanel::settingsRequested);
    QSignalSpy quit(&panel, &TrayPanel::quitRequested);
    QSignalSpy action(&panel, &TrayPanel::actionRequested);
    // The click lands 4 points from the right edge, away from the start of the row, to show that
    // the row answers across its width.
    QTest::mouseClick(panel.viewLiveRow(), Qt::LeftButton, {},
                      QPoint(panel.viewLiveRow()->width() - 4, 5));
    QTest::mouseClick(panel.settingsRow(), Qt::LeftButton);
    QTest::mouseClick(panel.quitRow(), Qt::LeftButton);
    QTest::mouseClick(panel.controls()->buttons()[1], Qt::LeftButton);
    EXPECT_EQ(live.count(), 1);
    EXPECT_EQ(settings.count(), 1);
    EXPECT_EQ(quit.count(), 1);
    ASSERT_EQ(action.count(), 1);
    // The first index picks the emission and the second its argument, which the spy keeps as a
    // QVariant.
    EXPECT_EQ(action[0][0].value<CaptureAction>(), CaptureAction::stop);
}

TEST(TrayPanel, TheStatusGroupShowsTheWordInsteadOfTheTimeAndTheErrorBelow) {
    TrayPanel panel;
    StatusPillInputs degraded;
    degraded.state = CaptureState::running;
    degraded.isCaptureDegraded = true;
    degraded.statusWord = QStringLiteral("Reconnecting audio…");
    auto s = stateFor(ready(), degraded);
    panel.show(s);
    // Taken before the error is set, as the baseline for the growth check further down.
    const int withoutMessage = panel.height();
    // The sleep warning takes three lines of this narrow panel; every one of
    // them shows, and the panel grows to hold them.
    s.lastError = CaptureViewModel::mayFallAsleepMessage();
    panel.show(s);
    panel.QWidget::show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    EXPECT_EQ(panel.statusText()->text(), "Reconnecting audio…");
    EXPECT_EQ(panel.indicator()->color(), TrayPanel::color(StatusTone::caution, panel.palette()));
    QLabel* line = panel.errorLine();
    EXPECT_TRUE(line->isVisible());
    EXPECT_EQ(line->text(), CaptureViewModel::mayFallAsleepMessage());
    // Whole lines by integer division: a height of 48 with a line spacing of 16 gives 3.
    const int lines = line->heightForWidth(line->width()) / line->fontMetrics().lineSpacing();
    EXPECT_GE(lines, 3) << "the warning is three lines long at this width";
    EXPECT_GE(line->height(), line->heightForWidth(line->width())) << "no line is cut";
    // The panel has to grow by at least the full height of the message; a smaller gain would mean
    // the text took room from the other parts.
    EXPECT_GE(panel.height() - withoutMessage, line->heightForWidth(line->width()));
    EXPECT_EQ(panel.width(), 230);
    // Pictures are saved only when the variable names a folder; an ordinary run writes nothing.
    if (const QString folder = qEnvironmentVariable("KR_TRAY_SHOTS"); !folder.isEmpty())
        panel.grab().save(folder + "/tray-sleep-warning.png");

    // An import being prepared: Start inert, no time shown.
    CaptureRowInputs preparing = ready();
    preparing.isImporting = true;
    StatusPillInputs importing;
    importing.isImporting = true;
    // The same panel is used again, so this also checks that the earlier error is cleared: the new
    // state carries no lastError.
    panel.show(stateFor(preparing, importing));
    // isVisible() is also false for a child of a hidden window. The panel is already open here, so
    // false means that the label itself is hidden.
    EXPECT_FALSE(panel.statusText()->isVisible());
    EXPECT_TRUE(panel.controls()->buttons()[0]->isInert());
    EXPECT_FALSE(panel.errorLine()->isVisible());
}

TEST(TrayIcon, WithoutATrayThePanelIsANormalWindowAndTheMenuMirrorsTheRow) {
    TrayIcon icon(false);
    EXPECT_FALSE(icon.hasTray());
    EXPECT_EQ(icon.panel()->windowType(), Qt::Window);
    EXPECT_EQ(icon.panel()->windowTitle(), "Kestrel Room");

    CaptureRowInputs pending = ready();
    pending.hasPendingSession = true;
    icon.show(stateFor(pending, {}), false);
    QStringList titles;
    // Separators are left out, so the positions in titles count only real entries.
    for (QAction* a : icon.contextMenu()->actions())
        if (!a->isSeparator())
            titles << a->text();
    ASSERT_GE(titles.size(), 6);
    EXPECT_EQ(titles[1], "Review Unsaved Session");
    // Compared from the end, because the number of capture buttons before these four depends on
    // the state.
    EXPECT_EQ(titles.mid(titles.size() - 4),
              (QStringList{"Input Source", "View Live Session", "Settings…", "Quit Kestrel Room"}));

    QSignalSpy asked(&icon, &TrayIcon::actionRequested);
    // This index counts separators too. It agrees with titles[1] because no separator stands
    // before the item.
    icon.contextMenu()->actions()[1]->trigger();
    ASSERT_EQ(asked.count(), 1);
    EXPECT_EQ(asked[0][0].value<CaptureAction>(), CaptureAction::reviewUnsavedSession);

    QSignalSpy shown(&icon, &TrayIcon::shown);
    icon.openPanel();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(icon.panel()));
    EXPECT_EQ(shown.count(), 1);

    EXPECT_EQ(TrayIcon::iconName(true), "waveform.circle.fill");
    EXPECT_EQ(TrayIcon::iconName(false), "waveform");

    GallerySheet sheet(QStringLiteral("tray-panel"), Look::light);
    auto* copy = new TrayPanel;
    CaptureRowInputs rec = ready();
    rec.state = CaptureState::running;
    rec.offersPause = true;
    StatusPillInputs st;
    st.state = CaptureState::running;
    st.statusGlyph = StatusGlyph::pulsingDot;
    copy->show(stateFor(rec, st));
    sheet.add(QStringLiteral("recording"), copy);
    auto* waiting = new TrayPanel;
    auto w = stateFor(pending, {});
    w.lastError = QStringLiteral("The recording could not be started.");
    waiting->show(w);
    sheet.add(QStringLiteral("unsaved, with an error"), waiting);
    sheet.write();
    EXPECT_GT(copy->controls()->height(), 20);
}

// Items are compared by pointer throughout: the same QAction must survive an update, since a
// rebuilt menu would lose the highlight and any pointer held to an item.
TEST(TrayIcon, TheMenuTouchesOnlyTheItemsWhoseTextOrStateChanged) {
    TrayIcon icon(false);
    CaptureRowInputs rec = ready();
    rec.state = CaptureState::running;
    rec.offersPause = true;
    StatusPillInputs st;
    st.state = CaptureState::running;
    st.statusGlyph = StatusGlyph::pulsingDot;
    TrayPanel::State state = stateFor(rec, st);
    icon.show(state, true);

    QMenu* menu = icon.contextMenu();
    const QList<QAction*> items = menu->actions();
    QAction* status = items[0];
    QAction* pause = items[1];
    ASSERT_EQ(pause->text(), "Pause");
    // popup() returns at once, where exec() would block the test until the menu closed.
    menu->popup(QPoint(0, 0));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    menu->setActiveAction(pause);
    // Created after the menu is filled and open, so that only the updates below are counted.
    MenuEvents events(menu);

    // The recording's clock ticks: the status line alone changes, once a tick.
    for (int second = 13; second < 23; ++second) {
        state.elapsedText = QStringLiteral("00:%1").arg(second);
        icon.show(state, true);
        icon.show(state, true); // the same state again changes nothing
    }
    EXPECT_EQ(menu->actions(), items);
    EXPECT_EQ(events.added, 0);
    EXPECT_EQ(events.removed, 0);
    // Ten different times give ten changes, though show() ran twenty times. Rewriting the other
    // items or repeating an equal text would raise the count.
    EXPECT_EQ(events.changed, 10);
    EXPECT_TRUE(status->text().endsWith("00:22")) << status->text().toStdString();
    EXPECT_EQ(menu->activeAction(), pause) << "the item under the pointer stays highlighted";

    // Pausing changes the first button of the row in place.
    rec.offersPause = false;
    st.state = CaptureState::paused;
    state = stateFor(rec, st);
    icon.show(state, true);
    EXPECT_EQ(menu->actions(), items);
    EXPECT_EQ(pause->text(), "Resume");
    QSignalSpy asked(&icon, &TrayIcon::actionRequested);
    // The item that read Pause must now ask for resume, so the action sent has to follow the
    // current state and not the one the item was created with.
    pause->trigger();
    ASSERT_EQ(asked.count(), 1);
    EXPECT_EQ(asked[0][0].value<CaptureAction>(), CaptureAction::resume);

    // A row of another length: its items come and go, the rest stay.
    icon.show(stateFor(ready(), {}), false);
    // The idle row has one button where the running row had two. Items 0 and 1 stay, old item 2
    // goes, and what was at 3 onwards moves up to 2.
    const QList<QAction*> idle = menu->actions();
    EXPECT_EQ(idle.size(), items.size() - 1);
    EXPECT_EQ(idle[0], status);
    EXPECT_EQ(idle[1], pause);
    EXPECT_EQ(pause->text(), "Start Capture");
    EXPECT_EQ(idle.mid(2), items.mid(3));
    menu->hide();
}
