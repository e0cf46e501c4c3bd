#pragma once

#include "KRTranslation/TranslationDriver.h"
#include "KRTranslation/TranslationService.h"
#include "KRTranslation/TranslationSettings.h"

#include <QObject>
#include <QPointer>
#include <initializer_list>
#include <memory>
#include <vector>

namespace kr::ui {

// The translation drivers of a translation state: one per model, owned by the
// state rather than by a view, so a model is translated whether or not a pane
// shows it. They run while translation is active (switched on and a backend
// usable) and stop their passes when it is switched off. Without a service
// there are no drivers.
class TranslationDrivers : public QObject {
    Q_OBJECT

public:
    TranslationDrivers(std::initializer_list<translation::TranslationModel*> models,
                       std::shared_ptr<translation::TranslationService> service,
                       translation::TranslationSettings* settings, QObject* parent = nullptr);

    bool isActive() const;
    // The driver of the i-th model; null without a service.
    translation::TranslationDriver* driver(size_t i) const;

private:
    void follow();

    QPointer<translation::TranslationSettings> settings_;
    std::vector<translation::TranslationDriver*> drivers_;
};

} // namespace kr::ui
