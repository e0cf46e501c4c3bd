/*
 * Lays out a microphone test and a voice isolation switch and keeps both in step with models that
 * live elsewhere. The test button sends start or stop to the monitor, but its caption is set in
 * followMonitor from the monitor's state, not by the press itself. The switch writes to the
 * capture model and is set again from it when the model reports a change. The constructor leaves
 * the page without a monitor, so a press does nothing until setMonitor has supplied one.
 */
#include "settings/AudioInputPage.h"

#include "KRCore/Messages.h"
#include "capture/CaptureViewModel.h"
#include "kit/InputLevelRow.h"
#include "settings/Footnote.h"

#include <KRAudioCapture/InputLevelMeter.h>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace kr::ui {

AudioInputPage::AudioInputPage(CaptureViewModel* capture, std::function<bool()> openSoundSettings,
                               QWidget* parent)
    : QWidget(parent), capture_(capture), openSoundSettings_(std::move(openSoundSettings)) {
    auto* section = new QGroupBox(this);
    auto* rows = new QVBoxLayout(section);
    rows->setSpacing(16);

    // The microphone test.
    auto* level = new QVBoxLayout;
    level->setSpacing(10);
    rows->addLayout(level);
    levelRow_ = new InputLevelRow(section);
    auto* levelForm = new QFormLayout;
    levelForm->setContentsMargins(0, 0, 0, 0);
    levelForm->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    levelForm->addRow(KestrelRoom::tr("Input level"), levelRow_);
    level->addLayout(levelForm);
    level->addWidget(new Footnote(
        KestrelRoom::tr("Start the test and speak at your normal volume: the level should "
                        "reach past the middle of the meter without staying pinned at the "
                        "end. Input volume is set in Sound Settings."),
        section));
    test_ = new QPushButton(section);
    soundSettings_ = new QPushButton(KestrelRoom::tr("Open Sound Settings"), section);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(test_);
    buttons->addWidget(soundSettings_);
    buttons->addStretch(1);
    level->addLayout(buttons);
    problem_ = new Footnote(QString(), section);
    problem_->hide();
    level->addWidget(problem_);
    connect(test_, &QPushButton::clicked, this, &AudioInputPage::toggleTest);
    connect(soundSettings_, &QPushButton::clicked, this, [this] {
        // A missing callback counts as a failure, and the && keeps an empty std::function from
        // being called, which would throw. A later success hides the note again.
        const bool opened = openSoundSettings_ && openSoundSettings_();
        problem_->setText(opened ? QString() : noSoundSettingsMessage());
        problem_->setVisible(!opened);
    });

    // Voice isolation. This platform has no echo cancellation against the
    // computer's own output, so the explanation does not promise it.
    auto* isolation = new QVBoxLayout;
    isolation->setSpacing(4);
    rows->addLayout(isolation);
    voiceIsolation_ = new QCheckBox(KestrelRoom::tr("Voice Isolation"), section);
    isolation->addWidget(voiceIsolation_);
    isolation->addWidget(new Footnote(
        KestrelRoom::tr(
            "Focuses microphone recordings on whoever is closest to the microphone. Steady "
            "background noise is suppressed, which also changes the saved recording. Voices "
            "farther away — a TV, a conversation across the room — are filtered out of the "
            "transcript, while the recording keeps them."),
        section));
    connect(voiceIsolation_, &QCheckBox::toggled, this,
            [this](bool on) { capture_->setVoiceIsolation(on); });
    auto followIsolation = [this] {
        // setChecked emits toggled when the state changes, so without the blocker showing the
        // model's value would write it straight back to the model.
        const QSignalBlocker block(voiceIsolation_);
        voiceIsolation_->setChecked(capture_->voiceIsolation());
    };
    onCapture(capture_, this, {CaptureViewModel::Field::voiceIsolation}, followIsolation);
    // Shows the model's present value at once rather than waiting for its first change.
    followIsolation();

    auto* page = new QVBoxLayout(this);
    page->addWidget(section);
    page->addWidget(
        new Footnote(KestrelRoom::tr("These apply to the Microphone input source only."), this));
    page->addStretch(1);
    // No monitor is set yet, so this gives the button its first caption, Test Microphone.
    followMonitor();
}

QString AudioInputPage::noSoundSettingsMessage() {
    return KestrelRoom::tr(
        "No sound settings program was found. Install one, such as PulseAudio Volume Control "
        "(pavucontrol), or use your desktop's settings.");
}

void AudioInputPage::setMonitor(kr::AudioInputMonitor* monitor) {
    if (monitor == monitor_)
        return;
    // The old monitor may live on, and its signals would still reach this page. On the first call
    // both handles are empty, and disconnecting an empty handle does nothing.
    disconnect(runningConnection_);
    disconnect(unavailableConnection_);
    monitor_ = monitor;
    levelRow_->setMonitor(monitor);
    if (monitor) {
        runningConnection_ = connect(monitor, &kr::AudioInputMonitor::runningChanged, this,
                                     &AudioInputPage::followMonitor);
        unavailableConnection_ = connect(monitor, &kr::AudioInputMonitor::unavailableChanged, this,
                                         &AudioInputPage::followMonitor);
    }
    // A new monitor may already be running when it is handed over, so its state is read now
    // instead of at its next signal.
    followMonitor();
}

// The state at the moment of the press decides: a running test stops, anything
// else (idle, or refused before) starts it again.
void AudioInputPage::toggleTest() {
    // monitor_ is a QPointer, so this also covers a monitor destroyed since it was set.
    if (!monitor_)
        return;
    if (monitor_->isRunning())
        monitor_->stop();
    else
        monitor_->start();
}

// Serves both monitor signals but reads only isRunning: idle, unavailable and absent monitors all
// give the same caption.
void AudioInputPage::followMonitor() {
    const bool running = monitor_ && monitor_->isRunning();
    test_->setText(running ? KestrelRoom::tr("Stop Test") : KestrelRoom::tr("Test Microphone"));
}

} // namespace kr::ui
