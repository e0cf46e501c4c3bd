#pragma once

#include "KRDocuments/ExportError.h"
#include "KRDocuments/TranscriptExport.h"

#include <QString>
#include <functional>
#include <optional>

namespace kr {

// What an export asks of the user: where to save, and what went wrong. The
// interface answers with the desktop's dialogs (`ExportDialogs`); tests answer
// for the user.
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
};

} // namespace kr
