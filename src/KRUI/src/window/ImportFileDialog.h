#pragma once

#include "capture/AudioImport.h"

#include <QFileDialog>
#include <optional>

namespace kr::ui {

// The file dialog of "Import…": one existing file, the request's title, filter
// and confirm label ("Transcribe").
class ImportFileDialog : public QFileDialog {
    Q_OBJECT

public:
    explicit ImportFileDialog(const AudioImport::PickerRequest& request, QWidget* parent = nullptr);

    // The file the dialog was accepted with; none after a cancel.
    std::optional<QString> chosenFile() const;
};

} // namespace kr::ui
