/*
 * Shows one set of section switches at a time, chosen by a row of type buttons, and binds them to
 * the shared settings object. A click on a type goes through setEditType, which replaces the
 * switches by calling rebuildToggles; that ends in followSettings, which fills in the check marks.
 * A switch writes to the settings, whose change signal leads back to followSettings. The switches
 * and shownSections_ are parallel lists, so they must be rebuilt together and in the same order.
 */
#include "settings/BriefingPage.h"

#include "KRCore/InterfaceLanguage.h"
#include "KRCore/Messages.h"
#include "KRInference/ContentWords.h"
#include "KRUI/DisplayNames.h"
#include "settings/Footnote.h"
#include "text/BriefingSectionSettings.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace kr::ui {

BriefingPage::BriefingPage(BriefingSectionSettings* settings, QWidget* parent)
    : QWidget(parent), settings_(settings), types_(new QButtonGroup(this)) {
    auto* section = new QGroupBox(this);
    auto* column = new QVBoxLayout(section);
    column->setSpacing(8);

    auto* heading = new QVBoxLayout;
    heading->setSpacing(2);
    auto* title = new QLabel(KestrelRoom::tr("Sections"), section);
    heading->addWidget(title);
    heading->addWidget(new Footnote(
        KestrelRoom::tr("Choose which sections to draft for each recording type."), section));
    column->addLayout(heading);

    // A segmented control: one checkable button per type, exactly one down.
    auto* segments = new QWidget(section);
    segments->setAccessibleName(KestrelRoom::tr("Sections for"));
    auto* segmentRow = new QHBoxLayout(segments);
    segmentRow->setContentsMargins(0, 0, 0, 0);
    segmentRow->setSpacing(0);
    for (auto value : RecordingType::allCases()) {
        auto* button = new QPushButton(name(RecordingType(value)), segments);
        button->setCheckable(true);
        // The enum value doubles as the button's id; the idClicked handler casts it back and
        // typeButton looks it up, so all three must use the same conversion.
        types_->addButton(button, int(value));
        segmentRow->addWidget(button);
    }
    segmentRow->addStretch(1);
    types_->setExclusive(true);
    types_->button(int(editType_.value()))->setChecked(true);
    column->addWidget(segments);
    // idClicked comes from clicks, not from setChecked, so the setChecked call in setEditType does
    // not lead back into it.
    connect(types_, &QButtonGroup::idClicked, this,
            [this](int id) { setEditType(RecordingType(RecordingType::Case(id))); });

    togglesLayout_ = new QVBoxLayout;
    togglesLayout_->setSpacing(8);
    column->addLayout(togglesLayout_);

    auto* page = new QVBoxLayout(this);
    page->addWidget(section);
    page->addStretch(1);

    connect(settings_, &BriefingSectionSettings::enabledByTypeChanged, this,
            &BriefingPage::followSettings);
    // Runs after togglesLayout_ has joined the section's column, because the switches are made
    // without a parent and get theirs from the layout.
    rebuildToggles();
}

QAbstractButton* BriefingPage::typeButton(RecordingType type) const {
    return types_->button(int(type.value()));
}

void BriefingPage::setEditType(RecordingType type) {
    // Brings the buttons into line when the type is set from code; after a click the button is
    // already down. The null test covers a type that has no button.
    if (QAbstractButton* button = typeButton(type); button && !button->isChecked())
        button->setChecked(true);
    // Clicking the type already shown, say Meeting while Meeting is open, ends here and keeps the
    // existing switches.
    if (type == editType_)
        return;
    editType_ = type;
    rebuildToggles();
}

void BriefingPage::rebuildToggles() {
    // Deleting a widget also takes it out of its layout. Deletion is immediate, so this must not
    // be reached from a switch's own toggled signal.
    for (QCheckBox* toggle : toggles_)
        delete toggle;
    toggles_.clear();
    shownSections_ = editType_.sections();
    // Headings in the interface language; the vocabulary falls back to the
    // English heading where it has none.
    const ContentWords& words = ContentWords::in(InterfaceLanguage::code());
    for (const BriefingSection section : shownSections_) {
        auto* toggle = new QCheckBox(words.heading(section));
        togglesLayout_->addWidget(toggle);
        // The type is read when the switch is used, not when it was made.
        connect(toggle, &QCheckBox::toggled, this,
                [this, section](bool on) { settings_->setEnabled(on, section, editType_); });
        toggles_.push_back(toggle);
    }
    followSettings();
}

void BriefingPage::followSettings() {
    for (size_t i = 0; i < toggles_.size(); ++i) {
        // Without the blocker each check mark set here would emit toggled and be written back to
        // the settings as if the user had changed it.
        const QSignalBlocker block(toggles_[i]);
        toggles_[i]->setChecked(settings_->isEnabled(shownSections_[i], editType_));
    }
}

} // namespace kr::ui
