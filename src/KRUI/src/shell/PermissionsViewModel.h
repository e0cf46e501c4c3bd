#pragma once

#include "shell/PermissionItem.h"

#include <KRAudioCapture/CaptureTypes.h>
#include <QObject>
#include <functional>
#include <memory>
#include <vector>

namespace kr {
class UserDefaults;
}

namespace kr::ui {

// The application's list of recording permissions and the user's way to grant
// them. The rows are read afresh by the check function at creation and at
// every re-check (the window and the panes re-check when they come on screen);
// a request is never made at launch, only when the user grants a row.
//
// A row that does not prompt directly asks once and then, at every later grant,
// opens the desktop's settings; "permissions.didPrompt.<id>" remembers across
// launches that it asked. GUI thread only.
class PermissionsViewModel : public QObject {
    Q_OBJECT

public:
    using Items = std::vector<PermissionItem>;
    using RecheckFunction = std::function<Items()>;

    // Reads the rows once.
    PermissionsViewModel(RecheckFunction recheck, std::shared_ptr<UserDefaults> defaults,
                         QObject* parent = nullptr);
    // The application's model: the rows of systemPermissions(), the process-wide
    // defaults, and the system-audio row's request as the fallback request.
    static std::unique_ptr<PermissionsViewModel> makeForSystem(QObject* parent = nullptr);

    const Items& items() const { return items_; }
    // Notifies only when the rows differ in number, id or state; otherwise the
    // new rows are kept silently.
    void setItems(Items items);

    void recheck();
    // The state of the row the source needs ("microphone" for the microphone,
    // "screen-audio" otherwise); false when there is no such row.
    bool isGranted(AudioSource source) const;
    bool allGranted() const;
    void grant(const PermissionItem& item);

    // Runs the continuation, if any.
    void finish();
    // Asks the application to end.
    void quit();

    void setOnContinue(std::function<void()> action) { onContinue_ = std::move(action); }
    void setRequestAccess(PermissionItem::Action action) { requestAccess_ = std::move(action); }
    // What quit() does; by default the application's quit.
    void setQuitHook(std::function<void()> hook) { quitHook_ = std::move(hook); }

signals:
    void itemsChanged();
    // A grant had to send the user to the desktop's settings and no settings
    // program could be started.
    void settingsUnavailable();

private:
    void run(const PermissionItem::Action& action);
    void runRequest(const PermissionItem& item);

    RecheckFunction recheck_;
    std::shared_ptr<UserDefaults> defaults_;
    Items items_;
    std::function<void()> onContinue_;
    PermissionItem::Action requestAccess_;
    std::function<void()> quitHook_;
};

} // namespace kr::ui
