/*
 * Mirrors the stored consent flag for the interface: it is read at construction and written back
 * when consent is given.
 */
#include "legal/ConsentViewModel.h"

#include "KRCore/Settings.h"
#include "KRCore/UserDefaults.h"

namespace kr::ui {

ConsentViewModel::ConsentViewModel(std::shared_ptr<UserDefaults> defaults, QObject* parent)
    : QObject(parent), didAcknowledge_(settings::consentAcknowledged.value(*defaults)),
      defaults_(std::move(defaults)) {}

void ConsentViewModel::setDidAcknowledge(bool value) {
    if (didAcknowledge_ == value)
        return;
    didAcknowledge_ = value;
    emit didAcknowledgeChanged(value);
}

void ConsentViewModel::acknowledge() {
    setDidAcknowledge(true);
    // Stored even if the flag was already true; only the signal is skipped then.
    settings::consentAcknowledged.store(*defaults_, true);
}

} // namespace kr::ui
