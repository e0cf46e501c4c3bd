/*
 * Builds the section's widgets once and then redraws them from the model. A click calls the model,
 * the model signals a status change, and refresh() reads the status back into labels, buttons and
 * spinner. The section keeps no check state of its own, so it also follows checks started
 * elsewhere on the same model. The model is not owned, must not be null and has to outlive the
 * section's use of it.
 */
#include "updates/UpdatesSection.h"

#include "KRCore/Messages.h"
#include "kit/Palette.h"
#include "updates/AppInfo.h"
#include "updates/UpdateViewModel.h"

#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace kr::ui {

namespace {

// Scales a copy of the base font: 10 pt becomes 8.5 pt.
QFont footnoteFont(const QFont& base) {
    QFont font = base;
    font.setPointSizeF(base.pointSizeF() * 0.85);
    return font;
}

QLabel* wrappingFootnote(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setWordWrap(true);
    // The status line can contain a version name from the manifest; plain text keeps markup in it
    // from being interpreted.
    label->setTextFormat(Qt::PlainText);
    label->setFont(footnoteFont(parent->font()));
    return label;
}

// A colour set this way no longer follows the parent's palette, which is why refresh() sets it
// again after a palette change.
void setTextColor(QLabel* label, const QColor& color) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

} // namespace

// The group box base is built before the members, so this can already serve as the widgets' parent
// and lend its font to the footnotes.
UpdatesSection::UpdatesSection(UpdateViewModel* model, QWidget* parent)
    : QGroupBox(KestrelRoom::tr("Updates"), parent), model_(model),
      version_(new QLabel(AppInfo::runningVersion(), this)), message_(wrappingFootnote(this)),
      check_(new QPushButton(KestrelRoom::tr("Check for Updates"), this)),
      archive_(new QPushButton(KestrelRoom::tr("Open Downloads Page"), this)),
      download_(new QPushButton(this)), spinner_(new QProgressBar(this)),
      note_(wrappingFootnote(this)) {
    version_->setTextFormat(Qt::PlainText);
    version_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Equal limits of zero make Qt show a busy indicator instead of a percentage.
    spinner_->setRange(0, 0);
    spinner_->setTextVisible(false);
    spinner_->setFixedSize(48, 10);
    note_->setText(KestrelRoom::tr(
        "Kestrel Room checks for updates only when you ask, and installs nothing itself. The "
        "check sends nothing about you or this device."));

    auto* versionRow = new QFormLayout;
    versionRow->addRow(KestrelRoom::tr("This version"), version_);

    auto* controls = new QHBoxLayout;
    controls->addWidget(check_);
    controls->addWidget(archive_);
    controls->addWidget(download_);
    controls->addWidget(spinner_, 0, Qt::AlignVCenter);
    controls->addStretch(1);

    auto* column = new QVBoxLayout(this);
    column->addLayout(versionRow);
    column->addWidget(message_);
    column->addLayout(controls);
    column->addWidget(note_);

    // The task is not kept: the check's result reaches the section through the
    // model, and a check is never cancelled.
    connect(check_, &QPushButton::clicked, this, [this] { (void)model_->check(); });
    connect(archive_, &QPushButton::clicked, this, [this] { model_->openArchive(); });
    connect(download_, &QPushButton::clicked, this, [this] {
        // The release is filled in only for an available status, so the kind is tested again at
        // the moment of the click.
        if (model_->status().kind == UpdateViewModel::Status::Kind::available)
            model_->download(model_->status().release);
    });
    connect(model_, &UpdateViewModel::statusChanged, this, &UpdatesSection::refresh);
    // The signal reports changes only; this first call shows whatever status the model already
    // has, such as a result from an earlier check.
    refresh();
}

void UpdatesSection::changeEvent(QEvent* event) {
    QGroupBox::changeEvent(event);
    // The label colours were computed from the old palette. Refreshing sets palettes on the labels
    // and not on the section, so it does not trigger this branch again.
    if (event->type() == QEvent::PaletteChange)
        refresh();
}

void UpdatesSection::refresh() {
    using Kind = UpdateViewModel::Status::Kind;
    const auto& status = model_->status();
    const QColor secondary = Palette::secondaryLabel(palette());
    setTextColor(version_, secondary);
    setTextColor(note_, secondary);

    const std::optional<QString> line = model_->message();
    // Before the first check there is no line, and the label is hidden and emptied.
    message_->setVisible(line.has_value());
    message_->setText(line.value_or(QString()));
    setTextColor(message_, status.kind == Kind::failed ? Palette::captureRed() : secondary);

    const bool configured = model_->isConfigured();
    // The check button and the downloads page button exclude each other: a configured build shows
    // the first, an unconfigured one shows the second if it has an address, and otherwise neither
    // appears.
    check_->setVisible(configured);
    // Stops this button from starting an overlapping check; the model still copes with one started
    // elsewhere.
    check_->setEnabled(status.kind != Kind::checking);
    archive_->setVisible(!configured && model_->hasArchive());
    download_->setVisible(status.kind == Kind::available);
    // In other states the button is hidden, so its old text can stay.
    if (status.kind == Kind::available)
        download_->setText(KestrelRoom::tr("Download %1")
                               .arg(UpdateViewModel::shownVersion(status.release.version)));
    spinner_->setVisible(status.kind == Kind::checking);
}

} // namespace kr::ui
