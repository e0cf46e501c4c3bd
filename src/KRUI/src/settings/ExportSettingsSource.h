#pragma once

#include <QObject>

namespace kr::ui {

// What the settings pane reads and edits of the export preferences: the closing
// notice and the PDF body size. The owner stores each value when it is
// assigned and notifies only on a change.
class ExportSettingsSource : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    virtual bool includesDisclaimer() const = 0;
    virtual void setIncludesDisclaimer(bool value) = 0;
    virtual double pdfBodySize() const = 0;
    virtual void setPdfBodySize(double points) = 0;

signals:
    void includesDisclaimerChanged();
    void pdfBodySizeChanged();
};

} // namespace kr::ui
