#pragma once

#include <QString>
#include <functional>

namespace kr::ui {

// One access the recorder needs (system audio, the microphone) with its state
// when the row was read, and the two ways to get it: asking for it, and the
// desktop's settings where the user turns it on.
//
// The actions return false when they could not be carried out (no settings
// program to start); the caller then tells the user. They may be called from
// any thread.
struct PermissionItem {
    using Action = std::function<bool()>;

    QString id; // "screen-audio" or "microphone"; also names the row's prompt mark
    QString name;
    QString rationale;
    bool granted = false;
    Action openSettings; // none: there is nowhere to send the user
    Action request;      // none: the model's fallback request is used
    // True: every grant runs the request. False: the first grant runs it and
    // later grants open the settings.
    bool directPrompt = false;

    // Rows are the same row in the same state when the id and the state are;
    // texts and actions do not count.
    friend bool operator==(const PermissionItem& a, const PermissionItem& b) {
        return a.id == b.id && a.granted == b.granted;
    }
};

} // namespace kr::ui
