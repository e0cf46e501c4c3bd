#include "legal/ConsentViewModel.h"

#include "KRCore/UserDefaults.h"

namespace kr::ui {

ConsentViewModel::ConsentViewModel(std::shared_ptr<UserDefaults> defaults, QObject* parent)
    : QObject(parent), didAcknowledge_(defaults->boolean(QLatin1String(defaultsKey))),
      defaults_(std::move(defaults)) {}

void ConsentViewModel::setDidAcknowledge(bool value) {
    if (didAcknowledge_ == value)
        return;
    didAcknowledge_ = value;
    emit didAcknowledgeChanged(value);
}

void ConsentViewModel::acknowledge() {
    setDidAcknowledge(true);
    defaults_->set(QLatin1String(defaultsKey), true);
}

} // namespace kr::ui
