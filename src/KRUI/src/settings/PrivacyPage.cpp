/*
 * Shows a fixed privacy statement above a list of permission rows that mirrors the permissions
 * model. A press in a row calls grant on the model; when the model reports changed items,
 * rebuildRows throws all rows away and makes new ones. If the model reports that the settings are
 * unavailable, a note under the rows appears and stays until the next rebuild. Palette changes
 * take a separate path through restyle, which touches the statement and its symbol, while each row
 * redraws its own.
 */
#include "settings/PrivacyPage.h"

#include "KRCore/Messages.h"
#include "kit/Icons.h"
#include "kit/Palette.h"
#include "settings/AudioInputPage.h"
#include "settings/Footnote.h"
#include "settings/PermissionRow.h"
#include "shell/PermissionsViewModel.h"

#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace kr::ui {

namespace {
constexpr int kSymbolSize = 20;
}

PrivacyPage::PrivacyPage(PermissionsViewModel* permissions, QWidget* parent)
    : QWidget(parent), permissions_(permissions) {
    auto* statementSection = new QGroupBox(this);
    auto* statementRow = new QHBoxLayout(statementSection);
    statementRow->setSpacing(10);
    symbol_ = new QLabel(statementSection);
    symbol_->setFixedSize(kSymbolSize, kSymbolSize);
    statement_ = new QLabel(statementSection);
    statement_->setTextFormat(Qt::PlainText);
    statement_->setWordWrap(true);
    statement_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Translation languages are added through the system's package manager,
    // which downloads them; the statement does not hide that.
    statement_->setText(KestrelRoom::tr(
        "No audio, transcript, or briefing leaves this device. The only thing that uses the "
        "network is the update check, and only when you ask for one; adding a translation "
        "language downloads it through your system's package manager."));
    statementRow->addWidget(symbol_, 0, Qt::AlignTop);
    statementRow->addWidget(statement_, 1);

    permissionsSection_ = new QGroupBox(KestrelRoom::tr("Permissions"), this);
    auto* permissionsColumn = new QVBoxLayout(permissionsSection_);
    rowsLayout_ = new QVBoxLayout;
    rowsLayout_->setSpacing(12);
    permissionsColumn->addLayout(rowsLayout_);
    // The text is fixed here, and from then on only the note's visibility changes: the model's
    // signal shows it and rebuildRows hides it.
    problem_ = new Footnote(AudioInputPage::noSoundSettingsMessage(), permissionsSection_);
    problem_->hide();
    permissionsColumn->addWidget(problem_);

    auto* page = new QVBoxLayout(this);
    page->addWidget(statementSection);
    page->addWidget(permissionsSection_);
    page->addStretch(1);

    connect(permissions_, &PermissionsViewModel::itemsChanged, this, &PrivacyPage::rebuildRows);
    connect(permissions_, &PermissionsViewModel::settingsUnavailable, problem_, &QWidget::show);
    // The signal reports later changes, so the rows for the items the model already holds are made
    // here.
    rebuildRows();
    restyle();
}

void PrivacyPage::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        restyle();
}

void PrivacyPage::restyle() {
    // The colour comes from the page's palette, not the label's, and the shield is painted again
    // because a pixmap does not follow palette changes.
    Palette::useSecondaryText(statement_, palette());
    symbol_->setPixmap(Icons::pixmap(QStringLiteral("lock.shield"), QSize(kSymbolSize, kSymbolSize),
                                     Palette::captureGreen(), symbol_->devicePixelRatioF()));
}

void PrivacyPage::rebuildRows() {
    // A grant pressed in a row re-reads the list, so the row being clicked
    // may be the one replaced: it goes when its click is over.
    for (PermissionRow* row : rows_) {
        // deleteLater leaves the row alive until control is back in the event loop, so it is
        // hidden and taken out of the layout first; otherwise old and new rows would briefly stand
        // together.
        row->hide();
        rowsLayout_->removeWidget(row);
        row->deleteLater();
    }
    // Emptied at once, so a second rebuild before the old rows are gone does not handle them
    // again.
    rows_.clear();
    problem_->hide();
    for (const PermissionItem& item : permissions_->items()) {
        // The row has no parent until addWidget places it under the permissions box. Its callback
        // captures the model pointer alone, so it does not depend on the page or on the loop's
        // item.
        auto* row = new PermissionRow(
            item, [model = permissions_](const PermissionItem& i) { model->grant(i); });
        rowsLayout_->addWidget(row);
        rows_.push_back(row);
    }
}

} // namespace kr::ui
