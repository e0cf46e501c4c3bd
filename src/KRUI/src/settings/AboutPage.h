#pragma once

#include "legal/LegalSection.h"

#include <QWidget>

namespace kr::ui {

class UpdateViewModel;
class UpdatesSection;

// The About page: the Updates section, then the legal section.
class AboutPage : public QWidget {
    Q_OBJECT

public:
    // Without an update model the Updates section is left out; without an
    // opener the legal buttons use the application's legal windows.
    AboutPage(UpdateViewModel* updates, LegalSection::Opener openLegal, QWidget* parent = nullptr);

    UpdatesSection* updatesSection() const { return updates_; }
    LegalSection* legalSection() const { return legal_; }

private:
    UpdatesSection* updates_ = nullptr;
    LegalSection* legal_ = nullptr;
};

} // namespace kr::ui
