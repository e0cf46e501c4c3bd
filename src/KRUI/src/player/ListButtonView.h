#pragma once

#include "player/PlayerTimers.h"

#include <QWidget>
#include <memory>

namespace kr::ui {

class PressDisc;

// A round player control that opens a list (the speed list, the output list)
// with a press-and-release feel: the press disc lights on mouse-down, follows
// the pointer while dragging, and after a click stays lit until 0.1 s after the
// list has appeared (1 s when no list appears). A press that begins while the
// list is open only lets the list close; it never opens it again.
class ListButtonView : public QWidget {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds releaseWithoutList{1000};
    static constexpr std::chrono::milliseconds releaseAfterShow{100};
    static constexpr int discDiameter = 40;

    explicit ListButtonView(std::shared_ptr<PlayerTimers> timers = PlayerTimers::system(),
                            QWidget* parent = nullptr);
    ~ListButtonView() override;

    bool isPressed() const { return pressed_; }
    bool isListOpen() const { return listOpen_; }
    PressDisc* pressDisc() const { return disc_; }

    // What a click does: light the disc, let it go after 1 s, show the list.
    // Assistive technologies press the button through it too.
    void open();

    // A press on this button is closing its open list. Qt hands such a press
    // to the list, which tells its button and closes, so the press never opens
    // the list again whether or not the platform passes it on.
    void beginClosingPress();

    // What assistive technologies read as the control's value (the speed
    // button's speed); empty for none.
    virtual QString accessibleValue() const { return {}; }
    // Whether assistive technologies see a choice (a picker) or a button.
    virtual bool isPicker() const { return false; }

    QSize sizeHint() const override { return {discDiameter, discDiameter}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    void pressedChanged(bool pressed);
    void listOpenChanged(bool open);

protected:
    // Shows the list; the button's kind says which.
    virtual void showList() {}
    // Its list reports that it shows, or that it closed.
    void listWillShow();
    void listDidClose();
    void letGo(std::chrono::milliseconds after);
    void setPressed(bool pressed);

    // The disc, centred and 40 × 40, in the ink of the current palette.
    void paintDisc(QPainter& painter) const;
    // The ink of the palette at glyph strength, dimmed while disabled.
    QColor glyphInk() const;

    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void syncDisc();
    void endClosingPress();

    std::shared_ptr<PlayerTimers> timers_;
    PressDisc* disc_ = nullptr;
    bool pressed_ = false;
    bool listOpen_ = false;
    bool pressClosedList_ = false;
    bool closingPress_ = false;
    std::unique_ptr<PlayerTimers::Pending> letGo_;
};

} // namespace kr::ui
