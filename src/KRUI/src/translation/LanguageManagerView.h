#pragma once

#include "translation/LanguageManagerModel.h"

#include <QDialog>
#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;

namespace kr::ui {

class LanguagePicker;

// The "Translation Languages" sheet: pick a source and a target language, see
// whether this computer translates the pair, and ask the desktop's software
// installer to add the pair's package. Each time it is shown it starts from
// the system's language and the default target, and it forgets what it showed
// when it closes; it stores nothing.
class LanguageManagerView : public QDialog {
    Q_OBJECT

public:
    LanguageManagerView(
        LanguageManagerModel::AvailabilityQuery availability,
        std::shared_ptr<PackageInstaller> installer,
        LanguageManagerModel::PackageLookup packages = LanguageManagerModel::apertiumPackage,
        QWidget* parent = nullptr);

    LanguageManagerModel& model() const { return *model_; }
    LanguagePicker* sourcePicker() const { return source_; }
    LanguagePicker* targetPicker() const { return target_; }
    QPushButton* downloadButton() const { return download_; }
    QProgressBar* busyIndicator() const { return busy_; }
    QLabel* noteLabel() const { return note_; }
    QPushButton* doneButton() const { return done_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refresh();
    void restyle();

    LanguageManagerModel* model_;
    QLabel* title_;
    QLabel* callout_;
    QWidget* grid_;
    LanguagePicker* source_;
    LanguagePicker* target_;
    QProgressBar* busy_;
    QPushButton* download_;
    QLabel* note_;
    QPushButton* done_;
};

} // namespace kr::ui
