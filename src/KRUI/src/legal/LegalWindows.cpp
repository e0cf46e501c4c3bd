#include "legal/LegalWindows.h"

#include "legal/LegalDocView.h"

#include <QAction>

namespace kr::ui {

LegalWindows& LegalWindows::shared() {
    static LegalWindows registry;
    return registry;
}

LegalWindows::~LegalWindows() {
    // Windows may outlive their registry; they must no longer report to it.
    for (const QPointer<LegalDocView>& view : std::as_const(windows_)) {
        if (view)
            QObject::disconnect(view, &LegalDocView::closed, view, nullptr);
    }
}

LegalDocView* LegalWindows::window(LegalDocument document) const {
    return windows_.value(document).data();
}

LegalDocView* LegalWindows::open(LegalDocument document) {
    LegalDocView* view = window(document);
    if (!view) {
        view = new LegalDocView(document);
        view->setAttribute(Qt::WA_DeleteOnClose);
        view->setObjectName(QStringLiteral("legal-") + document.rawValue());
        windows_.insert(document, view);
        // A closed window is forgotten at once: it is deleted on a later turn
        // of the event loop, and asking again before then must make a new one.
        QObject::connect(view, &LegalDocView::closed, view, [this, document, view] {
            if (windows_.value(document) == view)
                windows_.remove(document);
        });
        carryCommands(view);
    }
    view->show();
    if (view->isMinimized())
        view->showNormal();
    view->raise();
    view->activateWindow();
    return view;
}

QList<LegalDocView*> LegalWindows::openWindows() const {
    QList<LegalDocView*> open;
    for (LegalDocument document : LegalDocument::allCases()) {
        if (LegalDocView* view = window(document))
            open.append(view);
    }
    return open;
}

void LegalWindows::setWindowCommands(const QList<QAction*>& commands) {
    for (const QPointer<LegalDocView>& view : std::as_const(windows_)) {
        if (!view)
            continue;
        for (const QPointer<QAction>& command : std::as_const(commands_))
            if (command)
                view->removeAction(command);
    }
    commands_.clear();
    for (QAction* command : commands)
        commands_.append(command);
    for (const QPointer<LegalDocView>& view : std::as_const(windows_))
        if (view)
            carryCommands(view);
}

void LegalWindows::carryCommands(LegalDocView* view) const {
    for (const QPointer<QAction>& command : commands_)
        if (command)
            view->addAction(command);
}

LegalDocument LegalWindows::documentFor(const QString& storedValue) {
    return LegalDocument::fromRawValue(storedValue).value_or(LegalDocument::terms);
}

} // namespace kr::ui
