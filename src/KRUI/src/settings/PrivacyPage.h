#pragma once

#include <QWidget>
#include <vector>

class QGroupBox;
class QLabel;
class QVBoxLayout;

namespace kr::ui {

class Footnote;
class PermissionRow;
class PermissionsViewModel;

// The Privacy page: the statement that nothing leaves the computer, and one row
// per recording permission with its state and a way to grant it. The rows
// follow every change of the permission list.
class PrivacyPage : public QWidget {
    Q_OBJECT

public:
    explicit PrivacyPage(PermissionsViewModel* permissions, QWidget* parent = nullptr);

    QLabel* statementLabel() const { return statement_; }
    QLabel* statementSymbol() const { return symbol_; }
    QGroupBox* permissionsSection() const { return permissionsSection_; }
    const std::vector<PermissionRow*>& rows() const { return rows_; }
    Footnote* settingsProblem() const { return problem_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void rebuildRows();
    void restyle();

    PermissionsViewModel* permissions_;
    QLabel* symbol_;
    QLabel* statement_;
    QGroupBox* permissionsSection_;
    QVBoxLayout* rowsLayout_;
    std::vector<PermissionRow*> rows_;
    Footnote* problem_;
};

} // namespace kr::ui
