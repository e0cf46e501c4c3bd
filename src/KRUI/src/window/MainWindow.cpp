#include "window/MainWindow.h"

#include "KRCore/Messages.h"
#include "legal/ConsentView.h"
#include "legal/ConsentViewModel.h"
#include "shell/NavigationModel.h"
#include "shell/PermissionsViewModel.h"
#include "window/Sidebar.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QStackedWidget>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWindow>

namespace kr::ui {

MainWindow::MainWindow(NavigationModel& nav, PermissionsViewModel& permissions,
                       ConsentViewModel& consent, PaneFactory panes, QWidget* parent)
    : QMainWindow(parent), nav_(nav), permissions_(permissions), consent_(consent),
      factory_(std::move(panes)) {
    setObjectName(QStringLiteral("main"));
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    resize(1040, 680);

    split_ = new QSplitter(Qt::Horizontal, this);
    split_->setChildrenCollapsible(false);
    sidebar_ = new Sidebar(nav_, split_);
    stack_ = new QStackedWidget(split_);
    split_->addWidget(sidebar_);
    split_->addWidget(stack_);
    split_->setStretchFactor(0, 0);
    split_->setStretchFactor(1, 1);
    split_->setSizes({Sidebar::idealColumnWidth(), width() - Sidebar::idealColumnWidth()});
    setCentralWidget(split_);

    connect(&nav_, &NavigationModel::selectionChanged, this, &MainWindow::showSelectedPane);
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) {
                if (state == Qt::ApplicationActive)
                    permissions_.recheck();
            });
    showSelectedPane();
}

MainWindow::~MainWindow() = default;

SidebarItem MainWindow::shownItem(const std::optional<SidebarItem>& selection) {
    return selection.value_or(SidebarItem::live);
}

std::optional<SidebarItem> MainWindow::selection() const {
    return nav_.selection();
}

QToolBar* MainWindow::liveToolbar() const {
    return liveToolbar_;
}

ConsentView* MainWindow::consentView() const {
    return consent_view_;
}

QWidget* MainWindow::currentPane() const {
    return stack_->currentWidget();
}

QString MainWindow::titleFor(SidebarItem item) {
    // The settings are a page of this window, and the window says so; every
    // other page keeps the application's name.
    return message(item == SidebarItem::settings ? QStringLiteral("Settings")
                                                 : QStringLiteral("Kestrel Room"));
}

QWidget* MainWindow::placeholder(SidebarItem item, QWidget* parent) {
    auto* pane = new QWidget(parent);
    auto* layout = new QVBoxLayout(pane);
    auto* label = new QLabel(item.title(), pane);
    label->setAlignment(Qt::AlignCenter);
    QFont f = label->font();
    f.setPointSizeF(f.pointSizeF() * 1.6);
    label->setFont(f);
    label->setEnabled(false);
    layout->addWidget(label);
    pane->setObjectName(QStringLiteral("placeholder:") + item.rawValue());
    return pane;
}

void MainWindow::showSelectedPane() {
    const SidebarItem item = currentItem();
    QWidget* pane = panes_.value(int(item.value()));
    if (!pane) {
        pane = factory_ ? factory_(item, stack_) : nullptr;
        if (!pane)
            pane = placeholder(item, stack_);
        panes_.insert(int(item.value()), pane);
        stack_->addWidget(pane);
    }
    stack_->setCurrentWidget(pane);
    setWindowTitle(titleFor(item));
    if (liveToolbar_)
        liveToolbar_->setVisible(item == SidebarItem::live);
}

void MainWindow::setLiveToolbar(QToolBar* toolbar) {
    if (liveToolbar_)
        removeToolBar(liveToolbar_);
    liveToolbar_ = toolbar;
    if (!toolbar)
        return;
    addToolBar(Qt::TopToolBarArea, toolbar);
    toolbar->setVisible(currentItem() == SidebarItem::live);
}

void MainWindow::setPermissionNeedsAttention(bool needs) {
    sidebar_->setSettingsMarked(needs);
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (event->spontaneous())
        return;
    permissions_.recheck();
    emit shown();
    // Once the window is on screen: a dialog that the window manager maps
    // before the window it belongs to is stacked on its own, and raising the
    // window then puts the dialog behind it.
    QWindow* handle = windowHandle();
    if (handle && handle->isExposed()) {
        QTimer::singleShot(0, this, &MainWindow::presentConsentIfNeeded);
    } else if (handle && !consentWhenExposed_) {
        consentWhenExposed_ = true;
        handle->installEventFilter(this);
    }
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (consentWhenExposed_ && watched == windowHandle() && event->type() == QEvent::Expose &&
        windowHandle()->isExposed()) {
        consentWhenExposed_ = false;
        watched->removeEventFilter(this);
        // After the exposure has been handled (and whatever showed the window
        // has raised and activated it).
        QTimer::singleShot(0, this, &MainWindow::presentConsentIfNeeded);
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::presentConsentIfNeeded() {
    if (consent_.didAcknowledge() || consent_view_ || !isVisible())
        return;
    consent_view_ = ConsentView::present(this, &consent_);
}

void MainWindow::clearTextFocusOnce() {
    QWidget* focus = focusWidget();
    if (!focus)
        return;
    if (qobject_cast<QLineEdit*>(focus) || qobject_cast<QTextEdit*>(focus) ||
        qobject_cast<QPlainTextEdit*>(focus) || qobject_cast<QAbstractSpinBox*>(focus))
        focus->clearFocus();
}

void MainWindow::changeEvent(QEvent* event) {
    // A field takes the focus when the window is first activated, not when it
    // is shown: that is the moment to take it back, once.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !opened_) {
        opened_ = true;
        QTimer::singleShot(0, this, &MainWindow::clearTextFocusOnce);
    }
    if (event->type() == QEvent::LanguageChange)
        setWindowTitle(titleFor(currentItem()));
    QMainWindow::changeEvent(event);
}

} // namespace kr::ui
