#include "legal/LegalSection.h"

#include "KRCore/Messages.h"
#include "legal/LegalWindows.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace kr::ui {

LegalSection::LegalSection(QWidget* parent)
    : LegalSection([](LegalDocument document) { LegalWindows::shared().open(document); }, parent) {}

LegalSection::LegalSection(Opener opener, QWidget* parent)
    : QGroupBox(KestrelRoom::tr("Legal"), parent), opener_(std::move(opener)),
      terms_(new QPushButton(KestrelRoom::tr("Terms of Use"), this)),
      privacy_(new QPushButton(KestrelRoom::tr("Privacy Policy"), this)) {
    auto* row = new QHBoxLayout(this);
    row->addWidget(terms_, 0, Qt::AlignVCenter);
    row->addWidget(privacy_, 0, Qt::AlignVCenter);
    row->addStretch(1);
    connect(terms_, &QPushButton::clicked, this, [this] { opener_(LegalDocument::terms); });
    connect(privacy_, &QPushButton::clicked, this, [this] { opener_(LegalDocument::privacy); });
}

} // namespace kr::ui
