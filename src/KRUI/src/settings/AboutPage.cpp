/*
 * Builds one column in which the updates section exists only for a non-null model, so
 * updatesSection() may return null, while the legal section is created either way.
 */
#include "settings/AboutPage.h"

#include "updates/UpdatesSection.h"

#include <QVBoxLayout>

namespace kr::ui {

AboutPage::AboutPage(UpdateViewModel* updates, LegalSection::Opener openLegal, QWidget* parent)
    : QWidget(parent) {
    auto* page = new QVBoxLayout(this);
    if (updates) {
        updates_ = new UpdatesSection(updates, this);
        page->addWidget(updates_);
    }
    legal_ = openLegal ? new LegalSection(std::move(openLegal), this) : new LegalSection(this);
    page->addWidget(legal_);
    page->addStretch(1);
}

} // namespace kr::ui
