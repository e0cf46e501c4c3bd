#pragma once

#include <QColor>
#include <QPalette>
#include <QString>
#include <QWidget>
#include <functional>

namespace kr::ui {

// A short word in an outlined capsule: the spoken-language tag and the
// provenance badge. The text is in the caption font at medium weight, 7 points
// in from the sides and 2 from the top and bottom; the outline is one pixel
// wide, drawn inside the capsule in the ink colour at the border's opacity.
// The ink is taken from the palette the label is drawn under, so it follows
// light and dark appearances.
class CapsuleLabel : public QWidget {
    Q_OBJECT

public:
    using Ink = std::function<QColor(const QPalette&)>;

    explicit CapsuleLabel(QWidget* parent = nullptr);

    const QString& text() const { return text_; }
    void setText(const QString& text);
    void setInk(Ink ink, qreal borderOpacity);
    QColor ink() const;
    qreal borderOpacity() const { return borderOpacity_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    static QFont captionFont(const QFont& base);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QString text_;
    Ink ink_;
    qreal borderOpacity_ = 0.5;
};

} // namespace kr::ui
