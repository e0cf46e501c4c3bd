/*
 * Draws the current rate as text and opens a new PlayerListPopup with the speed choices. A chosen
 * row leaves as rateChosen() and does not touch rate_, so the text changes only through setRate().
 * list_ marks the time from showList() to closed() and keeps a second list from opening.
 */
#include "player/SpeedButton.h"

#include "KRCore/Messages.h"
#include "player/PlaybackSpeed.h"
#include "player/PlayerListPopup.h"

#include <QPainter>

namespace kr::ui {

namespace {
QFont speedFont(QFont f) {
    f.setPixelSize(14);
    f.setWeight(QFont::DemiBold);
    return f;
}
} // namespace

SpeedButton::SpeedButton(std::shared_ptr<PlayerTimers> timers, QWidget* parent)
    : ListButtonView(std::move(timers), parent) {
    setFont(speedFont(font()));
    setToolTip(KestrelRoom::tr("Playback speed"));
    setAccessibleName(KestrelRoom::tr("Playback speed"));
}

void SpeedButton::setRate(double rate) {
    if (rate == rate_)
        return;
    rate_ = rate;
    // The text's width changes with the rate, as from "1×" to "1.25×".
    updateGeometry();
    update();
}

QString SpeedButton::text() const {
    return PlaybackSpeed::text(rate_);
}

QSize SpeedButton::sizeHint() const {
    const int text = fontMetrics().horizontalAdvance(this->text());
    return {std::max(discDiameter, text + 8), discDiameter};
}

void SpeedButton::showList() {
    if (list_)
        return; // already showing
    auto* list = new PlayerListPopup(this, listWidth);
    QList<PlayerListPopup::Row> rows;
    // The choices are exact in binary, so == is enough; a rate such as 1.1 checks no row.
    for (double choice : PlaybackSpeed::choices)
        rows.append({PlaybackSpeed::text(choice), choice == rate_});
    list->setRows(rows);
    connect(list, &PlayerListPopup::chosen, this,
            [this](int row) { emit rateChosen(PlaybackSpeed::choices[size_t(row)]); });
    connect(list, &PlayerListPopup::shown, this, &SpeedButton::listWillShow);
    connect(list, &PlayerListPopup::closed, this, [this] {
        // Cleared by hand: the list is deleted later than closed(), and until then the pointer
        // would make showList() return early.
        list_ = nullptr;
        listDidClose();
    });
    list_ = list;
    list->popUp();
}

void SpeedButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintDisc(p);
    p.setPen(glyphInk());
    p.drawText(rect(), Qt::AlignCenter, text());
}

} // namespace kr::ui
