#pragma once

#include <QWidget>
#include <memory>
#include <optional>

namespace kr {
class UserDefaults;
}

namespace kr::ui {

class SectionSplitHandle;

// The transcript above, the briefing below and a draggable handle between
// them. The share of the room the top view gets belongs to the host: the split
// reads it at every layout and writes it (shareWritten) only at the end of a
// drag, on a double-click (back to 0.6) and on an accessibility adjustment, so
// a stored value is written once per gesture.
class SectionSplit : public QWidget {
    Q_OBJECT

public:
    SectionSplit(QWidget* top, QWidget* bottom, QWidget* parent = nullptr);

    // The host's share; laid out held to 0…1 and within the height limits,
    // kept as it is.
    double share() const { return share_; }
    void setShare(double share);
    // The share that follows the pointer during a drag.
    std::optional<double> dragging() const { return dragging_; }

    double room() const;
    // The top view's height as laid out now.
    double topHeight() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    QWidget* top() const { return top_; }
    QWidget* bottom() const { return bottom_; }
    SectionSplitHandle* handle() const { return handle_; }

signals:
    void shareWritten(double share);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class SectionSplitHandle;
    void dragTo(double translation);
    void endDrag();
    void write(double share);
    void relayout();

    QWidget* top_;
    QWidget* bottom_;
    SectionSplitHandle* handle_;
    double share_;
    std::optional<double> dragging_;
    std::optional<double> dragStart_;
};

} // namespace kr::ui
