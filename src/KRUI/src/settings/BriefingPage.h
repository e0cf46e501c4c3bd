#pragma once

#include "KRInference/BriefingSection.h"
#include "KRInference/RecordingType.h"

#include <QWidget>
#include <vector>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QVBoxLayout;

namespace kr::ui {

class BriefingSectionSettings;

// The Briefing page: for each recording type, which of its sections briefings
// draft. The type picker only changes which type's switches are shown; each
// switch writes its type's list at once, and a type may be left with none.
class BriefingPage : public QWidget {
    Q_OBJECT

public:
    explicit BriefingPage(BriefingSectionSettings* settings, QWidget* parent = nullptr);

    // The type whose sections are shown; Meeting when the page is made and each
    // time the settings pane is shown anew.
    RecordingType editType() const { return editType_; }
    void setEditType(RecordingType type);

    QAbstractButton* typeButton(RecordingType type) const;
    // The section switches of the shown type, in the type's order.
    const std::vector<QCheckBox*>& sectionToggles() const { return toggles_; }

private:
    void rebuildToggles();
    void followSettings();

    BriefingSectionSettings* settings_;
    RecordingType editType_ = RecordingType::meeting;
    QButtonGroup* types_;
    QVBoxLayout* togglesLayout_;
    std::vector<QCheckBox*> toggles_;
    std::vector<BriefingSection> shownSections_;
};

} // namespace kr::ui
