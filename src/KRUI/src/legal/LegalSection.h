#pragma once

#include "KRDocuments/LegalDocument.h"

#include <QGroupBox>
#include <functional>

class QPushButton;

namespace kr::ui {

// The "Legal" section of the settings' About page: a row with "Terms of Use"
// and "Privacy Policy", each opening that document's window. The notices open
// from the Help menu only.
class LegalSection : public QGroupBox {
    Q_OBJECT
public:
    using Opener = std::function<void(LegalDocument)>;

    // Without an opener the buttons use the application's legal windows.
    explicit LegalSection(QWidget* parent = nullptr);
    explicit LegalSection(Opener opener, QWidget* parent = nullptr);

    QPushButton* termsButton() const { return terms_; }
    QPushButton* privacyButton() const { return privacy_; }

private:
    Opener opener_;
    QPushButton* terms_;
    QPushButton* privacy_;
};

} // namespace kr::ui
