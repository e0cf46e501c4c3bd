/*
 * Sets up a dialog that opens one existing file and hands back the choice as an optional path.
 */
#include "window/ImportFileDialog.h"

namespace kr::ui {

ImportFileDialog::ImportFileDialog(const AudioImport::PickerRequest& request, QWidget* parent)
    : QFileDialog(parent, request.message) {
    setFileMode(QFileDialog::ExistingFile);
    setAcceptMode(QFileDialog::AcceptOpen);
    setLabelText(QFileDialog::Accept, request.confirmLabel);
    setNameFilter(request.nameFilter);
}

// Tests the result first, because selectedFiles() can name a highlighted file even after a cancel.
std::optional<QString> ImportFileDialog::chosenFile() const {
    if (result() != QDialog::Accepted || selectedFiles().isEmpty())
        return std::nullopt;
    return selectedFiles().constFirst();
}

} // namespace kr::ui
