/*
 * Draws one State as a narrow column and reports clicks as signals. The constructor builds the
 * widgets, sets the fixed texts with retitle() and ends in show(), the single path by which a
 * state reaches them. show() stores the state, fills the widgets, has restyle() colour them from
 * the stored tone, and then fits the height to the content. Language and palette changes run
 * retitle() or restyle() again without a new state.
 */
#include "tray/TrayPanel.h"

#include "KRCore/Messages.h"
#include "KRUI/DisplayNames.h"
#include "kit/CaptureStatusIndicator.h"
#include "kit/Icons.h"
#include "kit/ImportProgressIndicator.h"
#include "kit/Palette.h"
#include "livebar/LiveCaptureControls.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace kr::ui {

namespace {

// A row of the lower block: symbol, title, and a soft highlight under the
// pointer. The whole row, empty space included, takes the click.
class MenuRow final : public QAbstractButton {
public:
    // Keeps the title's key rather than its text, so that retitle() can look the text up again
    // after a language change.
    MenuRow(QString titleKey, QString symbol, QWidget* parent)
        : QAbstractButton(parent), titleKey_(std::move(titleKey)), symbol_(std::move(symbol)) {
        setAttribute(Qt::WA_Hover);
        // Tab reaches the row, but a click does not give it the focus, so the highlight does not
        // stay behind after a click.
        setFocusPolicy(Qt::TabFocus);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        retitle();
    }
    void retitle() {
        setText(message(titleKey_));
        setAccessibleName(text());
        // The text's width is part of sizeHint(), so the layout must ask for it again.
        updateGeometry();
    }
    QSize sizeHint() const override {
        const QFontMetrics fm(font());
        // Margin, icon box, gap, text and margin across: a text 100 wide gives 142. Down, the
        // taller of text and icon box with 6 on both sides: a font 17 high gives 29.
        return {8 + 18 + 8 + fm.horizontalAdvance(text()) + 8, 6 + std::max(fm.height(), 16) + 6};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The focus draws the same highlight as the pointer, so keyboard users can see which row
        // is chosen.
        if (underMouse() || hasFocus()) {
            // A tenth of the text colour stands out from the background in light and dark palettes
            // alike.
            QColor fill = palette().color(QPalette::WindowText);
            fill.setAlphaF(0.1);
            p.setPen(Qt::NoPen);
            p.setBrush(fill);
            p.drawRoundedRect(QRectF(rect()), 6, 6);
        }
        const int h = height();
        const QRect iconBox(8, 0, 18, h);
        const QSize iconSize(14, 14);
        const QPixmap icon = Icons::pixmap(symbol_, iconSize, Palette::secondaryLabel(palette()),
                                           devicePixelRatioF());
        // The box covers x 8 to 25 and its integer centre is 16, so the icon starts at 16 - 7 + 1
        // = 10 and ends at 23, two pixels from either side. Without the + 1 it would sit one pixel
        // to the left.
        p.drawPixmap(QRect(QPoint(iconBox.center().x() - iconSize.width() / 2 + 1,
                                  (h - iconSize.height()) / 2),
                           iconSize),
                     icon);
        p.setPen(palette().color(QPalette::WindowText));
        // The text starts at 34 and leaves 8 free on the right, hence 42 off the width. These
        // numbers must change together with those in sizeHint().
        p.drawText(QRect(8 + 18 + 8, 0, width() - 42, h), Qt::AlignVCenter | Qt::AlignLeft, text());
    }
    void enterEvent(QEnterEvent* e) override {
        update();
        QAbstractButton::enterEvent(e);
    }
    void leaveEvent(QEvent* e) override {
        update();
        QAbstractButton::leaveEvent(e);
    }

private:
    QString titleKey_;
    QString symbol_;
};

QPushButton* makeSegment(QWidget* parent) {
    auto* b = new QPushButton(parent);
    b->setCheckable(true);
    b->setFocusPolicy(Qt::TabFocus);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return b;
}

} // namespace

// Builds from top to bottom: the region with status, source, buttons and error, then the divider,
// then the three rows. The pointers that show(), retitle() and restyle() use must all be set
// before the last two calls.
TrayPanel::TrayPanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("trayPanel"));
    setFixedWidth(kWidth);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* region = new QWidget(this);
    region_ = region;
    auto* regionLayout = new QVBoxLayout(region);
    regionLayout->setContentsMargins(12, 12, 12, 10);
    regionLayout->setSpacing(10);

    auto* statusLine = new QHBoxLayout;
    statusLine->setSpacing(6);
    auto* mark = new QLabel(region);
    mark->setPixmap(Icons::pixmap(QStringLiteral("waveform"), QSize(16, 16),
                                  palette().color(QPalette::WindowText), devicePixelRatioF()));
    title_ = new QLabel(region);
    QFont headline = title_->font();
    headline.setWeight(QFont::DemiBold);
    title_->setFont(headline);
    indicator_ = new CaptureStatusIndicator(StatusGlyph::dot, Palette::secondaryLabel(palette()),
                                            kGlyphSize, QString(), region);
    statusText_ = new QLabel(region);
    QFont caption = statusText_->font();
    caption.setPointSizeF(caption.pointSizeF() * 0.85);
    statusText_->setFont(caption);
    progress_ = new ImportProgressIndicator(true, region);
    statusLine->addWidget(mark);
    statusLine->addWidget(title_);
    statusLine->addStretch(1);
    statusLine->addWidget(indicator_);
    statusLine->addWidget(statusText_);
    statusLine->addWidget(progress_);
    regionLayout->addLayout(statusLine);

    auto* picker = new QHBoxLayout;
    picker->setSpacing(0);
    system_ = makeSegment(region);
    microphone_ = makeSegment(region);
    sources_ = new QButtonGroup(this);
    sources_->setExclusive(true);
    // The enum value serves as the button's id, so the click handler can turn the id straight back
    // into a source.
    sources_->addButton(system_, int(AudioSource::system));
    sources_->addButton(microphone_, int(AudioSource::microphone));
    system_->setChecked(true);
    picker->addWidget(system_);
    picker->addWidget(microphone_);
    regionLayout->addLayout(picker);
    connect(sources_, &QButtonGroup::idClicked, this, [this](int id) {
        const auto chosen = AudioSource(id);
        // The click has already moved the check mark, so it is put back on the source in state_.
        // With system in use and microphone clicked, system stays checked while microphone is
        // asked for; the mark moves when show() brings a state that says so. idClicked answers
        // clicks only, so setChecked() here and in show() does not call this handler again.
        sourceSegment(state_.source)->setChecked(true);
        if (chosen != state_.source)
            emit sourceChosen(chosen);
    });

    controls_ = new LiveCaptureControls(CaptureRowVariant::panel, region);
    regionLayout->addWidget(controls_);
    connect(controls_, &LiveCaptureControls::actionRequested, this, &TrayPanel::actionRequested);

    error_ = new QLabel(region);
    error_->setWordWrap(true);
    QFont small = error_->font();
    small.setPointSizeF(small.pointSizeF() * 0.8);
    error_->setFont(small);
    // Every line of the message shows, however many: a warning cut after its
    // second line (the sleep warning takes three) leaves half a sentence. The
    // panel grows to hold it.
    error_->hide();
    regionLayout->addWidget(error_);
    outer->addWidget(region);

    auto* dividerBox = new QHBoxLayout;
    dividerBox->setContentsMargins(8, 0, 8, 0);
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setForegroundRole(QPalette::Mid);
    dividerBox->addWidget(divider);
    outer->addLayout(dividerBox);

    auto* rows = new QVBoxLayout;
    rows->setContentsMargins(8, 6, 8, 6);
    rows->setSpacing(2);
    auto* viewLive =
        new MenuRow(QStringLiteral("View Live Session"), QStringLiteral("waveform"), this);
    auto* settings = new MenuRow(QStringLiteral("Settings…"), QStringLiteral("gearshape"), this);
    auto* quit = new MenuRow(QStringLiteral("Quit Kestrel Room"), QStringLiteral("power"), this);
    viewLive_ = viewLive;
    settings_ = settings;
    quit_ = quit;
    rows->addWidget(viewLive);
    rows->addWidget(settings);
    rows->addWidget(quit);
    outer->addLayout(rows);
    connect(viewLive, &QAbstractButton::clicked, this, &TrayPanel::viewLiveSessionRequested);
    connect(settings, &QAbstractButton::clicked, this, &TrayPanel::settingsRequested);
    connect(quit, &QAbstractButton::clicked, this, &TrayPanel::quitRequested);

    // The texts come first because show() measures the height with them in place.
    retitle();
    show(state_);
}

// A source other than microphone maps to the system segment, so the result is not null once the
// panel is built.
QPushButton* TrayPanel::sourceSegment(AudioSource source) const {
    return source == AudioSource::microphone ? microphone_ : system_;
}

QColor TrayPanel::color(StatusTone tone, const QPalette& palette) {
    switch (tone) {
    case StatusTone::caution:
        // Parts of full intensity: about 255, 149, 0 on the usual scale.
        return QColor::fromRgbF(1.0f, 0.584f, 0.0f);
    case StatusTone::active:
        return QColor::fromRgbF(1.0f, 0.231f, 0.188f);
    case StatusTone::refining:
        return Palette::capturePurple();
    case StatusTone::quiet:
        return Palette::secondaryLabel(palette);
    }
    // Reached only by a value outside the enum, which is coloured as quiet.
    return Palette::secondaryLabel(palette);
}

void TrayPanel::show(const State& state) {
    // Stored before anything else, since restyle() takes the tone from state_ and not from the
    // argument.
    state_ = state;
    indicator_->setGlyph(state.status.glyph);
    indicator_->setLabel(state.status.description);
    // The word when there is one; else the elapsed time unless an import runs.
    if (state.status.word)
        statusText_->setText(*state.status.word);
    else if (state.status.showsElapsed)
        statusText_->setText(state.elapsedText);
    else
        statusText_->clear();
    // An empty label is hidden so that it leaves no extra spacing in the status line.
    statusText_->setVisible(!statusText_->text().isEmpty());
    progress_->setFraction(state.importFraction);
    // The group is exclusive, so checking one segment unchecks the other.
    sourceSegment(state.source)->setChecked(true);
    system_->setEnabled(state.sourceEnabled);
    microphone_->setEnabled(state.sourceEnabled);
    controls_->setRow(state.row);
    error_->setText(state.lastError.value_or(QString()));
    // A hidden label takes no room in the layout, so the panel shrinks again once the error is
    // gone.
    error_->setVisible(state.lastError.has_value());
    restyle();
    // The height follows the content (the width is fixed), whether the panel
    // is a window of its own or sits in another.
    region_->updateGeometry();
    // Drops the sizes the layout has cached and lays it out anew; otherwise the height below could
    // still be that of the previous state.
    layout()->invalidate();
    layout()->activate();
    // The height of a wrapped label depends on its width, so a layout holding one is asked for its
    // height at kWidth. The plain size hint would assume another width and could cut lines off or
    // leave a gap.
    const int height = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(kWidth)
                                                     : layout()->totalSizeHint().height();
    setFixedHeight(height);
}

// Takes its colours from the current palette, so it has to run after a palette change as well as
// after a change of tone.
void TrayPanel::restyle() {
    indicator_->setColor(color(state_.status.tone, palette()));
    Palette::useSecondaryText(statusText_, palette());
    // Starts from the label's own palette and replaces only the text colour, leaving its other
    // roles alone.
    QPalette red = error_->palette();
    red.setColor(QPalette::WindowText, color(StatusTone::active, palette()));
    error_->setPalette(red);
}

// Covers the texts that do not come from a State; those keep their wording until the next show().
void TrayPanel::retitle() {
    title_->setText(KestrelRoom::tr("Kestrel Room"));
    system_->setText(audioSourceName(rawValue(AudioSource::system)));
    microphone_->setText(audioSourceName(rawValue(AudioSource::microphone)));
    const QString label = KestrelRoom::tr("Input Source");
    system_->setAccessibleDescription(label);
    microphone_->setAccessibleDescription(label);
    for (auto* row : {viewLive_, settings_, quit_})
        static_cast<MenuRow*>(row)->retitle();
}

void TrayPanel::showEvent(QShowEvent* event) {
    // Runs for every show event, including one from the window system when a minimized window is
    // restored, so shown() can come more than once.
    QWidget::showEvent(event);
    emit shown();
}

void TrayPanel::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        retitle();
    if (event->type() == QEvent::PaletteChange)
        restyle();
    QWidget::changeEvent(event);
}

} // namespace kr::ui
