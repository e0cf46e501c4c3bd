/*
 * Builds one settings page of widgets in the constructor and then keeps them in step with two
 * models. An edit goes from a widget's signal straight to a setter on the capture or translation
 * model. Changes in the models come back through followCapture() and followTranslation(), which
 * read the model again and write the widgets with their signals blocked, so that a refresh is not
 * taken for an edit. The translation controls are created only when translation is supported at
 * construction, so later code tests a pointer before it touches them. For the recordings, texts
 * are pushed in from outside and the button's click is passed on as a signal.
 */
#include "settings/TranscriptionPage.h"

#include "KRCore/Messages.h"
#include "KRTranslation/TranslationSettings.h"
#include "capture/CaptureViewModel.h"
#include "kit/Palette.h"
#include "settings/Footnote.h"
#include "settings/SettingsLabels.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>
#include <cmath>

namespace kr::ui {

namespace {

// The new layout belongs to the one it is added to, so the returned pointer needs no deleting. The
// spacing applies inside the group; the distance between groups is that of the outer layout.
QVBoxLayout* group(QVBoxLayout* into, int spacing) {
    auto* layout = new QVBoxLayout;
    layout->setSpacing(spacing);
    layout->setContentsMargins(0, 0, 0, 0);
    into->addLayout(layout);
    return layout;
}

// A label and its value on one line, the value in the secondary colour.
QHBoxLayout* labelledRow(const QString& title, QLabel* value) {
    // Row and title label start without a parent. They get one when the caller adds the row to a
    // layout installed on a widget, so the result must be added somewhere.
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(title);
    label->setTextFormat(Qt::PlainText);
    label->setBuddy(value);
    // Plain text keeps characters such as < or & in a value from being read as markup.
    value->setTextFormat(Qt::PlainText);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(label);
    row->addStretch(1);
    row->addWidget(value);
    return row;
}

// The stepper shows the whole label, "Translation refresh interval: 10
// seconds", the count being the part it steps; the words around it follow
// the count's plural form.
void labelStepper(QSpinBox* stepper, int seconds) {
    // The count picks the plural form, while the split below relies on %n still standing in the
    // returned text. In the English pattern %n is at position 30, so the prefix is the 30
    // characters up to and including the space after the colon, and the suffix starts at 32, with
    // " seconds".
    const QString pattern = MessageTable::forInterface().lookup(
        QT_TRANSLATE_NOOP("KestrelRoom", "Translation refresh interval: %n seconds"), seconds);
    const qsizetype at = pattern.indexOf(QStringLiteral("%n"));
    // A pattern without %n becomes the prefix as a whole, with the number after it. The suffix is
    // cleared because an earlier call may have left one.
    if (at < 0) {
        stepper->setPrefix(pattern + u' ');
        stepper->setSuffix(QString());
        return;
    }
    stepper->setPrefix(pattern.left(at));
    stepper->setSuffix(pattern.mid(at + 2));
}

} // namespace

TranscriptionPage::TranscriptionPage(CaptureViewModel* capture,
                                     translation::TranslationSettings* translation,
                                     bool hasLanguageManager, QWidget* parent)
    : QWidget(parent), capture_(capture), translation_(translation) {
    auto* section = new QGroupBox(this);
    auto* rows = new QVBoxLayout(section);
    rows->setSpacing(16);

    // Instant start.
    auto* instant = group(rows, 4);
    instantStart_ = new QCheckBox(KestrelRoom::tr("Instant Start"), section);
    instant->addWidget(instantStart_);
    instant->addWidget(new Footnote(
        KestrelRoom::tr("Keeps the transcription model loaded so words appear as soon as a "
                        "recording starts, using about 800 MB more memory while the app is "
                        "idle."),
        section));
    // The first fill of the box happens in followCapture() under a signal blocker, so this handler
    // does not write the model's own value back to it.
    connect(instantStart_, &QCheckBox::toggled, this,
            [this](bool on) { capture_->setInstantRecording(on); });

    // The silence limit.
    auto* silenceGroup = group(rows, 4);
    // Each entry carries its length in seconds as item data, 0 standing for "Never". The data, not
    // the shown text, is what gets written to the model and searched for in followCapture().
    silence_ = new QComboBox(section);
    for (double seconds : SettingsLabels::silenceChoices())
        silence_->addItem(seconds == 0 ? KestrelRoom::tr("Never")
                                       : SettingsLabels::silenceLabel(seconds),
                          seconds);
    auto* silenceForm = new QFormLayout;
    silenceForm->setContentsMargins(0, 0, 0, 0);
    silenceForm->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    silenceForm->addRow(KestrelRoom::tr("Stop after silence"), silence_);
    silenceGroup->addLayout(silenceForm);
    silenceGroup->addWidget(
        new Footnote(KestrelRoom::tr("Ends a recording once it has heard nothing for this "
                                     "long. Paused time doesn't count."),
                     section));
    // activated fires on a choice by the user and not on setCurrentIndex(), so a refresh from the
    // model does not come through here.
    connect(silence_, &QComboBox::activated, this, [this](int index) {
        capture_->setAutoStopSilence(silence_->itemData(index).toDouble());
    });

    // Translation.
    const QString showTranslation = KestrelRoom::tr("Show translation");
    QVBoxLayout* translationGroup = group(rows, 8);
    // Support is asked once, here. Depending on the answer either the toggle and the interval
    // widgets exist or unavailable_ does; the others stay null for the life of the page.
    if (translation_->isSupported()) {
        translationToggle_ = new QCheckBox(showTranslation, section);
        translationGroup->addWidget(translationToggle_);
        translationGroup->addWidget(
            new Footnote(KestrelRoom::tr("Shows the transcript and briefing side by side with an "
                                         "on-device translation."),
                         section));
        connect(translationToggle_, &QCheckBox::toggled, this,
                [this](bool on) { translation_->setEnabled(on); });

        // Stepper and footnote share one widget so that followTranslation() can hide both at once
        // while translation is off.
        intervalGroup_ = new QWidget(section);
        auto* interval = new QVBoxLayout(intervalGroup_);
        interval->setContentsMargins(0, 0, 0, 0);
        interval->setSpacing(4);
        interval_ = new QSpinBox(intervalGroup_);
        // Set before valueChanged is connected: a minimum above the stepper's initial 0 moves its
        // value, and with the handler in place that move would be stored as if the user had made
        // it.
        interval_->setRange(int(translation::TranslationSettings::minInterval),
                            int(translation::TranslationSettings::maxInterval));
        interval_->setSingleStep(1);
        interval_->setAccessibleName(KestrelRoom::tr("Translation refresh interval"));
        auto* stepperRow = new QHBoxLayout;
        stepperRow->addWidget(interval_);
        stepperRow->addStretch(1);
        interval->addLayout(stepperRow);
        interval->addWidget(new Footnote(
            KestrelRoom::tr("How often the newest paragraphs of the live translation are "
                            "translated again while recording. Shorter intervals use more "
                            "processing power."),
            intervalGroup_));
        // Added to the page's rows and not to the translation group, so it stands below the
        // "Manage Languages…" button although that button is created later.
        rows->addWidget(intervalGroup_);
        // The words are renewed first because the plural form may change with the number. If the
        // settings then signal the change, followTranslation() sets the same number with signals
        // blocked, which ends the round trip.
        connect(interval_, &QSpinBox::valueChanged, this, [this](int seconds) {
            labelStepper(interval_, seconds);
            translation_->setRetranslateInterval(seconds);
        });
        connect(translation_, &translation::TranslationSettings::isEnabledChanged, this,
                &TranscriptionPage::followTranslation);
        connect(translation_, &translation::TranslationSettings::retranslateIntervalChanged, this,
                &TranscriptionPage::followTranslation);
    } else {
        // Nothing on this computer can translate yet: say what it takes, and
        // offer the way to add it.
        unavailable_ = new QLabel(KestrelRoom::tr("Requires a translation backend"));
        // unavailable_ was created without a parent; joining the group through this row gives it
        // to the section.
        translationGroup->addLayout(labelledRow(showTranslation, unavailable_));
    }
    // Independent of the support check above, so the button can also appear where translation is
    // unavailable and languages have yet to be added.
    if (hasLanguageManager) {
        manageLanguages_ = new QPushButton(KestrelRoom::tr("Manage Languages…"), section);
        auto* buttonRow = new QHBoxLayout;
        buttonRow->addWidget(manageLanguages_);
        buttonRow->addStretch(1);
        // Under the toggle's explanation, or under the unavailable row.
        translationGroup->addLayout(buttonRow);
        connect(manageLanguages_, &QPushButton::clicked, this,
                &TranscriptionPage::manageLanguagesRequested);
    }

    // The stored recordings.
    auto* recordings = group(rows, 8);
    summary_ = new QLabel(section);
    recordings->addLayout(labelledRow(KestrelRoom::tr("Stored recordings"), summary_));
    showInFiles_ = new QPushButton(KestrelRoom::tr("Show in Files"), section);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addWidget(showInFiles_);
    buttonRow->addStretch(1);
    recordings->addLayout(buttonRow);
    // Starts empty and hidden, taking no room until setRecordingsProblem() brings a text.
    problem_ = new Footnote(QString(), section);
    problem_->hide();
    recordings->addWidget(problem_);
    connect(showInFiles_, &QPushButton::clicked, this, &TranscriptionPage::showRecordingsRequested);

    auto* page = new QVBoxLayout(this);
    page->addWidget(section);
    page->addStretch(1);

    // followCapture() reads just these two fields; a further control bound to the capture model
    // needs its field in this list as well.
    onCapture(capture_, this,
              {CaptureViewModel::Field::instantRecording, CaptureViewModel::Field::autoStopSilence},
              [this] { followCapture(); });
    // First fill from the models. It comes last because these three touch widgets created
    // throughout the constructor.
    followCapture();
    followTranslation();
    restyle();
}

void TranscriptionPage::setRecordingsSummary(const QString& text) {
    summary_->setText(text);
}

// Nothing in this class puts the first text back, so the hint stays for as long as the page lives.
void TranscriptionPage::showPairAddedNeedsRestart() {
    if (unavailable_)
        unavailable_->setText(
            KestrelRoom::tr("Restart Kestrel Room to translate with the language pair "
                            "you added."));
}

void TranscriptionPage::setRecordingsProblem(const QString& text) {
    problem_->setText(text);
    problem_->setVisible(!text.isEmpty());
}

void TranscriptionPage::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        restyle();
}

// Gives the value labels a colour worked out from the page's current palette, which is why
// changeEvent() has to repeat it whenever that palette changes.
void TranscriptionPage::restyle() {
    Palette::useSecondaryText(summary_, palette());
    if (unavailable_)
        Palette::useSecondaryText(unavailable_, palette());
}

void TranscriptionPage::followCapture() {
    // Both blockers last to the end of the function. Without them setChecked() would emit toggled
    // and send the value just read back to the model.
    const QSignalBlocker blockInstant(instantStart_);
    instantStart_->setChecked(capture_->instantRecording());
    // A limit the picker does not offer (set elsewhere) selects nothing.
    const QSignalBlocker blockSilence(silence_);
    // findData() returns -1 for a limit that is not among the entries, and index -1 empties the
    // picker. The model keeps its limit until the user picks another.
    silence_->setCurrentIndex(silence_->findData(capture_->autoStopSilence()));
}

void TranscriptionPage::followTranslation() {
    // The toggle stands for the whole supported branch: interval_ and intervalGroup_ are created
    // along with it, so this one test covers all three.
    if (!translationToggle_)
        return;
    {
        const QSignalBlocker block(translationToggle_);
        translationToggle_->setChecked(translation_->isEnabled());
    }
    // The stepper counts whole seconds, so a stored 10.9 shows as 10. The setting itself is not
    // rewritten.
    const int seconds = int(std::trunc(translation_->retranslateInterval()));
    {
        const QSignalBlocker block(interval_);
        interval_->setValue(seconds);
    }
    // The blocked signal kept the valueChanged handler from renewing the words, so it is done
    // here. The stepper's own value is used because setValue() clamps to the range and may differ
    // from seconds.
    labelStepper(interval_, interval_->value());
    intervalGroup_->setVisible(translation_->isEnabled());
}

} // namespace kr::ui
