#pragma once

#include "KRCore/Settings.h"

#include <QObject>
#include <QString>
#include <array>
#include <memory>

namespace kr {
class UserDefaults;
}

namespace kr {

// The two lasting export preferences: whether exported files end with the AI
// notice, and the body text size of PDF exports. Both are read once, at
// creation; every assignment writes its key at once (also when the value is
// unchanged), and observers hear only real changes. GUI thread only.
class ExportSettings : public QObject {
    Q_OBJECT

public:
    static constexpr std::array<double, 8> bodySizes = {9, 10, 11, 12, 13, 14, 16, 18};
    static constexpr double defaultBodySize = settings::exportPdfBodySize.fallback;

    explicit ExportSettings(std::shared_ptr<UserDefaults> defaults, QObject* parent = nullptr);

    bool includesDisclaimer() const { return includesDisclaimer_; }
    void setIncludesDisclaimer(bool value);

    // Not limited to `bodySizes` here (the settings' picker limits the
    // choice); the PDF export takes `usableBodySize` of it.
    double pdfBodySize() const { return pdfBodySize_; }
    void setPdfBodySize(double value);

    // The offered size nearest to `size` (the smaller one of two as near);
    // the default for a size that is not a finite number.
    static double usableBodySize(double size);

signals:
    void includesDisclaimerChanged();
    void pdfBodySizeChanged();

private:
    std::shared_ptr<UserDefaults> defaults_;
    bool includesDisclaimer_ = settings::exportIncludesDisclaimer.fallback;
    double pdfBodySize_ = defaultBodySize;
};

} // namespace kr
