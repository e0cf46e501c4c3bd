/*
 * Fills the Live menu and ties it to the capture binding. A triggered item calls the binding, and
 * the binding's changed signal leads back to refresh(), which applies what LiveMenuRule::decide()
 * allows for the current inputs. The menu and the binding are held by reference, so both must stay
 * alive while this object can still refresh.
 */
#include "window/LiveMenu.h"

#include "KRCore/Messages.h"
#include "KRUI/DisplayNames.h"
#include "capture/CaptureViewModel.h"
#include "livebar/CaptureBinding.h"
#include "livebar/LiveMenuRule.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>

namespace kr::ui {

LiveMenu::LiveMenu(QMenu& menu, CaptureBinding& binding, QObject* parent)
    : QObject(parent), menu_(menu), binding_(binding) {
    QAction* start = make(QStringLiteral(QT_TRANSLATE_NOOP("KestrelRoom", "Start Capture")));
    start->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    // Asks the rule again at the moment of the trigger, because the item's enabled state dates
    // from the last refresh() and the inputs may have moved on since.
    connect(start, &QAction::triggered, this, [this] {
        if (LiveMenuRule::decide(binding_.menuInputs()).startCapture)
            binding_.start();
    });
    QAction* pause = make(QStringLiteral(QT_TRANSLATE_NOOP("KestrelRoom", "Pause")));
    pause->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R));
    connect(pause, &QAction::triggered, this, [this] { binding_.pauseOrResume(); });
    QAction* stop = make(QStringLiteral(QT_TRANSLATE_NOOP("KestrelRoom", "Stop")));
    stop->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_R));
    connect(stop, &QAction::triggered, this, [this] { binding_.stop(); });
    menu_.addSeparator();
    QAction* import = make(QStringLiteral("Import…"));
    import->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    connect(import, &QAction::triggered, this, [this] { binding_.importFile(); });
    connect(make(QStringLiteral(QT_TRANSLATE_NOOP("KestrelRoom", "Refine Translation"))),
            &QAction::triggered, this, [this] { binding_.refineTranslation(); });
    connect(make(QStringLiteral(QT_TRANSLATE_NOOP("KestrelRoom", "Refine Briefing Translation"))),
            &QAction::triggered, this, [this] { binding_.refineBriefingTranslation(); });
    connect(make(QStringLiteral(QT_TRANSLATE_NOOP("KestrelRoom", "Stop Refining"))),
            &QAction::triggered, this, [this] { binding_.stopRefining(); });
    menu_.addSeparator();

    sources_ = menu_.addMenu(KestrelRoom::tr("Input Source"));
    sources_->setObjectName(QStringLiteral("Input Source"));
    actions_.insert(QStringLiteral("Input Source"), sources_->menuAction());
    // An action group is exclusive by default, so ticking one source unticks the others.
    auto* group = new QActionGroup(sources_);
    for (auto source : allAudioSources) {
        QAction* a = sources_->addAction(audioSourceName(rawValue(source)));
        a->setObjectName(rawValue(source));
        a->setCheckable(true);
        group->addAction(a);
        // Uses triggered rather than toggled: setChecked() does not emit triggered, so refresh()
        // can move the tick without choosing the source again.
        connect(a, &QAction::triggered, this, [this, source] { binding_.chooseSource(source); });
    }

    // The application-wide context lets these keys work from the application's other windows too,
    // not only from the one that holds the menu bar.
    for (QAction* a : {start, pause, stop, import})
        a->setShortcutContext(Qt::ApplicationShortcut);
    connect(&binding_, &CaptureBinding::changed, this, &LiveMenu::refresh);
    connect(&menu_, &QMenu::aboutToShow, this, &LiveMenu::refresh);
    // Sets the first state, as no change signal may have arrived yet.
    refresh();
}

QAction* LiveMenu::make(const QString& englishTitle) {
    auto* a = new QAction(message(englishTitle), &menu_);
    a->setObjectName(englishTitle);
    menu_.addAction(a);
    actions_.insert(englishTitle, a);
    return a;
}

// Looks items up by their original English titles. The pause item is therefore still found under
// "Pause" after its text has changed to "Resume".
void LiveMenu::refresh() {
    const LiveMenuState s = LiveMenuRule::decide(binding_.menuInputs());
    action(QStringLiteral("Start Capture"))->setEnabled(s.startCapture);
    QAction* pause = action(QStringLiteral("Pause"));
    pause->setText(message(s.titleIsPause
                               ? QStringLiteral(QT_TRANSLATE_NOOP("KestrelRoom", "Pause"))
                               : QStringLiteral(QT_TRANSLATE_NOOP("KestrelRoom", "Resume"))));
    pause->setEnabled(s.pauseOrResume);
    action(QStringLiteral("Stop"))->setEnabled(s.stop);
    action(QStringLiteral("Import…"))->setEnabled(s.import);
    action(QStringLiteral("Refine Translation"))->setEnabled(s.refineTranslation);
    action(QStringLiteral("Refine Briefing Translation"))->setEnabled(s.refineBriefingTranslation);
    action(QStringLiteral("Stop Refining"))->setEnabled(s.stopRefining);
    sources_->setEnabled(s.inputSource);
    // The tick follows the binding's current source, not the last click. Sources are matched by
    // the raw value stored as object name, since the visible text is a display name.
    const AudioSource current = binding_.capture().audioSource();
    for (QAction* a : sources_->actions())
        a->setChecked(a->objectName() == rawValue(current));
}

} // namespace kr::ui
