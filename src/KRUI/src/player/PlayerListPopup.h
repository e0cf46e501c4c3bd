#pragma once

#include <QFrame>
#include <QList>
#include <QPointer>
#include <QString>

class QVBoxLayout;

namespace kr::ui {

class ListButtonView;

// The small list a player control opens above itself: one row per choice,
// a check mark on the current one. Choosing a row reports it and closes the
// list; a click anywhere else closes it too.
class PlayerListPopup final : public QFrame {
    Q_OBJECT

public:
    struct Row {
        QString text;
        bool checked = false;
        friend bool operator==(const Row&, const Row&) = default;
    };

    static constexpr int verticalPadding = 8;
    static constexpr int rowHeight = 32;
    static constexpr int rowPadding = 17;
    static constexpr int checkSpacing = 24;
    static constexpr int gap = 4;

    // minimumWidth: the list is at least this wide (the speed list is 140 pt
    // wide), wider when a row needs it.
    PlayerListPopup(ListButtonView* owner, int minimumWidth);

    void setRows(const QList<Row>& rows);
    QList<Row> rows() const { return rows_; }
    // The row buttons, in order (tests and assistive technologies).
    QList<QWidget*> rowWidgets() const;

    // Shows the list centred above its button (below it when there is no room
    // above on the screen).
    void popUp();

signals:
    void chosen(int row);
    void shown();
    void closed();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void fitWidth();

    QPointer<ListButtonView> owner_;
    int minimumWidth_;
    QList<Row> rows_;
    QVBoxLayout* layout_ = nullptr;
};

} // namespace kr::ui
