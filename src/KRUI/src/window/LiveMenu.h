#pragma once

#include <QHash>
#include <QObject>

class QAction;
class QMenu;

namespace kr::ui {

class CaptureBinding;

// The Live menu's items: start, pause or resume, stop, import, the two refine
// items, stop refining and the input source. Titles and enabled states follow
// the models on every change, so the shortcuts (Ctrl+R, Ctrl+Shift+R,
// Ctrl+Alt+R, Ctrl+O) act exactly when their item is enabled, with or
// without the menu open. The shortcuts work in every window of the
// application, the tray's panel window included.
class LiveMenu final : public QObject {
    Q_OBJECT
public:
    LiveMenu(QMenu& menu, CaptureBinding& binding, QObject* parent = nullptr);

    // By English title; the second entry is "Pause" whatever it reads now.
    QAction* action(const QString& englishTitle) const { return actions_.value(englishTitle); }
    void refresh();

private:
    QAction* make(const QString& englishTitle);

    QMenu& menu_;
    CaptureBinding& binding_;
    QHash<QString, QAction*> actions_;
    QMenu* sources_ = nullptr;
};

} // namespace kr::ui
