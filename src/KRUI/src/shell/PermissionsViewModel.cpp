/*
 * Keeps the list of permission rows and turns a grant into either a request or a visit to the
 * settings. Rows come from the recheck function and pass through setItems(), which decides whether
 * to notify. A grant ends with another recheck, so a row's state is what the check reports and not
 * what the action returned.
 */
#include "shell/PermissionsViewModel.h"

#include "shell/SystemPermissions.h"

#include <KRCore/Settings.h>
#include <KRCore/UserDefaults.h>
#include <QCoreApplication>
#include <algorithm>

namespace kr::ui {

// recheck_ is declared before items_ and so is initialised first, which the call for items_
// depends on. An empty function gives no rows.
PermissionsViewModel::PermissionsViewModel(RecheckFunction recheck,
                                           std::shared_ptr<UserDefaults> defaults, QObject* parent)
    : QObject(parent), recheck_(std::move(recheck)), defaults_(std::move(defaults)),
      items_(recheck_ ? recheck_() : Items{}) {}

std::unique_ptr<PermissionsViewModel> PermissionsViewModel::makeForSystem(QObject* parent) {
    auto model = std::make_unique<PermissionsViewModel>(&systemPermissions,
                                                        UserDefaults::standard(), parent);
    model->setRequestAccess(&requestSystemAudioAccess);
    return model;
}

void PermissionsViewModel::setItems(Items items) {
    // Compared before the move, which leaves the argument without its rows.
    const bool same = items == items_;
    items_ = std::move(items);
    if (!same)
        emit itemsChanged();
}

void PermissionsViewModel::recheck() {
    if (recheck_)
        setItems(recheck_());
}

bool PermissionsViewModel::isGranted(AudioSource source) const {
    const QString id = source == AudioSource::microphone ? QStringLiteral("microphone")
                                                         : QStringLiteral("screen-audio");
    const auto row = std::find_if(items_.begin(), items_.end(),
                                  [&](const PermissionItem& item) { return item.id == id; });
    return row != items_.end() && row->granted;
}

// True for an empty list as well.
bool PermissionsViewModel::allGranted() const {
    return std::all_of(items_.begin(), items_.end(),
                       [](const PermissionItem& item) { return item.granted; });
}

void PermissionsViewModel::grant(const PermissionItem& item) {
    if (item.directPrompt) {
        runRequest(item);
    } else {
        // The first grant of "screen-audio" finds no mark, runs the request and sets the mark; the
        // second opens the settings. Without defaults no mark can be kept, so each grant runs the
        // request.
        if (defaults_ && settings::permissionPrompted.value(*defaults_, item.id)) {
            run(item.openSettings);
        } else {
            runRequest(item);
            if (defaults_)
                settings::permissionPrompted.store(*defaults_, item.id, true);
        }
    }
    // Comes last because it replaces items_: a row passed by reference out of items() is no longer
    // valid afterwards.
    recheck();
}

void PermissionsViewModel::runRequest(const PermissionItem& item) {
    run(item.request ? item.request : requestAccess_);
}

void PermissionsViewModel::run(const PermissionItem::Action& action) {
    // An empty action is skipped silently; only one that ran and returned false is reported.
    if (action && !action())
        emit settingsUnavailable();
}

void PermissionsViewModel::finish() {
    if (onContinue_)
        onContinue_();
}

void PermissionsViewModel::quit() {
    if (quitHook_)
        quitHook_();
    else
        QCoreApplication::quit();
}

} // namespace kr::ui
