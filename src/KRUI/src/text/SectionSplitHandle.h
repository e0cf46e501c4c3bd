#pragma once

#include <QWidget>
#include <optional>

namespace kr::ui {

class SectionSplit;

// The draggable band between the transcript and the briefing: a 16-point band
// with a small capsule that darkens under the pointer. Drags, double-clicks
// and accessibility adjustments go to its split.
class SectionSplitHandle : public QWidget {
    Q_OBJECT

public:
    explicit SectionSplitHandle(SectionSplit* split);

    bool isHovering() const { return hovering_; }
    // What an accessibility increment (+1) or decrement (-1) does.
    void adjust(int direction);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    SectionSplit* split_;
    bool hovering_ = false;
    std::optional<double> pressY_; // global y of the press
};

} // namespace kr::ui
