#pragma once

#include "KRInference/BriefingSection.h"
#include "KRInference/RecordingType.h"

#include <QObject>
#include <QStringList>
#include <map>
#include <memory>
#include <vector>

namespace kr {
class UserDefaults;
}

namespace kr::ui {

// Which of its own briefing sections each recording type drafts. A type the
// user never changed drafts all of them; the first switch stores the type's
// explicit list under "briefing.sections.<type>" (raw values in the type's
// order, an empty list meaning all off). Stored lists are read once, at
// creation, and every switch writes its type's list at once. GUI thread only.
class BriefingSectionSettings : public QObject {
    Q_OBJECT

public:
    using EnabledByType = std::map<RecordingType::Case, QStringList>;

    explicit BriefingSectionSettings(std::shared_ptr<UserDefaults> defaults,
                                     QObject* parent = nullptr);

    // Per type, the raw values of the enabled sections; a type without an entry
    // has all its sections on.
    const EnabledByType& enabledByType() const { return enabledByType_; }
    void setEnabledByType(const EnabledByType& value);

    static std::vector<BriefingSection> available(RecordingType type);
    bool isEnabled(BriefingSection section, RecordingType type) const;
    void setEnabled(bool on, BriefingSection section, RecordingType type);
    // The enabled sections in the type's order: what a briefing drafts.
    std::vector<BriefingSection> sections(RecordingType type) const;

signals:
    void enabledByTypeChanged();

private:
    std::shared_ptr<UserDefaults> defaults_;
    EnabledByType enabledByType_;
};

} // namespace kr::ui
