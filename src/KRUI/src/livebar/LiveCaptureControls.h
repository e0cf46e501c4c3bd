#pragma once

#include "livebar/CaptureRowRule.h"

#include <QList>
#include <QWidget>
#include <vector>

class QHBoxLayout;

namespace kr::ui {

class CaptureButton;

// The one or two large capture buttons: shows the row the capture-row rule
// chose and says which action a click asks for. The host performs it. The
// toolbar's row is 206 × 30 with 8 between the buttons; the tray panel's row
// spans its panel and leaves the height to the buttons.
class LiveCaptureControls final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kToolbarWidth = 206;
    static constexpr int kToolbarHeight = 30;
    static constexpr int kSpacing = 8;

    explicit LiveCaptureControls(CaptureRowVariant variant = CaptureRowVariant::toolbar,
                                 QWidget* parent = nullptr);

    // Shows the buttons of a row; a row equal to the shown one changes nothing
    // (the buttons keep their focus and hover).
    void setRow(const std::vector<CaptureButtonSpec>& row);
    const std::vector<CaptureButtonSpec>& row() const { return row_; }
    QList<CaptureButton*> buttons() const { return buttons_; }
    CaptureRowVariant variant() const { return variant_; }

    static QColor color(CaptureTint tint);

signals:
    // A button that is not inert was clicked.
    void actionRequested(CaptureAction action);

protected:
    void changeEvent(QEvent* event) override;

private:
    void retitle();

    CaptureRowVariant variant_;
    QHBoxLayout* layout_ = nullptr;
    std::vector<CaptureButtonSpec> row_;
    QList<CaptureButton*> buttons_;
};

} // namespace kr::ui
