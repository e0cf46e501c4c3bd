#pragma once

#include "KRCore/UserDefaults.h"
#include "KRDocuments/LegalDocument.h"

#include <QHash>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

class QAbstractItemView;
class QAction;
class QActionGroup;

class QMenuBar;
class QWidget;

namespace kr {
class UserDefaults;
}

namespace kr::ui {

class LibraryViewModel;
class NavigationModel;
class UpdateViewModel;

// The main menu, built once in its final shape: the application menu
// ("Kestrel Room": Settings…, Check for Updates…, Quit), then Live, Edit,
// View, Window and Help. There is no File menu. Every enabled state and every
// title that depends on a model is recomputed when that model changes, not
// only when a menu opens, because shortcuts fire without a menu.
//
// The keys that act on sessions (Delete and Backspace, Ctrl+Backspace,
// Ctrl+Shift+Backspace, Ctrl+Z) are bound to the session lists only: they
// fire while a registered list has the keyboard focus, never while a text
// field is edited. From the menu the items work wherever the focus is.
class KestrelRoomCommands : public QObject {
    Q_OBJECT
public:
    // What the commands use besides the models.
    struct Hooks {
        // Shows the main window (made again when it was closed), raised and
        // activated.
        std::function<void()> showMainWindow;
        // Ends the application.
        std::function<void()> quit;
        // Opens a web address in the browser.
        std::function<void(const QUrl&)> openURL;
        // Shows a legal document's window.
        std::function<void(LegalDocument)> openLegal;
        // The support page; supportAddress() (the build's website) when
        // absent. None hides "Kestrel Room Support".
        std::function<std::optional<QUrl>()> supportPage;
    };

    KestrelRoomCommands(LibraryViewModel& library, NavigationModel& nav, UpdateViewModel& updates,
                        std::shared_ptr<UserDefaults> defaults, Hooks hooks,
                        QObject* parent = nullptr);
    ~KestrelRoomCommands() override;

    // "Live" in the interface language, looked up once per process: the Live
    // menu's title.
    static const QString& liveMenuTitle();
    // The product's support page: "/support" on the product's website
    // (KR_WEBSITE_HOST); none when the build names no website.
    static std::optional<QUrl> supportAddress();
    // "https://<host>/support"; none for an empty or unusable host.
    static std::optional<QUrl> supportAddress(const QString& websiteHost);

    // Fills a menu bar. The Live menu is added empty; its items come from the
    // capture binding (addLiveItems()).
    void install(QMenuBar* bar);
    QMenu* liveMenu() const { return live_; }

    // Binds the session keys to a list of sessions (the library's or Recently
    // Deleted's). The list is forgotten when it is destroyed.
    void registerSessionList(QWidget* list);
    // The library's list: the session keys, and Copy while it has the focus
    // copies the transcripts of its selected sessions.
    void registerLibraryList(QWidget* list);

    // The actions by English title, for the window and the tests.
    QAction* action(const QString& englishTitle) const;

    // Recomputes every enabled state and title now.
    void refresh();

    bool showsPlayer() const;
    void setShowsPlayer(bool shows);

private:
    QAction* make(QMenu* menu, const QString& englishTitle);
    void buildApplicationMenu(QMenuBar* bar);
    void buildEditMenu(QMenuBar* bar);
    void buildViewMenu(QMenuBar* bar);
    void buildWindowMenu(QMenuBar* bar);
    void buildHelpMenu(QMenuBar* bar);

    void copy();
    void selectAll();
    void closeWindow();

    LibraryViewModel& library_;
    NavigationModel& nav_;
    UpdateViewModel& updates_;
    std::shared_ptr<UserDefaults> defaults_;
    // The player's setting, observed: the View menu's title follows it.
    UserDefaults::Observation playerShown_;
    Hooks hooks_;
    std::optional<QUrl> supportPage_;
    QHash<QString, QAction*> actions_;
    QList<QAction*> sessionKeyActions_;
    QList<QPointer<QWidget>> libraryLists_;
    QPointer<QMenu> live_;
    QList<QPair<QPointer<QMenu>, QString>> menus_;
};

// Sends a standard editing command ("copy", "cut", "paste", "selectAll") to
// the widget with the keyboard focus, when that widget has such a slot; says
// whether one took it.
bool sendToFocus(const char* command);

} // namespace kr::ui
