/*
 * Gives each model of a translation state its own driver and switches all of them on or off
 * together, at construction and whenever the settings' enabled flag changes.
 */
#include "translation/TranslationDrivers.h"

#include "translation/InterfaceTranslationTexts.h"

namespace kr::ui {

TranslationDrivers::TranslationDrivers(std::initializer_list<translation::TranslationModel*> models,
                                       std::shared_ptr<translation::TranslationService> service,
                                       translation::TranslationSettings* settings, QObject* parent)
    : QObject(parent), settings_(settings) {
    if (service) {
        for (auto* model : models)
            drivers_.push_back(new translation::TranslationDriver(
                model, service, interfaceTranslationTexts(), this));
    }
    if (settings)
        connect(settings, &translation::TranslationSettings::isEnabledChanged, this,
                &TranslationDrivers::follow);
    // The signal reports only later changes, so the drivers get the current state here.
    follow();
}

bool TranslationDrivers::isActive() const {
    return settings_ && settings_->isActive();
}

translation::TranslationDriver* TranslationDrivers::driver(size_t i) const {
    // drivers_ stays empty without a service, so every index then yields null.
    return i < drivers_.size() ? drivers_[i] : nullptr;
}

void TranslationDrivers::follow() {
    const bool active = isActive();
    for (auto* driver : drivers_)
        driver->setActive(active);
}

} // namespace kr::ui
