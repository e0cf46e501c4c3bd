/*
 * Builds the two callbacks an export uses to ask for a file and to report a problem. Both block in
 * exec() until the user answers. They share a guarded pointer to the window, so they may outlive
 * it, and their dialogs then open without a parent.
 */
#include "export/ExportDialogs.h"

#include "KRCore/Messages.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>

namespace kr::ui {

namespace {

// Lives as long as the process and is shared by all windows; empty until a file has been chosen.
QString& lastFolder() {
    static QString folder;
    return folder;
}

} // namespace

ExportInteraction ExportDialogs::over(QWidget* parent) {
    QPointer<QWidget> owner(parent);
    ExportInteraction interaction;
    interaction.chooseFile =
        [owner](const ExportInteraction::SaveRequest& request) -> std::optional<QString> {
        QFileDialog dialog(owner, KestrelRoom::tr("Export"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setMimeTypeFilters({request.mimeType});
        dialog.setDefaultSuffix(TranscriptExport::fileExtension(request.format));
        dialog.setDirectory(lastFolder().isEmpty() ? QDir::homePath() : lastFolder());
        dialog.selectFile(request.proposedName);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        const QString path = dialog.selectedFiles().constFirst();
        if (path.isEmpty())
            return std::nullopt;
        // Reached only with a chosen path, so a cancelled dialog keeps the earlier folder.
        lastFolder() = QFileInfo(path).absolutePath();
        return path;
    };
    interaction.showAlert = [owner](const ExportAlert& alert) {
        QMessageBox box(owner);
        box.setIcon(QMessageBox::Warning);
        box.setText(alert.messageText);
        box.setInformativeText(alert.informativeText);
        box.setStandardButtons(QMessageBox::Ok);
        box.exec();
    };
    return interaction;
}

} // namespace kr::ui
