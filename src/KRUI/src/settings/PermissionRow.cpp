/*
 * Draws a single permission from a copy of its item taken at construction. The granted flag
 * decides the symbol, its accessible name and whether the button shows, and the row has no way to
 * change it later, so a new state needs a new row. Pressing the button hands the stored item to
 * the caller's callback.
 */
#include "settings/PermissionRow.h"

#include "KRCore/Messages.h"
#include "kit/Icons.h"
#include "kit/Palette.h"
#include "settings/Footnote.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kr::ui {

// item_ is declared first and so is initialised first; the labels read their text from it, not
// from the moved-from parameter.
PermissionRow::PermissionRow(PermissionItem item, std::function<void(const PermissionItem&)> grant,
                             QWidget* parent)
    : QWidget(parent), item_(std::move(item)), symbol_(new QLabel(this)),
      name_(new QLabel(item_.name, this)), rationale_(new Footnote(item_.rationale, this)),
      grantButton_(new QPushButton(KestrelRoom::tr("Grant Access"), this)) {
    name_->setTextFormat(Qt::PlainText);
    name_->setWordWrap(true);
    symbol_->setFixedSize(kSymbolSize, kSymbolSize);
    symbol_->setAccessibleName(item_.granted ? KestrelRoom::tr("Granted")
                                             : KestrelRoom::tr("Not granted"));
    drawSymbol();

    auto* text = new QVBoxLayout;
    text->setSpacing(2);
    text->setContentsMargins(0, 0, 0, 0);
    text->addWidget(name_);
    text->addWidget(rationale_);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kSpacing);
    row->addWidget(symbol_, 0, Qt::AlignTop);
    row->addLayout(text, 1);
    row->addWidget(grantButton_, 0, Qt::AlignTop);

    // A granted row has nothing to do, so it has no button at all.
    grantButton_->setVisible(!item_.granted);
    // Several rows can show the same button caption, so the description tells a screen reader
    // which permission is meant.
    grantButton_->setAccessibleDescription(item_.name);
    connect(grantButton_, &QPushButton::clicked, this, [this, grant = std::move(grant)] {
        // The callback gets a reference to this row's own item, so the row must outlive the call.
        if (grant)
            grant(item_);
    });
}

void PermissionRow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // A pixmap keeps the colours it was painted with, so it is drawn again with a freshly fetched
    // tint.
    if (event->type() == QEvent::PaletteChange)
        drawSymbol();
}

void PermissionRow::drawSymbol() {
    const QString name = item_.granted ? QStringLiteral("checkmark.circle.fill")
                                       : QStringLiteral("exclamationmark.circle.fill");
    const QColor tint = item_.granted ? Palette::captureGreen() : Palette::permissionOrange();
    symbol_->setPixmap(
        Icons::pixmap(name, QSize(kSymbolSize, kSymbolSize), tint, symbol_->devicePixelRatioF()));
}

} // namespace kr::ui
