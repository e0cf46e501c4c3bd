#include "KRTranslation/TranslationSettings.h"

#include "KRCore/Settings.h"
#include "KRTranslation/TranslationModel.h"

#include <algorithm>
#include <cmath>

namespace kr::translation {

namespace {

double heldInterval(double seconds) {
    return std::clamp(seconds, TranslationSettings::minInterval, TranslationSettings::maxInterval);
}

// A stored language goes to the translation service, so it must name a
// supported language: anything else is mapped onto the list as a code would be.
TranslationLanguage storedLanguage(const std::optional<QString>& stored) {
    if (!stored)
        return TranslationLanguage::automatic();
    const TranslationLanguage exact(*stored);
    return exact.isSupported() ? exact : TranslationLanguage::matching(stored);
}

} // namespace

TranslationSettings::TranslationSettings(std::shared_ptr<UserDefaults> defaults, bool isSupported,
                                         QObject* parent)
    : QObject(parent), defaults_(std::move(defaults)), isSupported_(isSupported) {
    if (!defaults_)
        defaults_ = std::make_shared<UserDefaults>();
    isEnabled_ = settings::translationEnabled.value(*defaults_);
    lastSource_ = storedLanguage(settings::lastSourceLanguage.stored(*defaults_));
    lastTarget_ = storedLanguage(settings::lastTargetLanguage.stored(*defaults_));
    if (lastTarget_.isAuto())
        lastTarget_ = TranslationModel::defaultTarget();
    // A hand-edited or damaged value must not make the live pane re-translate
    // every moment or wait forever: it is held to the range as a write would be.
    const std::optional<double> stored = settings::retranslateInterval.stored(*defaults_);
    retranslateInterval_ =
        stored && std::isfinite(*stored) && *stored > 0 ? heldInterval(*stored) : defaultInterval;
}

void TranslationSettings::setEnabled(bool value) {
    const bool changed = value != isEnabled_;
    isEnabled_ = value;
    settings::translationEnabled.store(*defaults_, value);
    if (changed)
        emit isEnabledChanged(value);
}

void TranslationSettings::setRetranslateInterval(double seconds) {
    if (!std::isfinite(seconds))
        seconds = defaultInterval;
    const double held = heldInterval(seconds);
    const bool changed = held != retranslateInterval_;
    retranslateInterval_ = held;
    settings::retranslateInterval.store(*defaults_, held);
    if (changed)
        emit retranslateIntervalChanged(held);
}

void TranslationSettings::setLastSource(const TranslationLanguage& language) {
    const bool changed = language != lastSource_;
    lastSource_ = language;
    settings::lastSourceLanguage.store(*defaults_, language.identifier());
    if (changed)
        emit lastSourceChanged();
}

void TranslationSettings::setLastTarget(const TranslationLanguage& language) {
    const bool changed = language != lastTarget_;
    lastTarget_ = language;
    settings::lastTargetLanguage.store(*defaults_, language.identifier());
    if (changed)
        emit lastTargetChanged();
}

} // namespace kr::translation
