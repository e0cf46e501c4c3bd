#pragma once

#include "KRDocuments/ExportInteraction.h"

class QWidget;

namespace kr::ui {

// The desktop's answers to what an export asks: a modal save dialog and a
// message box over a window.
class ExportDialogs {
public:
    ExportDialogs() = delete;

    // The dialogs over `parent` (while it lives). The save dialog opens in the
    // folder of the last export of this run, or the home folder.
    static ExportInteraction over(QWidget* parent);
};

} // namespace kr::ui
