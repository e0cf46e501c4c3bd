/*
 * Checks the dialog that asks for agreement to the terms and the privacy policy, and the view
 * model that keeps the answer. The model holds the answer in memory and, on acknowledgement,
 * writes it to a JSON defaults file. The dialog tests click, type or send close and quit events,
 * then look at whether the dialog is still visible, in which order its close callback and quit
 * hook ran, and what a fresh read of the file gives. A fixture gives each test its own temporary
 * folder, so no answer carries over.
 */
#include "KRCore/UserDefaults.h"
#include "kit/Palette.h"
#include "legal/ConsentView.h"
#include "legal/ConsentViewModel.h"
#include "legal/LegalClauseList.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QSignalSpy>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace kr;
using namespace kr::ui;

namespace {

// Spelled out here, so the tests fail if the view model reads or writes under another name.
const QString key = QStringLiteral("onboarding.didAcknowledgeConsent");

// The defaults as a new process would read them from the same file.
std::optional<bool> storedConsent(const QString& path) {
    // Opens a second UserDefaults on the path, so the answer comes from the file and not from what
    // the fixture's object holds in memory. The result is empty when the key is not stored.
    return kr::UserDefaults(path).boolValue(key);
}

class ConsentFixture : public ::testing::Test {
protected:
    // The order of these members matters: path is built from dir and defaults from path. They are
    // destroyed in reverse, so the defaults object is released before the folder is removed,
    // unless a test still shares it.
    QTemporaryDir dir;
    QString path = dir.filePath("Defaults.json");
    std::shared_ptr<kr::UserDefaults> defaults = std::make_shared<kr::UserDefaults>(path);
};

// Sends a key to whatever has the keyboard focus in the dialog, as typing
// would.
void type(QWidget* dialog, Qt::Key key) {
    // Falls back to the dialog itself when nothing has the focus or the focus is in another
    // window, so the key cannot land outside the dialog under test.
    QWidget* target = QApplication::focusWidget();
    if (!target || target->window() != dialog)
        target = dialog;
    QTest::keyClick(target, key);
}

// Renders the dialog to a PNG for looking at, when KR_LEGAL_RENDER_DIR names a
// folder.
void renderConsentForReview(QWidget& widget, const QString& name) {
    const QByteArray dir = qgetenv("KR_LEGAL_RENDER_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(QString::fromLocal8Bit(dir));
    widget.grab().save(QString::fromLocal8Bit(dir) + '/' + name + ".png");
}

// activateWindow only asks the window system, which may not answer in a test run, so the active
// window is also set directly. Processing events afterwards lets the focus settle, which type()
// depends on to find its target.
void showActive(QWidget* dialog) {
    dialog->show();
    dialog->activateWindow();
    QApplication::setActiveWindow(dialog);
    QApplication::processEvents();
}

} // namespace

using ConsentViewModelTests = ConsentFixture;

TEST_F(ConsentViewModelTests, EmptyDefaultsNeedAcknowledgement) {
    ConsentViewModel consent(defaults);
    EXPECT_FALSE(consent.didAcknowledge());
    EXPECT_TRUE(consent.needsAcknowledgement());
}

TEST_F(ConsentViewModelTests, StoredValuesAreReadByType) {
    struct Case {
        const char* name;
        nlohmann::json value;
        bool acknowledged;
    };
    // The stored value need not be a boolean: the number 1 and the string "YES" count as
    // agreement, while "no" and a list do not. The braces {1, 2} become a JSON array.
    const Case cases[] = {
        {"true", true, true},        {"false", false, false},    {"one", 1, true},
        {"string YES", "YES", true}, {"string no", "no", false}, {"list", {1, 2}, false},
    };
    for (const Case& c : cases) {
        defaults->set(key, c.value);
        // A new view model per case, so that each one starts from the value just stored.
        EXPECT_EQ(ConsentViewModel(defaults).didAcknowledge(), c.acknowledged) << c.name;
    }
}

TEST_F(ConsentViewModelTests, AcknowledgeWritesEveryTimeNotifiesOnce) {
    ConsentViewModel consent(defaults);
    QSignalSpy changed(&consent, &ConsentViewModel::didAcknowledgeChanged);
    consent.acknowledge();
    EXPECT_FALSE(consent.needsAcknowledgement());
    // Read without processing events first, so acknowledge() must have written the file by the
    // time it returns.
    EXPECT_EQ(storedConsent(path), true);
    EXPECT_EQ(changed.count(), 1);
    // A new view model over newly opened defaults stands for the next launch.
    EXPECT_TRUE(ConsentViewModel(std::make_shared<kr::UserDefaults>(path)).didAcknowledge());

    // Again: no notification, but the key is written again.
    defaults->remove(key);
    // The model still holds true in memory while the key is gone. If acknowledge() wrote only on a
    // change, it would skip the write here and the next launch would ask again.
    consent.acknowledge();
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(storedConsent(path), true);
}

TEST_F(ConsentViewModelTests, AssigningChangesMemoryOnly) {
    ConsentViewModel consent(defaults);
    QSignalSpy changed(&consent, &ConsentViewModel::didAcknowledgeChanged);
    consent.setDidAcknowledge(true);
    // Assigning the value it already has sends no second signal.
    consent.setDidAcknowledge(true);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(consent.didAcknowledge());
    EXPECT_FALSE(storedConsent(path).has_value());
    // The file does not even exist: neither opening the defaults nor assigning in memory creates
    // it.
    EXPECT_FALSE(QFile::exists(path));
}

using ConsentViewTests = ConsentFixture;

TEST_F(ConsentViewTests, LayoutTextsAndFixedSize) {
    ConsentViewModel consent(defaults);
    ConsentView view(&consent, [] {});
    showActive(&view);
    EXPECT_EQ(view.size(), QSize(540, 600));
    // Minimum and maximum both equal the size, which keeps the user from resizing the dialog.
    EXPECT_EQ(view.minimumSize(), QSize(540, 600));
    EXPECT_EQ(view.maximumSize(), QSize(540, 600));

    QStringList texts;
    for (QLabel* label : view.findChildren<QLabel*>()) {
        // Leaves out labels that sit directly in a clause list, so the texts gathered are the
        // dialog's own and not those of the legal documents.
        if (!qobject_cast<LegalClauseList*>(label->parentWidget()))
            texts.append(label->text());
    }
    EXPECT_TRUE(texts.contains("Welcome to Kestrel Room"));
    EXPECT_TRUE(texts.contains("Review the Terms of Use and Privacy Policy."));
    EXPECT_TRUE(
        texts.contains("By clicking Agree, you accept the Terms of Use and Privacy Policy."));
    EXPECT_EQ(view.declineButton()->text(), "Decline");
    EXPECT_EQ(view.agreeButton()->text(), "Agree");
    EXPECT_TRUE(view.agreeButton()->isDefault());
    EXPECT_FALSE(view.declineButton()->isDefault());
    // "Decline" on the left, "Agree" on the right, at the bottom.
    EXPECT_LT(view.declineButton()->x(), view.agreeButton()->x());
    // The button's right edge lies beyond 500, that is, within the last 40 pixels of the 540 wide
    // dialog.
    EXPECT_GT(view.agreeButton()->geometry().right(), 540 - 40);
    EXPECT_GT(view.agreeButton()->y(), view.scrollArea()->geometry().bottom());

    ASSERT_EQ(view.picker()->count(), 2);
    EXPECT_EQ(view.picker()->tabText(0), "Terms of Use");
    EXPECT_EQ(view.picker()->tabText(1), "Privacy Policy");
    renderConsentForReview(view, "consent");

    // The secondary texts follow the dialog's palette, also after a change.
    QPalette dark = view.palette();
    // Only the window text colour changes, and the expected secondary colour is worked out from
    // this same palette, so labels that kept a colour from construction would fail.
    dark.setColor(QPalette::WindowText, QColor(240, 240, 240));
    view.setPalette(dark);
    int secondary = 0;
    for (QLabel* label : view.findChildren<QLabel*>()) {
        if (label->text().startsWith("Review the") || label->text().startsWith("By clicking")) {
            EXPECT_EQ(label->palette().color(QPalette::WindowText),
                      kr::ui::Palette::secondaryLabel(dark));
            ++secondary;
        }
    }
    // Without this count the loop would pass even if neither text was found.
    EXPECT_EQ(secondary, 2);
}

TEST_F(ConsentViewTests, OpensOnTheTermsAndSwitchesDocuments) {
    ConsentViewModel consent(defaults);
    // Both rounds share one view model and the first ends on the privacy policy, so a tab
    // remembered there would show up in the second.
    for (int round = 0; round < 2; ++round) {
        // Every new dialog starts on the terms, whatever the last one showed.
        ConsentView view(&consent, [] {});
        EXPECT_EQ(view.tab(), LegalDocument::terms);
        EXPECT_EQ(view.picker()->currentIndex(), 0);
        EXPECT_EQ(view.clauseList()->headingLabels().front()->text(), "1. On-device processing");
        view.picker()->setCurrentIndex(1);
        EXPECT_EQ(view.tab(), LegalDocument::privacy);
        EXPECT_EQ(view.clauseList()->headingLabels().front()->text(),
                  "Kestrel Room runs entirely on your device");
        // Switching replaces the clause list instead of adding one. No events run in between, so
        // an old list still parented here and waiting for deferred deletion would be counted too.
        EXPECT_EQ(view.scrollArea()->widget()->findChildren<LegalClauseList*>().size(), 1);
    }
}

TEST_F(ConsentViewTests, EscapeAndTheCloseButtonLeaveItOpen) {
    ConsentViewModel consent(defaults);
    int closes = 0;
    ConsentView view(&consent, [&closes] { ++closes; });
    showActive(&view);
    type(&view, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_TRUE(view.isVisible());

    // What the window manager's close button sends.
    QCloseEvent event;
    QApplication::sendEvent(&view, &event);
    // A QCloseEvent starts out accepted, so this shows that the dialog refused it.
    EXPECT_FALSE(event.isAccepted());
    EXPECT_FALSE(view.close());
    // QDialog turns Escape into reject(), so calling it directly must leave the dialog open as
    // well.
    view.reject();
    QApplication::processEvents();
    EXPECT_TRUE(view.isVisible());
    EXPECT_EQ(closes, 0);
    EXPECT_FALSE(storedConsent(path).has_value());
    // No close button is asked of the window manager.
    EXPECT_FALSE(view.windowFlags().testFlag(Qt::WindowCloseButtonHint));
}

TEST_F(ConsentViewTests, TheApplicationQuittingClosesItWithoutAnAnswer) {
    // Sees the quit request after the dialog has, and keeps it from ending
    // this test program.
    struct SwallowQuit : QObject {
        // Returning true ends the delivery of the quit event; all other events pass through.
        bool eventFilter(QObject* watched, QEvent* event) override {
            return watched == qApp && event->type() == QEvent::Quit;
        }
    } swallow;
    // Must be installed before the dialog is created: Qt runs the filter installed last first, so
    // a filter the dialog adds later still sees the event before this one swallows it.
    qApp->installEventFilter(&swallow);
    ConsentViewModel consent(defaults);
    int closes = 0;
    ConsentView view(&consent, [&closes] { ++closes; });
    bool quit = false;
    view.setQuitHook([&quit] { quit = true; });
    showActive(&view);
    // Before any quit request the dialog refuses to close, so the success further down is owed to
    // the request.
    EXPECT_FALSE(view.close());

    QEvent request(QEvent::Quit);
    // Sent directly, so it is handled before the call returns. The close has to follow with no
    // event processing in between; the next test shows that the dialog refuses again once events
    // have run.
    QCoreApplication::sendEvent(qApp, &request);
    // What the application does with it: every window closed.
    EXPECT_TRUE(view.close());
    EXPECT_FALSE(view.isVisible());
    // The close callback runs although no answer was given, and the result is the same as for a
    // rejected dialog.
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(view.result(), QDialog::Rejected);
    EXPECT_FALSE(consent.didAcknowledge());
    EXPECT_FALSE(storedConsent(path).has_value());
    // Gives a queued quit request the chance to run, so that its absence below means something.
    QApplication::processEvents();
    // Already quitting: no second request.
    EXPECT_FALSE(quit);
    qApp->removeEventFilter(&swallow);
}

TEST_F(ConsentViewTests, AQuitThatIsGivenUpLeavesItRefusingCloses) {
    struct SwallowQuit : QObject {
        bool eventFilter(QObject* watched, QEvent* event) override {
            return watched == qApp && event->type() == QEvent::Quit;
        }
    } swallow;
    qApp->installEventFilter(&swallow);
    ConsentViewModel consent(defaults);
    ConsentView view(&consent, [] {});
    showActive(&view);
    QEvent request(QEvent::Quit);
    QCoreApplication::sendEvent(qApp, &request);
    // The quit ended there (another window stayed open).
    QApplication::processEvents();
    // Unlike in the test above, events ran between the quit request and this close, and by then
    // the leave to close has lapsed.
    EXPECT_FALSE(view.close());
    EXPECT_TRUE(view.isVisible());
    qApp->removeEventFilter(&swallow);
}

TEST_F(ConsentViewTests, QuitDeclines) {
    ConsentViewModel consent(defaults);
    QStringList steps;
    ConsentView view(&consent, [&steps] { steps.append("close"); });
    view.setQuitHook([&steps] { steps.append("quit"); });
    showActive(&view);
    // The menu bar's key for Quit (which this platform may leave unbound;
    // the whole-application tests press it on X11).
    const QList<QShortcut*> shortcuts = view.findChildren<QShortcut*>();
    // Stops here unless there is exactly one shortcut, as front() needs a list that is not empty.
    ASSERT_EQ(shortcuts.size(), 1);
    EXPECT_EQ(shortcuts.front()->key(), QKeySequence(QKeySequence::Quit));
    // Raises the shortcut's signal by hand, which works even where no key is bound to it.
    emit shortcuts.front()->activated();
    QApplication::processEvents();
    // Same order as with the Decline button: the dialog closes first and the quit follows.
    EXPECT_EQ(steps, (QStringList{"close", "quit"}));
    EXPECT_FALSE(view.isVisible());
    EXPECT_FALSE(storedConsent(path).has_value());
}

TEST_F(ConsentViewTests, ReturnAgreesAndTheKeyIsWrittenBeforeTheDialogCloses) {
    ConsentViewModel consent(defaults);
    std::optional<bool> storedAtClose;
    bool visibleAtClose = false;
    // Declared before the dialog is built so that the callback can capture it by reference; by the
    // time the callback runs, it points to the dialog.
    ConsentView* view = nullptr;
    view = new ConsentView(&consent, [&] {
        // Reads the file from within the callback, which shows that the answer is already on disk
        // at that moment and not merely by the end of the test.
        storedAtClose = storedConsent(path);
        visibleAtClose = view->isVisible();
    });
    QPointer<ConsentView> guard = view;
    // The dialog deletes itself on closing, so it has to live on the heap, and the QPointer tells
    // when it is gone.
    view->setAttribute(Qt::WA_DeleteOnClose);
    bool quit = false;
    view->setQuitHook([&quit] { quit = true; });
    showActive(view);
    // Return presses "Agree" even with the focus on the other button.
    view->declineButton()->setFocus();
    // The focus is on "Decline", so a dialog that let Return press the focused button would record
    // a refusal here.
    type(view, Qt::Key_Return);
    EXPECT_EQ(storedAtClose, true);
    EXPECT_TRUE(visibleAtClose);
    EXPECT_TRUE(consent.didAcknowledge());
    QApplication::processEvents();
    // processEvents() leaves deferred deletions pending when called outside an event loop, so they
    // are sent explicitly.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
    // Agreeing closes the dialog without asking the application to quit.
    EXPECT_FALSE(quit);
    EXPECT_EQ(storedConsent(path), true);
}

TEST_F(ConsentViewTests, DeclineClosesThenQuitsWithTheKeyUnset) {
    ConsentViewModel consent(defaults);
    QStringList steps;
    ConsentView view(&consent, [&steps] { steps.append("close"); });
    view.setQuitHook([&steps] { steps.append("quit"); });
    showActive(&view);
    view.declineButton()->click();
    // The quit request is queued: the dialog is closed first.
    EXPECT_EQ(steps, QStringList{"close"});
    EXPECT_FALSE(view.isVisible());
    // Runs the queued quit request, which adds the second step.
    QApplication::processEvents();
    EXPECT_EQ(steps, (QStringList{"close", "quit"}));
    // Declining stores nothing, not even false, so it cannot be told apart from never having been
    // asked.
    EXPECT_FALSE(consent.didAcknowledge());
    EXPECT_FALSE(storedConsent(path).has_value());
    // The next launch asks again.
    EXPECT_TRUE(ConsentViewModel(std::make_shared<kr::UserDefaults>(path)).needsAcknowledgement());
}

TEST_F(ConsentViewTests, PresentedModalOverAWindow) {
    ConsentViewModel consent(defaults);
    QMainWindow window;
    window.resize(800, 600);
    window.show();
    bool closed = false;
    // Held through a QPointer because the dialog deletes itself once closed, and the test looks at
    // it after that.
    QPointer<ConsentView> view =
        ConsentView::present(&window, &consent, [&closed] { closed = true; });
    ASSERT_FALSE(view.isNull());
    QApplication::processEvents();
    EXPECT_TRUE(view->isVisible());
    EXPECT_EQ(view->windowModality(), Qt::WindowModal);
    EXPECT_EQ(view->parentWidget(), &window);
    EXPECT_EQ(view->tab(), LegalDocument::terms);
    EXPECT_TRUE(view->testAttribute(Qt::WA_DeleteOnClose));
    view->agreeButton()->click();
    // The callback has already run when click() returns; the dialog object itself goes only with
    // the deferred deletion sent below.
    EXPECT_TRUE(closed);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(view.isNull());
    EXPECT_EQ(storedConsent(path), true);
}
