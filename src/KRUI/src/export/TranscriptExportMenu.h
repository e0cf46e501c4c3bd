#pragma once

#include "KRDocuments/ExportInteraction.h"
#include "export/ExportMenuModel.h"

#include <QToolButton>

class QAction;
class QMenu;

namespace kr {
class ExportSettings;
struct Session;
} // namespace kr

namespace kr::ui {

// The "Export" tool button with its menu: the toggles of what goes into the
// document, one item per format and "Copy Text", which puts the plain text on
// the clipboard. The library's session detail only places it and hands it the
// selected session; saving asks through the desktop's dialogs over the
// button's window unless another interaction is set.
class TranscriptExportMenu : public QToolButton {
    Q_OBJECT

public:
    explicit TranscriptExportMenu(ExportSettings* settings, QWidget* parent = nullptr);

    void setSession(const Session& session);
    void setDocument(TranscriptExport::Document document, bool canExportTranslation);
    void setInteraction(ExportInteraction interaction);

    ExportMenuModel& model() { return model_; }
    // The menu as it will open (rebuilt from the model each time it opens).
    QMenu* exportMenu() const { return menu_; }
    void rebuildMenu();

private:
    void apply();
    ExportInteraction interaction();

    ExportMenuModel model_;
    QMenu* menu_;
    std::optional<ExportInteraction> interaction_;
};

} // namespace kr::ui
