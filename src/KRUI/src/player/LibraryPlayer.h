#pragma once

#include <QString>

namespace kr {
class UserDefaults;
}

namespace kr::ui {

// What the library knows about its player beyond the bar itself: the setting
// that shows or hides it, and the clock text of a length, which exported
// documents use for a session's length too.
struct LibraryPlayer {
    // settings::showsPlayer: the library pane shows the player only while it
    // is true. Its one writer is setVisible(), whichever control asks (the
    // detail's player switch, the View menu's command); whatever shows it
    // observes the setting.
    static bool isVisible(const UserDefaults& defaults);
    static void setVisible(UserDefaults& defaults, bool visible);

    // "m:ss" below one hour, "h:mm:ss" from one hour on, rounded to whole
    // seconds with halves away from zero; hours are not padded. A value that is
    // not a number, or below zero, reads as 0; one beyond what a clock can
    // count (about 31 million years) shows that limit.
    static QString clock(double seconds);
};

} // namespace kr::ui
