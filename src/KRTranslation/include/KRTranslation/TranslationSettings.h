#pragma once

#include "KRCore/Settings.h"
#include "KRCore/UserDefaults.h"
#include "KRInference/TranslationLanguage.h"

#include <QObject>
#include <memory>

namespace kr::translation {

// The user's translation preferences, kept in the user-defaults database: the
// switch, the pause between live re-translation passes, and the last chosen
// languages. Values are read once at creation and every assignment writes its
// key (also when the value did not change; then nobody is notified).
//
// Whether this computer can translate at all (a backend is usable) is decided
// by the caller at creation and fixed for the life of the object.
class TranslationSettings : public QObject {
    Q_OBJECT

public:
    static constexpr double defaultInterval = settings::retranslateInterval.fallback;
    static constexpr double minInterval = 3;
    static constexpr double maxInterval = 60;

    TranslationSettings(std::shared_ptr<UserDefaults> defaults, bool isSupported,
                        QObject* parent = nullptr);

    bool isEnabled() const { return isEnabled_; }
    double retranslateInterval() const { return retranslateInterval_; }
    const TranslationLanguage& lastSource() const { return lastSource_; }
    const TranslationLanguage& lastTarget() const { return lastTarget_; }
    bool isSupported() const { return isSupported_; }
    bool isActive() const { return isSupported_ && isEnabled_; }

    void setEnabled(bool value);
    // Held to 3 ... 60 seconds.
    void setRetranslateInterval(double seconds);
    void setLastSource(const TranslationLanguage& language);
    void setLastTarget(const TranslationLanguage& language);

signals:
    void isEnabledChanged(bool value);
    void retranslateIntervalChanged(double seconds);
    void lastSourceChanged();
    void lastTargetChanged();

private:
    std::shared_ptr<UserDefaults> defaults_;
    bool isEnabled_ = false;
    double retranslateInterval_ = defaultInterval;
    TranslationLanguage lastSource_;
    TranslationLanguage lastTarget_;
    const bool isSupported_;
};

} // namespace kr::translation
