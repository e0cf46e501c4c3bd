/*
 * Fills a popup list with the output routes, passes the chosen row back to them, and paints the
 * glyph. Each opening builds a new popup, and the ids_ list ties its rows to route ids. The
 * popup's shown and closed signals drive both the device watch in the routes and the open state in
 * the base class.
 */
#include "player/OutputButton.h"

#include "KRCore/Messages.h"
#include "kit/Icons.h"
#include "kit/PlayerInk.h"
#include "player/OutputRoutes.h"
#include "player/PlayerListPopup.h"

#include <QPainter>

namespace kr::ui {

OutputButton::OutputButton(OutputRoutes* routes, std::shared_ptr<PlayerTimers> timers,
                           QWidget* parent)
    : ListButtonView(std::move(timers), parent), routes_(routes) {
    setToolTip(KestrelRoom::tr("Choose where the recording plays"));
    setAccessibleName(KestrelRoom::tr("Output"));
    // The glyph takes the accent colour while its list is open.
    connect(this, &ListButtonView::listOpenChanged, this, qOverload<>(&QWidget::update));
}

void OutputButton::showList() {
    if (list_ || !routes_)
        return; // already showing, or nothing to list
    auto* list = new PlayerListPopup(this, listWidth);
    // Must be set before fillList(), which returns early without a list.
    list_ = list;
    fillList();
    // While it shows, the list follows the devices as they come and go.
    connect(routes_, &OutputRoutes::routesChanged, list, [this] { fillList(); });
    // The list is the context object of this connection and the one above, so both end when it is
    // destroyed.
    connect(routes_, &OutputRoutes::chosenChanged, list, [this] { fillList(); });
    connect(list, &PlayerListPopup::chosen, this, [this](int row) {
        // The range check covers a row that no longer exists after the rows were refilled with
        // fewer devices.
        if (routes_ && row >= 0 && row < ids_.size())
            routes_->choose(ids_[row]);
    });
    connect(list, &PlayerListPopup::shown, this, [this] {
        if (routes_)
            routes_->setListShown(true);
        listWillShow();
    });
    connect(list, &PlayerListPopup::closed, this, [this] {
        // Cleared first, so that a later showList() builds a new popup.
        list_ = nullptr;
        if (routes_)
            routes_->setListShown(false);
        listDidClose();
    });
    // Comes after the connections, so a shown signal sent during this call is not missed.
    list->popUp();
}

void OutputButton::fillList() {
    if (!list_ || !routes_)
        return;
    QList<PlayerListPopup::Row> rows;
    // Rebuilt in step with the rows: with two devices it holds three ids, the empty one for the
    // default at row 0, and row 2 picks the second device.
    ids_.clear();
    for (const OutputRoutes::Route& route : routes_->routes()) {
        rows.append({route.name, routes_->isChosen(route)});
        ids_.append(route.id);
    }
    list_->setRows(rows);
}

void OutputButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Without a recording the whole control shows at 40%.
    if (!isEnabled())
        p.setOpacity(0.4);
    paintDisc(p);
    // Uses the undimmed ink rather than glyphInk(), since the painter's opacity already dims a
    // disabled control.
    const QColor ink = isListOpen() ? palette().color(QPalette::Highlight)
                                    : PlayerInk::of(palette()).color(PlayerInk::kGlyphStrength);
    const QPixmap glyph =
        Icons::pixmap(symbol, QSize(glyphSide, glyphSide), ink, Icons::pixelRatio(p));
    // Centres the glyph: in a 40 px button, (40 - 24) / 2 leaves 8 px on each side.
    p.drawPixmap((width() - glyphSide) / 2, (height() - glyphSide) / 2, glyph);
}

} // namespace kr::ui
