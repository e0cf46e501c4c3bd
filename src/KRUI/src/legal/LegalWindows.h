#pragma once

#include "KRDocuments/LegalDocument.h"

#include <QHash>
#include <QList>
#include <QPointer>

class QAction;

namespace kr::ui {

class LegalDocView;

// The "legal" group of windows: one window per document. Opening a document
// whose window is open brings that window forward instead of making another.
// Windows close themselves (and are deleted) like any other window; the
// registry only remembers which are open.
class LegalWindows {
public:
    LegalWindows() = default;
    ~LegalWindows();
    LegalWindows(const LegalWindows&) = delete;
    LegalWindows& operator=(const LegalWindows&) = delete;

    // The application's registry, shared by the Help menu and the settings.
    static LegalWindows& shared();

    // Shows the document's window, made when none is open, raised and
    // activated.
    LegalDocView* open(LegalDocument document);
    // The open window of a document, or null.
    LegalDocView* window(LegalDocument document) const;
    // Every open window, in the order of LegalDocument::allCases().
    QList<LegalDocView*> openWindows() const;

    // The application's commands that act on the window they are chosen in
    // (Close Window): every window, open now or later, carries them, so that
    // their keys work in it as they do in the main window. Not kept alive; a
    // command that is gone is dropped.
    void setWindowCommands(const QList<QAction*>& commands);

    // The document of a window restored from its stored value: the terms when
    // the value names no document.
    static LegalDocument documentFor(const QString& storedValue);

private:
    void carryCommands(LegalDocView* view) const;

    QHash<LegalDocument, QPointer<LegalDocView>> windows_;
    QList<QPointer<QAction>> commands_;
};

} // namespace kr::ui
