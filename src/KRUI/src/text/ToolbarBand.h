#pragma once

class QWidget;

namespace kr::ui {

// The band behind the toolbar of the main window's detail column. Desktop
// toolbars here draw their own background, so the band adds nothing: the
// content is returned as it is, untouched and unresized.
class ToolbarBand {
public:
    ToolbarBand() = delete;
    static QWidget* apply(QWidget* content) { return content; }
};

} // namespace kr::ui
