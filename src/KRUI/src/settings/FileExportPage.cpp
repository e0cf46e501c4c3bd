/*
 * Binds a check box and a size picker to the export settings and, when a signing status is given,
 * shows its line as well. Edits go straight to the settings, whose change signals call follow, and
 * follow sets both controls from the stored values. The same function gives the controls their
 * first values at the end of the constructor. The signing line has its own path: it is read once
 * when made and again on each change of the status.
 */
#include "settings/FileExportPage.h"

#include "KRCore/Messages.h"
#include "KRDocuments/ExportSettings.h"
#include "settings/Footnote.h"
#include "settings/SettingsLabels.h"
#include "settings/SigningKeyStatus.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace kr::ui {

FileExportPage::FileExportPage(ExportSettings* settings, SigningKeyStatus* signing, QWidget* parent)
    : QWidget(parent), settings_(settings) {
    auto* section = new QGroupBox(this);
    auto* rows = new QVBoxLayout(section);
    rows->setSpacing(16);

    auto* notice = new QVBoxLayout;
    notice->setSpacing(4);
    rows->addLayout(notice);
    notice_ = new QCheckBox(KestrelRoom::tr("Include notice in exported files"), section);
    notice->addWidget(notice_);
    notice->addWidget(new Footnote(
        KestrelRoom::tr("Adds a line at the end of an exported file saying it was produced "
                        "by AI and should be checked against the recording."),
        section));
    // toggled also fires when the box is changed from code, so follow has to block it to keep a
    // displayed value from being stored again.
    connect(notice_, &QCheckBox::toggled, this,
            [this](bool on) { settings_->setIncludesDisclaimer(on); });

    auto* size = new QVBoxLayout;
    size->setSpacing(4);
    rows->addLayout(size);
    bodySize_ = new QComboBox(section);
    // Each entry carries its size in points as item data beside the label. The handler below and
    // the lookup in follow both use that number, so the label's wording can change freely.
    for (double points : SettingsLabels::bodySizes())
        bodySize_->addItem(SettingsLabels::bodySizeLabel(points), points);
    auto* form = new QFormLayout;
    form->setContentsMargins(0, 0, 0, 0);
    form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    form->addRow(KestrelRoom::tr("PDF text size"), bodySize_);
    size->addLayout(form);
    size->addWidget(new Footnote(
        KestrelRoom::tr("Size of body text in an exported PDF. Headings and spacing scale "
                        "with it."),
        section));
    // activated is emitted when the user picks an entry, not when the index is set from code, so
    // filling the list or calling follow stores nothing.
    connect(bodySize_, &QComboBox::activated, this, [this](int index) {
        settings_->setPdfBodySize(bodySize_->itemData(index).toDouble());
    });

    // The marker in the file information is written with every such export;
    // the signed statement beside it needs a signing key, which a build may
    // not have: the section's last line says whether this one has a usable key.
    if (signing) {
        signingLine_ = new QLabel(signing->line(), section);
        signingLine_->setObjectName(QStringLiteral("signingKeyStatus"));
        signingLine_->setWordWrap(true);
        signingLine_->setTextInteractionFlags(Qt::TextSelectableByMouse);
        rows->addWidget(signingLine_);
        // The label is the connection's context object, so the connection ends when the label is
        // destroyed and the lambda cannot touch a deleted label.
        connect(signing, &SigningKeyStatus::changed, signingLine_,
                [this, signing] { signingLine_->setText(signing->line()); });
    }

    auto* page = new QVBoxLayout(this);
    page->addWidget(section);
    footer_ = new Footnote(
        KestrelRoom::tr(
            "Exported PDFs containing a briefing always carry a marker in their file information "
            "identifying the briefing as AI-generated, as EU transparency rules require."),
        this);
    page->addWidget(footer_);
    page->addStretch(1);

    connect(settings_, &ExportSettings::includesDisclaimerChanged, this, &FileExportPage::follow);
    connect(settings_, &ExportSettings::pdfBodySizeChanged, this, &FileExportPage::follow);
    // Both controls still hold their construction defaults here, an unticked box and the first
    // size, so the stored values are put in before the page is shown.
    follow();
}

void FileExportPage::follow() {
    const QSignalBlocker blockNotice(notice_);
    notice_->setChecked(settings_->includesDisclaimer());
    // A size the picker does not offer (assigned elsewhere this run) selects
    // nothing; stored sizes outside the list are read as the default.
    const QSignalBlocker blockSize(bodySize_);
    // findData returns -1 for a size that is not listed, and index -1 leaves the picker with no
    // current entry.
    bodySize_->setCurrentIndex(bodySize_->findData(settings_->pdfBodySize()));
}

} // namespace kr::ui
