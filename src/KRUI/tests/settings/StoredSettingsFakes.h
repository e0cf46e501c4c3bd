#pragma once

// A stand-in for the export preferences: it keeps its values in a
// user-defaults database under the owner's keys, writes a key on every
// assignment and notifies only on a change, as the owner does.

#include "KRCore/UserDefaults.h"
#include "settings/ExportSettingsSource.h"

#include <memory>

namespace kr::test {

class StoredExportSettings : public kr::ui::ExportSettingsSource {
public:
    explicit StoredExportSettings(std::shared_ptr<UserDefaults> defaults)
        : defaults_(std::move(defaults)) {}

    bool includesDisclaimer() const override { return disclaimer_; }
    void setIncludesDisclaimer(bool value) override {
        defaults_->set(QStringLiteral("export.includesDisclaimer"), value);
        if (value != disclaimer_) {
            disclaimer_ = value;
            emit includesDisclaimerChanged();
        }
    }
    double pdfBodySize() const override { return size_; }
    void setPdfBodySize(double points) override {
        defaults_->set(QStringLiteral("export.pdfBodySize"), points);
        if (points != size_) {
            size_ = points;
            emit pdfBodySizeChanged();
        }
    }

private:
    std::shared_ptr<UserDefaults> defaults_;
    bool disclaimer_ = true;
    double size_ = 13;
};

} // namespace kr::test
