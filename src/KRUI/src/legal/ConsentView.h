#pragma once

#include "KRDocuments/LegalDocument.h"

#include <QDialog>
#include <functional>

class QLabel;
class QPushButton;
class QScrollArea;
class QTabBar;

namespace kr::ui {

class ConsentViewModel;
class LegalClauseList;

// The first-run consent dialog: the terms of use and the privacy policy, one
// tab each, with "Agree" and "Decline" as the only ways out of the dialog.
// Escape and the dialog's own close button leave it open. "Agree" stores the
// consent before the dialog closes; "Decline" closes it and then quits the
// application, storing nothing, so the next launch asks again.
//
// The dialog is no way to keep the application from ending: Quit (Ctrl+Q,
// which the blocked menu bar cannot take while the dialog has the focus) and
// the close button of the window it blocks answer as "Decline" does, and when
// the application closes its windows to quit, the dialog closes with them,
// storing nothing either.
class ConsentView : public QDialog {
    Q_OBJECT
public:
    // `onClose` is the host's: it runs when either button ends the dialog,
    // just before the dialog hides.
    ConsentView(ConsentViewModel* consent, std::function<void()> onClose,
                QWidget* parent = nullptr);

    // Presents the dialog over `window`, modal to that window (to the whole
    // application without one), deleted when it closes. `onClose` runs as
    // above. Returns the dialog, already shown, raised and active: the window
    // manager keeps it in front of `window` and gives it the keyboard. Show
    // `window` first: a dialog mapped before the window it belongs to is
    // stacked on its own, and may end up behind it.
    static ConsentView* present(QWidget* window, ConsentViewModel* consent,
                                std::function<void()> onClose = {});

    // What "Decline" runs after the dialog has closed, queued on the event
    // loop; by default the application quits.
    void setQuitHook(std::function<void()> quit) { quit_ = std::move(quit); }

    LegalDocument tab() const { return tab_; }
    void setTab(LegalDocument document);

    QTabBar* picker() const { return picker_; }
    QScrollArea* scrollArea() const { return scroll_; }
    LegalClauseList* clauseList() const { return list_; }
    QPushButton* agreeButton() const { return agree_; }
    QPushButton* declineButton() const { return decline_; }

public slots:
    // Escape lands here: the dialog cannot be dismissed without an answer.
    void reject() override {}

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void agree();
    void decline();
    void finish(int result);
    void showList();
    void recolor();

    ConsentViewModel* consent_;
    std::function<void()> onClose_;
    std::function<void()> quit_;
    LegalDocument tab_ = LegalDocument::terms;
    QTabBar* picker_;
    QScrollArea* scroll_;
    LegalClauseList* list_ = nullptr;
    QLabel* subtitle_ = nullptr;
    QLabel* acceptance_ = nullptr;
    QPushButton* decline_;
    QPushButton* agree_;
    bool finishing_ = false;
    // The application is closing its windows to quit.
    bool quitting_ = false;
};

} // namespace kr::ui
