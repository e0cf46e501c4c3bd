#pragma once

#include <QGroupBox>

class QLabel;
class QProgressBar;
class QPushButton;

namespace kr::ui {

class UpdateViewModel;

// The "Updates" section of the About page: the running version, the status
// line of the last check, and the controls to check or to download.
class UpdatesSection : public QGroupBox {
    Q_OBJECT
public:
    explicit UpdatesSection(UpdateViewModel* model, QWidget* parent = nullptr);

    QLabel* versionLabel() const { return version_; }
    QLabel* messageLabel() const { return message_; }
    QPushButton* checkButton() const { return check_; }
    QPushButton* archiveButton() const { return archive_; }
    QPushButton* downloadButton() const { return download_; }
    QProgressBar* spinner() const { return spinner_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void refresh();

    UpdateViewModel* model_;
    QLabel* version_;
    QLabel* message_;
    QPushButton* check_;
    QPushButton* archive_;
    QPushButton* download_;
    QProgressBar* spinner_;
    QLabel* note_;
};

} // namespace kr::ui
