#pragma once

#include "player/ListButtonView.h"
#include "player/OutputRoutes.h"
#include "player/PlayerListPopup.h"

#include <QPointer>

namespace kr::ui {

// Where the recording plays: the output glyph over a press disc, opening the
// output list above itself ("System default" and every output device, the
// current one checked). Without a loaded recording it is disabled and shown
// at 40%.
class OutputButton final : public ListButtonView {
    Q_OBJECT

public:
    static constexpr int glyphSide = 24;
    static constexpr int listWidth = 140;
    static inline const QString symbol = QStringLiteral("speaker.wave.2");

    explicit OutputButton(OutputRoutes* routes,
                          std::shared_ptr<PlayerTimers> timers = PlayerTimers::system(),
                          QWidget* parent = nullptr);

    OutputRoutes* routes() const { return routes_; }
    // The open output list, if any.
    PlayerListPopup* list() const { return list_; }

protected:
    void showList() override;
    void paintEvent(QPaintEvent* event) override;

private:
    void fillList();

    QPointer<OutputRoutes> routes_;
    QList<QByteArray> ids_; // the route of each row of the open list
    QPointer<PlayerListPopup> list_;
};

} // namespace kr::ui
