/*
 * Keeps a panel and a context menu on one state and turns a pick in either into the same signals.
 * The constructor relays the panel's signals, builds the menu, and only then looks for a tray to
 * hang both from. Later states arrive through show(), which gives them to the panel first;
 * syncMenu() then reads them back from there, so the panel holds the state both views draw from. A
 * pick goes out as a signal and alters no stored state here.
 */
#include "tray/TrayIcon.h"

#include "KRCore/Messages.h"
#include "KRUI/DisplayNames.h"
#include "kit/Icons.h"
#include "livebar/LiveCaptureControls.h"

#include <QAction>
#include <QActionGroup>
#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QSystemTrayIcon>

namespace kr::ui {

TrayIcon::TrayIcon(bool useTray, QObject* parent) : QObject(parent) {
    panel_ = std::make_unique<TrayPanel>();
    menu_ = std::make_unique<QMenu>();
    connect(panel_.get(), &TrayPanel::actionRequested, this, &TrayIcon::actionRequested);
    connect(panel_.get(), &TrayPanel::sourceChosen, this, &TrayIcon::sourceChosen);
    connect(panel_.get(), &TrayPanel::viewLiveSessionRequested, this,
            &TrayIcon::viewLiveSessionRequested);
    connect(panel_.get(), &TrayPanel::settingsRequested, this, &TrayIcon::settingsRequested);
    connect(panel_.get(), &TrayPanel::quitRequested, this, &TrayIcon::quitRequested);
    connect(panel_.get(), &TrayPanel::shown, this, &TrayIcon::shown);
    // The menu counts as coming on screen too, so a listener to shown() hears of it even where the
    // tray offers nothing but the menu.
    connect(menu_.get(), &QMenu::aboutToShow, this, &TrayIcon::shown);
    buildMenu();

    if (useTray && QSystemTrayIcon::isSystemTrayAvailable()) {
        tray_ = new QSystemTrayIcon(this);
        tray_->setContextMenu(menu_.get());
        tray_->setToolTip(KestrelRoom::tr("Kestrel Room"));
        connect(tray_, &QSystemTrayIcon::activated, this,
                [this](QSystemTrayIcon::ActivationReason reason) {
                    if (reason == QSystemTrayIcon::Trigger) {
                        if (panel_->isVisible())
                            panel_->hide();
                        else
                            openPanel();
                    }
                });
        // A popup: it closes when the user clicks elsewhere, like a menu.
        panel_->setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    } else {
        // Without a tray there is no icon to click the panel away with, so it gets a title bar
        // with close and minimize buttons.
        panel_->setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                               Qt::WindowMinimizeButtonHint);
        panel_->setWindowTitle(KestrelRoom::tr("Kestrel Room"));
        panel_->setObjectName(QStringLiteral("panel"));
    }
    // Must follow buildMenu(), since syncMenu() writes through the item pointers set there. It
    // also fills the menu with the default state before the tray icon appears.
    show({}, false);
    if (tray_) {
        tray_->setIcon(Icons::get(iconName(false)));
        tray_->show();
    }
}

// Defined here, where QMenu is a complete type, because unique_ptr must see the whole class to
// delete it.
TrayIcon::~TrayIcon() = default;

QString TrayIcon::iconName(bool isRecording) {
    return isRecording ? QStringLiteral("waveform.circle.fill") : QStringLiteral("waveform");
}

void TrayIcon::show(const TrayPanel::State& state, bool isRecording) {
    panel_->show(state);
    // The icon is replaced when the recording flag flips, or when the tray still has none, as on
    // the first call from the constructor, where the flag equals its starting value.
    if (isRecording != recordingIcon_ || (tray_ && tray_->icon().isNull())) {
        recordingIcon_ = isRecording;
        if (tray_)
            tray_->setIcon(Icons::get(iconName(isRecording)));
    }
    syncMenu();
}

// The order of the calls is the order in the menu. Status and error are disabled actions used as
// plain text lines; the error line also marks the place before which syncRow() inserts the capture
// buttons.
void TrayIcon::buildMenu() {
    status_ = menu_->addAction(QString());
    status_->setEnabled(false);
    error_ = menu_->addAction(QString());
    error_->setEnabled(false);
    error_->setVisible(false);

    sources_ = menu_->addMenu(KestrelRoom::tr("Input Source"));
    auto* group = new QActionGroup(sources_);
    for (auto source : allAudioSources) {
        QAction* a = sources_->addAction(audioSourceName(rawValue(source)));
        a->setCheckable(true);
        group->addAction(a);
        connect(a, &QAction::triggered, this, [this, source] {
            // Picking the source already in use emits nothing. The comparison is made at click
            // time, against the state the panel holds then.
            if (source != panel_->state().source)
                emit sourceChosen(source);
        });
        sourceActions_.emplace_back(source, a);
    }
    menu_->addSeparator();
    connect(menu_->addAction(Icons::get(QStringLiteral("waveform")),
                             KestrelRoom::tr("View Live Session")),
            &QAction::triggered, this, &TrayIcon::viewLiveSessionRequested);
    connect(menu_->addAction(Icons::get(QStringLiteral("gearshape")), KestrelRoom::tr("Settings…")),
            &QAction::triggered, this, &TrayIcon::settingsRequested);
    connect(
        menu_->addAction(Icons::get(QStringLiteral("power")), KestrelRoom::tr("Quit Kestrel Room")),
        &QAction::triggered, this, &TrayIcon::quitRequested);
}

void TrayIcon::syncMenu() {
    const auto& state = panel_->state();
    QString status = state.status.description;
    // The word is added only when it says more than the description: equal texts give one,
    // different ones give "description — word". A word that equals the description does not fall
    // through to the elapsed time, which needs the word to be absent.
    if (state.status.word && *state.status.word != status)
        status += QStringLiteral(" — ") + *state.status.word;
    else if (!state.status.word && state.status.showsElapsed)
        status += QStringLiteral(" — ") + state.elapsedText;
    // Qt's setters leave an equal value alone and tell the menu nothing.
    status_->setText(status);
    syncRow(state.row);
    if (state.lastError)
        error_->setText(*state.lastError);
    error_->setVisible(state.lastError.has_value());
    sources_->setEnabled(state.sourceEnabled);
    for (const auto& [source, a] : sourceActions_)
        a->setChecked(source == state.source);
}

void TrayIcon::syncRow(const std::vector<CaptureButtonSpec>& row) {
    if (row == row_)
        return;
    // Shrinking from the back keeps each remaining action at the index its click handler captured.
    while (rowActions_.size() > row.size()) {
        delete rowActions_.back();
        rowActions_.pop_back();
    }
    while (rowActions_.size() < row.size()) {
        auto* a = new QAction(menu_.get());
        menu_->insertAction(error_, a);
        const size_t index = rowActions_.size();
        // The handler keeps a position, not an action, because a later row may put another button
        // there. The lookup in row_ at click time finds whatever the item shows now.
        connect(a, &QAction::triggered, this, [this, index] {
            if (index < row_.size())
                emit actionRequested(row_[index].action);
        });
        rowActions_.push_back(a);
    }
    for (size_t i = 0; i < row.size(); ++i) {
        const CaptureButtonSpec& button = row[i];
        QAction* a = rowActions_[i];
        // Compares with the row shown before, so icons are redrawn only where symbol or tint
        // changed. Going from one button to two, the second has i = 1 and row_.size() = 1, so its
        // new action gets an icon.
        const bool drawnAlike =
            i < row_.size() && row_[i].symbol == button.symbol && row_[i].tint == button.tint;
        if (!drawnAlike)
            a->setIcon(Icons::get(button.symbol, LiveCaptureControls::color(button.tint)));
        a->setText(message(button.titleKey));
        a->setEnabled(!button.inert && button.action != CaptureAction::none);
    }
    // Stored last, because the loop above still needs the old row.
    row_ = row;
}

void TrayIcon::openPanel() {
    panel_->adjustSize();
    if (tray_) {
        const QRect icon = tray_->geometry();
        QPoint anchor =
            icon.isValid() ? QPoint(icon.center().x(), icon.bottom() + 1) : QCursor::pos();
        // Centres the panel under the anchor: with the icon's centre at x = 1010 and a width of
        // 230, the left edge is 1010 - 115 = 895.
        QRect r(QPoint(anchor.x() - panel_->width() / 2, anchor.y()), panel_->size());
        if (QScreen* screen = QGuiApplication::screenAt(anchor)) {
            const QRect avail = screen->availableGeometry();
            // A tray at the bottom: open above the icon.
            if (r.bottom() > avail.bottom())
                r.moveBottom((icon.isValid() ? icon.top() : anchor.y()) - 1);
            // Keeps the panel on the screen sideways. On one spanning 0 to 1919, a left edge of
            // 1785 is pulled back to 1919 - 230 = 1689. The clamp needs a screen area wider than
            // the panel.
            r.moveLeft(std::clamp(r.left(), avail.left(), avail.right() - r.width()));
            r.moveTop(std::max(r.top(), avail.top()));
        }
        panel_->move(r.topLeft());
    }
    panel_->show();
    // show() alone leaves an already visible window where it is in the stack, so it is also raised
    // and given the focus.
    panel_->raise();
    panel_->activateWindow();
}

} // namespace kr::ui
