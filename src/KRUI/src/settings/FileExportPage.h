#pragma once

#include <QWidget>

class QCheckBox;
class QComboBox;

namespace kr::ui {

class ExportSettings;
class Footnote;

// The File Export page: the closing AI notice of exported files and the body
// size of exported PDFs, bound to the export preferences.
class FileExportPage : public QWidget {
    Q_OBJECT

public:
    explicit FileExportPage(ExportSettings* settings, QWidget* parent = nullptr);

    QCheckBox* noticeToggle() const { return notice_; }
    QComboBox* bodySizePicker() const { return bodySize_; }
    Footnote* footer() const { return footer_; }

private:
    void follow();

    ExportSettings* settings_;
    QCheckBox* notice_;
    QComboBox* bodySize_;
    Footnote* footer_;
};

} // namespace kr::ui
