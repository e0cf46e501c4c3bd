#pragma once

#include "shell/PermissionItem.h"

#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;

namespace kr::ui {

// One permission with its state: a green check mark when granted, else an
// orange mark and a "Grant Access" button at the trailing edge; the name, and
// under it the reason, wrapping onto as many lines as it needs.
class PermissionRow : public QWidget {
    Q_OBJECT

public:
    static constexpr int kSpacing = 10;
    static constexpr int kSymbolSize = 16;

    PermissionRow(PermissionItem item, std::function<void(const PermissionItem&)> grant,
                  QWidget* parent = nullptr);

    const PermissionItem& item() const { return item_; }
    QLabel* symbolLabel() const { return symbol_; }
    QLabel* nameLabel() const { return name_; }
    QLabel* rationaleLabel() const { return rationale_; }
    QPushButton* grantButton() const { return grantButton_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void drawSymbol();

    PermissionItem item_;
    QLabel* symbol_;
    QLabel* name_;
    QLabel* rationale_;
    QPushButton* grantButton_;
};

} // namespace kr::ui
