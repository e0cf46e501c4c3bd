#include "KRDocuments/ExportSettings.h"

#include "KRCore/Settings.h"
#include "KRCore/UserDefaults.h"

#include <algorithm>
#include <cmath>

namespace kr {

ExportSettings::ExportSettings(std::shared_ptr<UserDefaults> defaults, QObject* parent)
    : QObject(parent), defaults_(std::move(defaults)) {
    // Only a stored Boolean counts; anything else keeps the default, and a
    // replaced value is not written back.
    if (const auto stored = defaults_->object(settings::exportIncludesDisclaimer.key());
        stored && stored->is_boolean())
        includesDisclaimer_ = stored->get<bool>();
    if (const auto stored = defaults_->object(settings::exportPdfBodySize.key());
        stored && stored->is_number()) {
        const double size = stored->get<double>();
        if (std::find(bodySizes.begin(), bodySizes.end(), size) != bodySizes.end())
            pdfBodySize_ = size;
    }
}

void ExportSettings::setIncludesDisclaimer(bool value) {
    const bool changed = value != includesDisclaimer_;
    includesDisclaimer_ = value;
    settings::exportIncludesDisclaimer.store(*defaults_, value);
    if (changed)
        emit includesDisclaimerChanged();
}

void ExportSettings::setPdfBodySize(double value) {
    // NaN never equals itself; assigning NaN over NaN is no change either.
    const bool same = value == pdfBodySize_ || (std::isnan(value) && std::isnan(pdfBodySize_));
    pdfBodySize_ = value;
    // JSON has no NaN or infinity: such a value is stored as null, which the
    // next launch reads as the default.
    settings::exportPdfBodySize.store(*defaults_, value);
    if (!same)
        emit pdfBodySizeChanged();
}

double ExportSettings::usableBodySize(double size) {
    if (!std::isfinite(size))
        return defaultBodySize;
    double best = bodySizes.front();
    for (double offered : bodySizes)
        if (std::abs(offered - size) < std::abs(best - size))
            best = offered;
    return best;
}

} // namespace kr
