#include "legal/ConsentView.h"

#include "KRCore/Messages.h"
#include "kit/BlockedCloseRequests.h"
#include "kit/Palette.h"
#include "legal/ConsentViewModel.h"
#include "legal/LegalClauseList.h"
#include "legal/LegalTextStyles.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

namespace kr::ui {

namespace {

QLabel* label(const QString& text, const QFont& font, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    l->setFont(font);
    return l;
}

QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

} // namespace

ConsentView::ConsentView(ConsentViewModel* consent, std::function<void()> onClose, QWidget* parent)
    : QDialog(parent), consent_(consent), onClose_(std::move(onClose)),
      quit_([] { QCoreApplication::quit(); }), picker_(new QTabBar(this)),
      scroll_(new QScrollArea(this)), decline_(new QPushButton(KestrelRoom::tr("Decline"), this)),
      agree_(new QPushButton(KestrelRoom::tr("Agree"), this)) {
    // No close button where the window manager honours the hint; where it
    // does not, closeEvent keeps the dialog open.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(KestrelRoom::tr("Welcome to Kestrel Room"));
    setFixedSize(540, 600);

    auto* header = new QVBoxLayout;
    header->setContentsMargins(20, 20, 20, 24);
    header->setSpacing(2);
    header->addWidget(
        label(KestrelRoom::tr("Welcome to Kestrel Room"), LegalTextStyles::title2(font()), this));
    subtitle_ = label(KestrelRoom::tr("Review the Terms of Use and Privacy Policy."),
                      LegalTextStyles::subheadline(font()), this);
    header->addWidget(subtitle_);

    // The segment labels are the documents' shown titles, not looked up.
    picker_->setExpanding(false);
    picker_->setDrawBase(false);
    for (LegalDocument document : LegalDocument::firstRunTabs())
        picker_->setTabData(picker_->addTab(document.title()), document.rawValue());
    auto* pickerRow = new QHBoxLayout;
    pickerRow->setContentsMargins(20, 0, 20, 12);
    pickerRow->addWidget(picker_);
    pickerRow->addStretch(1);

    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    auto* footer = new QVBoxLayout;
    footer->setContentsMargins(20, 20, 20, 20);
    footer->setSpacing(12);
    acceptance_ =
        label(KestrelRoom::tr("By clicking Agree, you accept the Terms of Use and Privacy Policy."),
              LegalTextStyles::callout(font()), this);
    footer->addWidget(acceptance_);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(decline_);
    buttons->addStretch(1);
    buttons->addWidget(agree_);
    footer->addLayout(buttons);

    // Return presses "Agree" wherever the focus is; no other button becomes
    // the default by taking the focus.
    decline_->setAutoDefault(false);
    agree_->setAutoDefault(false);
    agree_->setDefault(true);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addLayout(header);
    column->addLayout(pickerRow);
    column->addWidget(divider(this));
    column->addWidget(scroll_, 1);
    column->addWidget(divider(this));
    column->addLayout(footer);

    recolor();
    showList();
    connect(picker_, &QTabBar::currentChanged, this, [this](int index) {
        if (index >= 0 && index < LegalDocument::firstRunTabs().size())
            setTab(LegalDocument::firstRunTabs().at(index));
    });
    connect(agree_, &QPushButton::clicked, this, &ConsentView::agree);
    connect(decline_, &QPushButton::clicked, this, &ConsentView::decline);
    // The menu bar's Quit sits in the window this dialog blocks, and its
    // shortcut belongs to that window; the dialog takes the key itself.
    auto* quit = new QShortcut(QKeySequence::Quit, this);
    connect(quit, &QShortcut::activated, this, &ConsentView::decline);
    QCoreApplication::instance()->installEventFilter(this);
}

ConsentView* ConsentView::present(QWidget* window, ConsentViewModel* consent,
                                  std::function<void()> onClose) {
    auto* view = new ConsentView(consent, std::move(onClose), window);
    view->setAttribute(Qt::WA_DeleteOnClose);
    view->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    // Closing the blocked window means leaving without an answer. The
    // watch ends with the dialog.
    if (window)
        new BlockedCloseRequests(
            window->window(), [view] { view->decline(); }, view);
    view->show();
    view->raise();
    view->activateWindow();
    return view;
}

void ConsentView::setTab(LegalDocument document) {
    const qsizetype index = LegalDocument::firstRunTabs().indexOf(document);
    if (index < 0 || document == tab_)
        return;
    tab_ = document;
    picker_->setCurrentIndex(int(index));
    showList();
}

void ConsentView::showList() {
    // A new page for the new document; the scroll position starts at the top.
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(0);
    list_ = new LegalClauseList(tab_, page);
    layout->addWidget(list_);
    layout->addStretch(1);
    delete scroll_->takeWidget();
    scroll_->setWidget(page);
}

void ConsentView::agree() {
    consent_->acknowledge();
    finish(QDialog::Accepted);
}

void ConsentView::decline() {
    if (finishing_)
        return;
    finish(QDialog::Rejected);
    // Queued, so the dialog is gone before the application is asked to quit.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [quit = quit_] { quit(); }, Qt::QueuedConnection);
}

void ConsentView::finish(int result) {
    finishing_ = true;
    if (onClose_)
        onClose_();
    QDialog::done(result);
}

void ConsentView::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        recolor();
}

void ConsentView::recolor() {
    Palette::useSecondaryText(subtitle_, palette());
    Palette::useSecondaryText(acceptance_, palette());
}

void ConsentView::closeEvent(QCloseEvent* event) {
    // The window manager's close button, or any close but the application's
    // own as it quits, is no answer.
    if (!finishing_ && !quitting_) {
        event->ignore();
        return;
    }
    if (!finishing_) {
        // Quitting without an answer: nothing is stored.
        finishing_ = true;
        if (onClose_)
            onClose_();
        // QDialog would reject, which does nothing here.
        setResult(QDialog::Rejected);
        hide();
        event->accept();
        return;
    }
    QDialog::closeEvent(event);
}

bool ConsentView::eventFilter(QObject* watched, QEvent* event) {
    // The application closes every window before it quits, and gives up
    // quitting when one stays open.
    if (watched == QCoreApplication::instance() && event->type() == QEvent::Quit) {
        quitting_ = true;
        // Still open after that: the quit was given up (another window
        // stayed), and closing means no answer again.
        QTimer::singleShot(0, this, [this] { quitting_ = false; });
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace kr::ui
