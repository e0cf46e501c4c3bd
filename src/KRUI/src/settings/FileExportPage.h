#pragma once

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;

namespace kr {
class ExportSettings;
}

namespace kr::ui {

class Footnote;
class SigningKeyStatus;

// The File Export page: the closing AI notice of exported files and the body
// size of exported PDFs, bound to the export preferences, and, with a signing
// key status, one line saying whether exported PDFs carry the signed AI
// statement.
class FileExportPage : public QWidget {
    Q_OBJECT

public:
    explicit FileExportPage(ExportSettings* settings, SigningKeyStatus* signing = nullptr,
                            QWidget* parent = nullptr);

    QCheckBox* noticeToggle() const { return notice_; }
    QComboBox* bodySizePicker() const { return bodySize_; }
    Footnote* footer() const { return footer_; }
    // Null without a signing key status.
    QLabel* signingLine() const { return signingLine_; }

private:
    void follow();

    ExportSettings* settings_;
    QCheckBox* notice_;
    QComboBox* bodySize_;
    Footnote* footer_;
    QLabel* signingLine_ = nullptr;
};

} // namespace kr::ui
