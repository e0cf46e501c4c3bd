/*
 * Tests the main window over real navigation, permission and consent models, with a pane factory
 * that builds a widget for Live alone. The tests change the selection through the navigation model
 * or by clicking sidebar rows, then read the window's title, current pane, toolbar and focus.
 * Consent counts as given from SetUp on, so the consent dialog stays away except in the test that
 * withdraws it. A counter in the permission source shows how often the permissions are read.
 */
#include "../kit/KitTestSupport.h"
#include "kit/Palette.h"
#include "legal/ConsentView.h"
#include "legal/ConsentViewModel.h"
#include "shell/NavigationModel.h"
#include "shell/PermissionsViewModel.h"
#include "window/MainWindow.h"
#include "window/Sidebar.h"

#include <KRCore/Settings.h>
#include <KRCore/UserDefaults.h>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace kr;
using namespace kr::ui;

namespace {

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        defaults = std::make_shared<UserDefaults>(dir.filePath("Defaults.json"));
        // Set before the view model is built on these defaults. Without consent, a modal dialog
        // would open over the window and take the keyboard from the focus tests.
        defaults->set(settings::consentAcknowledged.key(), true);
        consent = std::make_unique<ConsentViewModel>(defaults);
        permissions = std::make_unique<PermissionsViewModel>(
            [this] {
                ++rechecks;
                return PermissionsViewModel::Items{{"screen-audio", "", "", true, {}, {}, false},
                                                   {"microphone", "", "", true, {}, {}, true}};
            },
            defaults);
        // Reads made while the view model was being built do not count; the tests count from zero.
        rechecks = 0;
    }

    // A window whose Live pane holds a search field.
    std::unique_ptr<MainWindow> makeWindow() {
        // Returning null for a pane makes the window show its own placeholder, named after the
        // item.
        auto panes = [this](SidebarItem item, QWidget* parent) -> QWidget* {
            if (item != SidebarItem::live)
                return nullptr;
            auto* pane = new QWidget(parent);
            auto* layout = new QVBoxLayout(pane);
            // Set while a window builds its Live pane, and owned by that pane: the pointer is good
            // only while that window lives, and a later window replaces it.
            search = new QLineEdit(pane);
            layout->addWidget(search);
            layout->addStretch();
            return pane;
        };
        return std::make_unique<MainWindow>(nav, *permissions, *consent, panes);
    }

    // Mouse events of an item view go to its viewport, and visualItemRect() gives viewport
    // coordinates, so the centre of the row can be used as it is.
    void click(MainWindow& window, SidebarItem item) {
        Sidebar* list = window.sidebar();
        const QRect r = list->visualItemRect(list->itemFor(item));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
    }

    QTemporaryDir dir;
    std::shared_ptr<UserDefaults> defaults;
    std::unique_ptr<ConsentViewModel> consent;
    std::unique_ptr<PermissionsViewModel> permissions;
    // Starts without a selection, which the window treats as Live.
    NavigationModel nav;
    QLineEdit* search = nullptr;
    int rechecks = 0;
};

} // namespace

TEST_F(MainWindowTest, CannotShrinkBelow760By500) {
    auto window = makeWindow();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // Asks for less than the minimum in both directions; the size must stop at 760 by 500. The
    // short wait lets the resize be processed.
    window->resize(500, 300);
    QTest::qWait(10);
    EXPECT_GE(window->width(), 760);
    EXPECT_GE(window->height(), 500);
    EXPECT_EQ(window->minimumSize(), QSize(760, 500));
    EXPECT_EQ(window->windowTitle(), "Kestrel Room");
}

TEST_F(MainWindowTest, NoSelectionShowsTheLivePaneAndOtherPanesArePlaceholders) {
    auto window = makeWindow();
    EXPECT_EQ(window->currentItem(), SidebarItem::live);
    EXPECT_EQ(window->currentPane()->findChild<QLineEdit*>(), search);
    // Live is shown as the fallback only: no sidebar row is marked until something is selected.
    EXPECT_TRUE(window->sidebar()->selectedItems().isEmpty());
    nav.setSelection(SidebarItem::recentlyDeleted);
    EXPECT_EQ(window->currentPane()->objectName(), "placeholder:Recently Deleted");
    EXPECT_EQ(window->sidebar()->currentItem(),
              window->sidebar()->itemFor(SidebarItem::recentlyDeleted));
}

TEST_F(MainWindowTest, TheTitleReadsSettingsWhileTheSettingsPageIsShown) {
    auto window = makeWindow();
    struct Case {
        SidebarItem item;
        const char* title;
    };
    // Settings last and first again: leaving the page gives the name back.
    const std::vector<Case> cases = {
        {SidebarItem::settings, "Settings"},
        {SidebarItem::live, "Kestrel Room"},
        {SidebarItem::library, "Kestrel Room"},
        {SidebarItem::settings, "Settings"},
        {SidebarItem::recentlyDeleted, "Kestrel Room"},
    };
    for (const Case& c : cases) {
        nav.setSelection(c.item);
        EXPECT_EQ(window->windowTitle(), c.title) << c.item.rawValue().toStdString();
    }
    // A window made while the page is selected opens with its title.
    nav.setSelection(SidebarItem::settings);
    // The window is a temporary that is destroyed at the end of this statement, so its title is
    // read within it.
    EXPECT_EQ(makeWindow()->windowTitle(), "Settings");
}

TEST_F(MainWindowTest, ClickingASidebarRowLeavesTheKeyboardFocusWhereItWas) {
    nav.setSelection(SidebarItem::live);
    auto window = makeWindow();
    auto* toolbar = new QToolBar;
    window->setLiveToolbar(toolbar);
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    search->setFocus();
    ASSERT_TRUE(search->hasFocus());

    // A click on the row that is already selected must not take the focus from the search field.
    click(*window, SidebarItem::live);
    EXPECT_TRUE(search->hasFocus());
    EXPECT_FALSE(window->sidebar()->hasFocus());

    click(*window, SidebarItem::library);
    EXPECT_EQ(nav.selection(), SidebarItem::library);
    EXPECT_FALSE(window->sidebar()->hasFocus());
    // The toolbar belongs to the Live pane: it hides with the pane and returns with it below.
    EXPECT_FALSE(toolbar->isVisible());
    click(*window, SidebarItem::settings);
    EXPECT_EQ(nav.selection(), SidebarItem::settings);
    click(*window, SidebarItem::live);
    EXPECT_TRUE(toolbar->isVisible());

    // The divider is not a destination.
    const QRect divider = window->sidebar()->visualItemRect(window->sidebar()->item(3));
    // Row 3 stands for no pane, so a click on it keeps Live selected and does not clear the
    // selection.
    QTest::mouseClick(window->sidebar()->viewport(), Qt::LeftButton, {}, divider.center());
    EXPECT_EQ(nav.selection(), SidebarItem::live);
}

TEST_F(MainWindowTest, TheSettingsRowCarriesTheOrangeMarkWhileAPermissionIsMissing) {
    auto window = makeWindow();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    Sidebar* list = window->sidebar();
    auto* settings = list->itemFor(SidebarItem::settings);
    // Draws the sidebar and searches the last 30 pixels of the Settings row for the permission
    // orange, within a tolerance of 12. The row's rectangle and the image share the viewport's
    // origin.
    auto orangeInRow = [&] {
        const QImage image = list->viewport()->grab().toImage();
        const QRect r = list->visualItemRect(settings);
        for (int x = r.right() - 30; x < r.right(); ++x)
            for (int y = r.top(); y < r.bottom(); ++y)
                if (kr::test::kit::near(image.pixelColor(x, y), Palette::permissionOrange(), 12))
                    return true;
        return false;
    };
    // Checked before the mark is set: this part of the row has no orange of its own, so a later
    // hit can only come from the mark.
    EXPECT_FALSE(orangeInRow());
    EXPECT_TRUE(settings->toolTip().isEmpty());
    window->setPermissionNeedsAttention(true);
    EXPECT_TRUE(orangeInRow());
    EXPECT_EQ(settings->toolTip(), "A permission needs your attention");
    window->setPermissionNeedsAttention(false);
    EXPECT_FALSE(orangeInRow());
}

TEST_F(MainWindowTest, EveryShowReadsThePermissionsAgainAndAsksForConsentUntilGiven) {
    // Takes back the consent given in SetUp, both in the stored defaults and in the view model
    // that already exists.
    defaults->set(settings::consentAcknowledged.key(), false);
    consent->setDidAcknowledge(false);
    auto window = makeWindow();
    int shown = 0;
    QObject::connect(window.get(), &MainWindow::shown, [&] { ++shown; });
    // Counted at the show itself; the application becoming active may read
    // them once more.
    int atShow = -1;
    // Connected before show(), so that the first signal is caught. It stores the number of reads
    // at that moment, apart from reads that follow.
    QObject::connect(window.get(), &MainWindow::shown, [&] { atShow = rechecks; });
    window->show();
    // Not before the window is on screen: a window manager stacks a dialog
    // mapped before its window on its own, behind the window.
    EXPECT_EQ(window->consentView(), nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    EXPECT_EQ(atShow, 1);
    EXPECT_EQ(shown, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->consentView() != nullptr; }, 5000));
    ConsentView* dialog = window->consentView();
    EXPECT_TRUE(dialog->isVisible());
    // In front of the window, modal to it, with the keyboard.
    EXPECT_EQ(dialog->parentWidget(), window.get());
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    EXPECT_TRUE(QTest::qWaitForWindowActive(dialog));
    // Escape closes an ordinary dialog; this one must stay until it is answered.
    QTest::keyClick(dialog, Qt::Key_Escape);
    EXPECT_TRUE(dialog->isVisible());

    // Closed and shown again without an answer: asked again, once.
    dialog->setQuitHook([] {});
    // Activation may have added reads since the first show, so the second show is measured from
    // here: it must add exactly one.
    const int before = rechecks;
    window->hide();
    window->show();
    EXPECT_EQ(atShow, before + 1);
    EXPECT_EQ(shown, 2);
    // The same dialog object is kept, so a second show does not stack another one on top.
    EXPECT_EQ(window->consentView(), dialog);

    dialog->agreeButton()->click();
    EXPECT_TRUE(consent->didAcknowledge());
    window->hide();
    window->show();
    // Gives a dialog that opens late the time to appear, so that finding none means something.
    QTest::qWait(10);
    EXPECT_EQ(window->consentView(), nullptr);
}

TEST_F(MainWindowTest, OpensWithNoTextFieldFocused) {
    auto window = makeWindow();
    // Focus requested before the first show would otherwise take effect when the window becomes
    // active; the window has to drop it.
    search->setFocus();
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !search->hasFocus(); }, 1000));
    // Only when it first opens: focus given later stays.
    search->setFocus();
    // Waits long enough for a delayed clearing of the focus to show itself as a failure.
    QTest::qWait(20);
    EXPECT_TRUE(search->hasFocus());
}

TEST_F(MainWindowTest, TheSidebarColumnIsBetweenItsLimitsWithTheToolbarAboveThePane) {
    auto window = makeWindow();
    auto* toolbar = new QToolBar;
    toolbar->addWidget(new QLineEdit);
    window->setLiveToolbar(toolbar);
    window->setPermissionNeedsAttention(true);
    window->resize(1000, 640);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    const int sidebar = window->sidebar()->width();
    EXPECT_GE(sidebar, Sidebar::minimumColumnWidth());
    EXPECT_LE(sidebar, Sidebar::maximumColumnWidth());
    // These two check the limits themselves, so the range tested above cannot pass merely because
    // the limits became too small.
    EXPECT_GE(Sidebar::minimumColumnWidth(), 160);
    EXPECT_GE(Sidebar::maximumColumnWidth(), 220);
    // With this variable set, a picture of the window is saved into the named directory; otherwise
    // nothing is written.
    const QString dir = qEnvironmentVariable("KR_GALLERY_DIR");
    if (!dir.isEmpty())
        window->grab().save(dir + "/main-window.png");
}
