/*
 * Builds the dialog's widgets once and then keeps them in step with a LanguageManagerModel. Picks
 * and clicks go to the model's setSource, setTarget and prepare; the model answers with its
 * changed signal, and refresh rewrites the pickers, button, bar and note from its state. Showing
 * the dialog resets the pair and starts the model, and hiding it stops the model. A palette or
 * font change goes through restyle, which derives the label fonts and colours again from the
 * dialog's own.
 */
#include "translation/LanguageManagerView.h"

#include "KRCore/Messages.h"
#include "KRTranslation/TranslationModel.h"
#include "kit/Icons.h"
#include "kit/Palette.h"
#include "translation/CapsuleLabel.h"
#include "translation/LanguagePicker.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace kr::ui {

// The widgets are created without a parent: adding them to a layout that belongs to the dialog or
// to grid_ hands them to that widget, which then deletes them. The model is in no layout, so it
// gets the dialog as its parent directly.
LanguageManagerView::LanguageManagerView(LanguageManagerModel::AvailabilityQuery availability,
                                         std::shared_ptr<PackageInstaller> installer,
                                         LanguageManagerModel::PackageLookup packages,
                                         QWidget* parent)
    : QDialog(parent),
      model_(new LanguageManagerModel(std::move(availability), std::move(installer),
                                      std::move(packages), this)),
      title_(new QLabel(KestrelRoom::tr("Translation Languages"))),
      callout_(new QLabel(KestrelRoom::tr(
          "Translation runs entirely on your device. Download a language pair to use it."))),
      grid_(new QWidget), source_(new LanguagePicker(220)), target_(new LanguagePicker(220)),
      busy_(new QProgressBar), download_(new QPushButton), note_(new QLabel),
      done_(new QPushButton(KestrelRoom::tr("Done"))) {
    setWindowTitle(KestrelRoom::tr("Translation Languages"));
    setFixedSize(460, 370);
    setModal(true);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    column->addWidget(title_);
    callout_->setWordWrap(true);
    column->addWidget(callout_);

    // The labels and pickers share a container of their own, so that refresh can disable them
    // together and restyle can search it for its labels.
    auto* grid = new QGridLayout(grid_);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(10);
    auto* from = new QLabel(KestrelRoom::tr("From"));
    auto* to = new QLabel(KestrelRoom::tr("To"));
    // No member keeps these two labels; restyle finds them by this object name, so both places
    // must use the same one.
    from->setObjectName(QStringLiteral("secondary"));
    to->setObjectName(QStringLiteral("secondary"));
    source_->setAccessibleName(KestrelRoom::tr("From"));
    target_->setAccessibleName(KestrelRoom::tr("To"));
    grid->addWidget(from, 0, 0);
    grid->addWidget(source_, 0, 1, Qt::AlignLeading);
    grid->addWidget(to, 1, 0);
    grid->addWidget(target_, 1, 1, Qt::AlignLeading);
    // The empty third column takes the spare width, which keeps the pickers beside their labels.
    grid->setColumnStretch(2, 1);
    column->addWidget(grid_);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(10);
    // A range from 0 to 0 makes the bar show activity without a percentage, as the view has no
    // progress figure to give it.
    busy_->setRange(0, 0);
    busy_->setTextVisible(false);
    busy_->setFixedSize(24, 8);
    actions->addWidget(busy_);
    // A push button in a dialog is auto-default unless told otherwise and would take over the
    // Return key when focused. Turning that off leaves Return with Done.
    download_->setAutoDefault(false);
    actions->addWidget(download_);
    actions->addStretch(1);
    column->addLayout(actions);

    note_->setWordWrap(true);
    note_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(note_);
    // Takes the height left over in the fixed-size dialog, so Done stays at the bottom whether the
    // note is long, short or hidden.
    column->addStretch(1);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    done_->setDefault(true);
    bottom->addWidget(done_);
    column->addLayout(bottom);

    // The pickers report only the user's choices, so refresh can set them from the model without
    // sending the same language back to it.
    connect(source_, &LanguagePicker::picked, model_, &LanguageManagerModel::setSource);
    connect(target_, &LanguagePicker::picked, model_, &LanguageManagerModel::setTarget);
    connect(download_, &QPushButton::clicked, model_, &LanguageManagerModel::prepare);
    connect(done_, &QPushButton::clicked, this, &QDialog::accept);
    connect(model_, &LanguageManagerModel::changed, this, &LanguageManagerView::refresh);
    // No change has been signalled yet, so the first fonts, colours and contents are set by direct
    // calls.
    restyle();
    refresh();
}

void LanguageManagerView::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Every showing starts from the system's language and the default target.
    model_->setSource(TranslationLanguage::systemDefault());
    model_->setTarget(translation::TranslationModel::defaultTarget());
    // Comes after both languages are set, so that the model starts with the reset pair and not
    // with the one left from the last showing.
    model_->start();
}

void LanguageManagerView::hideEvent(QHideEvent* event) {
    // Matches the start in showEvent. Done ends here too, because accepting a dialog hides it.
    model_->stop();
    QDialog::hideEvent(event);
}

void LanguageManagerView::refresh() {
    const LanguageManagerModel& m = *model_;
    source_->setLanguage(m.source());
    target_->setLanguage(m.target());
    // Keeps the user from changing the pair while the model is still preparing it.
    grid_->setEnabled(!m.isPreparing());
    using Label = LanguageManagerModel::ButtonLabel;
    const Label label = m.buttonLabel();
    // Each case sets both text and icon, since the button keeps whatever the previous state gave
    // it. The two busy states clear the icon, or a checkmark or arrow from before would stay next
    // to the moving bar.
    switch (label) {
    case Label::preparing:
        download_->setText(KestrelRoom::tr("Preparing…"));
        download_->setIcon({});
        break;
    case Label::downloading:
        download_->setText(KestrelRoom::tr("Downloading…"));
        download_->setIcon({});
        break;
    case Label::downloaded:
        download_->setText(KestrelRoom::tr("Downloaded"));
        download_->setIcon(Icons::get(QStringLiteral("checkmark.circle")));
        break;
    case Label::builtIn:
        download_->setText(KestrelRoom::tr("No Download Needed"));
        download_->setIcon(Icons::get(QStringLiteral("checkmark.circle")));
        break;
    case Label::download:
        download_->setText(KestrelRoom::tr("Download Language Pair"));
        download_->setIcon(Icons::get(QStringLiteral("arrow.down.circle")));
        break;
    }
    busy_->setVisible(label == Label::preparing || label == Label::downloading);
    download_->setEnabled(m.isButtonEnabled());
    const auto note = m.note();
    // Without a note the label is emptied as well as hidden, so no earlier text stays in it.
    note_->setText(note.value_or(QString()));
    note_->setVisible(note.has_value());
}

void LanguageManagerView::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange)
        restyle();
}

void LanguageManagerView::restyle() {
    QFont titleFont = font();
    // Scales the dialog's font, not the title's current one, so repeated calls don't add up: with
    // a 10 pt dialog font the title is 15 pt after every call, never 22.5.
    titleFont.setPointSizeF(font().pointSizeF() * 1.5);
    titleFont.setBold(true);
    title_->setFont(titleFont);
    Palette::useSecondaryText(callout_, palette());
    Palette::useSecondaryText(note_, palette());
    note_->setFont(CapsuleLabel::captionFont(font()));
    for (auto* label : grid_->findChildren<QLabel*>(QStringLiteral("secondary")))
        Palette::useSecondaryText(label, palette());
}

} // namespace kr::ui
