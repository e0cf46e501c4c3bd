#pragma once

#include <QToolBar>

class QToolButton;

namespace kr::ui {

class LiveCaptureControls;
class LiveSourcePicker;
class LiveStatusPill;

// The live page's toolbar: the capture controls in the centre and, at the
// trailing end, the status pill, the import button and the source picker. It
// only shows; the window's capture binding fills it from the models and
// performs what it asks for.
class LiveToolbar final : public QToolBar {
    Q_OBJECT
public:
    explicit LiveToolbar(QWidget* parent = nullptr);

    LiveCaptureControls* controls() const { return controls_; }
    LiveStatusPill* pill() const { return pill_; }
    QToolButton* importButton() const { return import_; }
    LiveSourcePicker* sourcePicker() const { return picker_; }

signals:
    void importRequested();

protected:
    void changeEvent(QEvent* event) override;

private:
    void retitle();

    LiveCaptureControls* controls_ = nullptr;
    LiveStatusPill* pill_ = nullptr;
    QToolButton* import_ = nullptr;
    LiveSourcePicker* picker_ = nullptr;
};

} // namespace kr::ui
