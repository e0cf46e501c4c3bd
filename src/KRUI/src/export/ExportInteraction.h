#pragma once

#include "export/ExportError.h"
#include "export/TranscriptExport.h"

#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace kr::ui {

// What an export asks of the user: where to save, and what went wrong. The
// application uses the desktop's dialogs; tests answer for the user.
struct ExportInteraction {
    struct SaveRequest {
        QString proposedName; // with its extension
        TranscriptExport::Format format;
        QString mimeType; // the one type the dialog offers
    };
    // The chosen path; nothing when the user cancels.
    using ChooseFile = std::function<std::optional<QString>(const SaveRequest&)>;
    using ShowAlert = std::function<void(const ExportAlert&)>;

    ChooseFile chooseFile;
    ShowAlert showAlert;

    // A modal save dialog and message box over `parent` (while it lives). The
    // dialog opens in the folder of the last export, or the home folder.
    static ExportInteraction dialogs(QWidget* parent);
};

} // namespace kr::ui
