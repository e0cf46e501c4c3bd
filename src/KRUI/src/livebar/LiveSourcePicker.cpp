#include "livebar/LiveSourcePicker.h"

#include "KRCore/Messages.h"
#include "KRUI/DisplayNames.h"
#include "kit/Icons.h"

#include <QButtonGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QToolButton>

namespace kr::ui {

namespace {

QToolButton* makeSegment(const QString& symbol, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setIcon(Icons::get(symbol));
    b->setCheckable(true);
    b->setAutoRaise(false);
    b->setFocusPolicy(Qt::TabFocus);
    b->setIconSize(QSize(16, 16));
    return b;
}

} // namespace

LiveSourcePicker::LiveSourcePicker(QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    system_ = makeSegment(QStringLiteral("speaker.wave.2"), this);
    microphone_ = makeSegment(QStringLiteral("mic"), this);
    group_ = new QButtonGroup(this);
    group_->setExclusive(true);
    group_->addButton(system_, int(AudioSource::system));
    group_->addButton(microphone_, int(AudioSource::microphone));
    layout->addWidget(system_);
    layout->addWidget(microphone_);
    system_->setChecked(true);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(group_, &QButtonGroup::idClicked, this, [this](int id) {
        const auto chosen = AudioSource(id);
        if (chosen == source_)
            return;
        // The model decides; until it says so the shown source stays.
        segment(source_)->setChecked(true);
        emit sourceChosen(chosen);
    });
    retitle();
}

QToolButton* LiveSourcePicker::segment(AudioSource source) const {
    return source == AudioSource::microphone ? microphone_ : system_;
}

QString LiveSourcePicker::help(AudioSource source) {
    return KestrelRoom::tr("Recording from %1 — the source can be changed only while idle")
        .arg(audioSourceName(rawValue(source)));
}

void LiveSourcePicker::setSource(AudioSource source) {
    source_ = source;
    segment(source)->setChecked(true);
    retitle();
}

void LiveSourcePicker::retitle() {
    setAccessibleName(KestrelRoom::tr("Input Source"));
    for (auto source : allAudioSources) {
        const QString name = audioSourceName(rawValue(source));
        segment(source)->setAccessibleName(name);
        segment(source)->setToolTip(help(source_));
    }
    setToolTip(help(source_));
}

void LiveSourcePicker::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        retitle();
    QWidget::changeEvent(event);
}

} // namespace kr::ui
