#pragma once

#include "KRTranslation/TranslationModel.h"
#include "translation/RefineControls.h"

#include <QWidget>
#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace kr::ui {

// A translated pane's refine control: "Refine" while a refine may start,
// "Stop" with the progress while one runs, and nothing otherwise (hidden, not
// disabled). The progress is a bar and a whole percent once the number of parts
// is known, else an indeterminate bar and "Refining…".
class RefineControlView : public QWidget {
    Q_OBJECT

public:
    explicit RefineControlView(QWidget* parent = nullptr);

    void present(const std::optional<RefineControls>& controls,
                 const std::optional<translation::TranslationModel::RefineProgress>& progress);

    QPushButton* refineButton() const { return refine_; }
    QPushButton* stopButton() const { return stop_; }
    QProgressBar* busyBar() const { return busy_; }
    QLabel* busyCaption() const { return busyCaption_; }
    QProgressBar* progressBar() const { return bar_; }
    QLabel* percentLabel() const { return percent_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void restyle();

    QPushButton* refine_;
    QPushButton* stop_;
    QProgressBar* busy_;
    QLabel* busyCaption_;
    QProgressBar* bar_;
    QLabel* percent_;
    std::optional<RefineControls> controls_;
};

} // namespace kr::ui
