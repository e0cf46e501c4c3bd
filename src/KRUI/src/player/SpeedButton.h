#pragma once

#include "player/ListButtonView.h"
#include "player/PlayerListPopup.h"

#include <QPointer>

namespace kr::ui {

// The player's speed: its text ("1.25×") over a press disc, opening the
// speed list above itself. It shows the rate it is given and reports the
// choice; the player keeps the setting. Disabled, it takes no clicks and its
// text dims to 40%.
class SpeedButton final : public ListButtonView {
    Q_OBJECT

public:
    static constexpr int listWidth = 140;

    explicit SpeedButton(std::shared_ptr<PlayerTimers> timers = PlayerTimers::system(),
                         QWidget* parent = nullptr);

    void setRate(double rate);
    double rate() const { return rate_; }
    QString text() const;
    // The open speed list, if any.
    PlayerListPopup* list() const { return list_; }

    QString accessibleValue() const override { return text(); }
    bool isPicker() const override { return true; }
    QSize sizeHint() const override;

signals:
    void rateChosen(double rate);

protected:
    void showList() override;
    void paintEvent(QPaintEvent* event) override;

private:
    double rate_ = 1.0;
    QPointer<PlayerListPopup> list_;
};

} // namespace kr::ui
