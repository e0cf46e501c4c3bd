#pragma once

#include <QAbstractButton>
#include <QColor>
#include <optional>

namespace kr::ui {

// A large capsule button of the capture controls: a symbol and a short title
// in white on a capsule filled with the button's colour, which says what it
// does (green to start or resume, yellow to pause, red to stop, ...). The
// whole capsule takes clicks. An inert button is shown at 70% and does not
// respond; fill-width buttons share the row they sit in.
class CaptureButton final : public QAbstractButton {
    Q_OBJECT

public:
    // Padding around the label: above and below, and on each side.
    static constexpr int kVerticalPadding = 6;
    static constexpr int kHorizontalPadding = 14;
    static constexpr qreal kInertOpacity = 0.7;

    explicit CaptureButton(QWidget* parent = nullptr);
    // The title is shown as given (already localized by the caller).
    CaptureButton(const QString& title, const QString& systemImage, const QColor& tint,
                  bool fillWidth = false, bool isInert = false, QWidget* parent = nullptr);

    QString title() const { return text(); }
    void setTitle(const QString& title);
    QString systemImage() const { return systemImage_; }
    void setSystemImage(const QString& name);
    QColor tint() const { return tint_; }
    void setTint(const QColor& tint);
    bool fillWidth() const { return fillWidth_; }
    void setFillWidth(bool fill);
    bool isInert() const { return !isEnabled(); }
    void setInert(bool inert);

    // The container's fixed capsule height; none leaves it to the label.
    std::optional<int> capsuleHeight() const { return capsuleHeight_; }
    void setCapsuleHeight(std::optional<int> height);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
    void changeEvent(QEvent* event) override;

private:
    QFont labelFont() const;
    QSize labelSize() const;
    int iconExtent() const;
    QRectF capsuleRect() const;
    void relayout();

    QString systemImage_;
    QColor tint_;
    bool fillWidth_ = false;
    std::optional<int> capsuleHeight_;
};

} // namespace kr::ui
