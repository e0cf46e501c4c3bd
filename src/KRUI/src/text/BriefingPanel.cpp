/*
 * Lets the user start, stop, read and copy a briefing that the insight model generates. The
 * widgets are built once in the constructor; after that refresh() works out what is visible and
 * enabled from the model and the panel's own flags, while showOutput() renders the text and
 * decides whether the view follows it. Model signals lead to refresh(), and a changed output goes
 * through showOutput() first. The panel also works without a model, with empty values in place of
 * the model's.
 */
#include "text/BriefingPanel.h"

#include "KRCore/Messages.h"
#include "KRUI/DisplayNames.h"
#include "KRUI/InsightViewModel.h"
#include "KRUI/ModelAdvice.h"
#include "text/BriefingText.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace kr::ui {

namespace {

// A box on the faint fill the panel's notice and output sit on.
class FillBox : public QFrame {
public:
    using QFrame::QFrame;

protected:
    // Replaces the frame's own painting. The fill is the text colour at an opacity of 0.18 × 0.3 =
    // 0.054, so it stays faint on both light and dark palettes.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor fill = palette().color(QPalette::WindowText);
        fill.setAlphaF(0.18f * 0.3f);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 8, 8);
        p.fillPath(path, fill);
    }
};

// Scales in proportion to the base: 13 points become 10, and 26 become 20. The base must be sized
// in points, as pointSizeF() is -1 for a font sized in pixels.
QFont caption(const QFont& base) {
    QFont f = base;
    f.setPointSizeF(base.pointSizeF() * 10.0 / 13.0);
    return f;
}

QPushButton* button(const QString& symbol, const QString& title) {
    auto* b = new QPushButton(textkit::icon(symbol), message(title));
    // Keeps the Enter key from pressing the button when the panel sits in a dialog.
    b->setAutoDefault(false);
    return b;
}

// Changes one role in a copy of the widget's palette and leaves the other colours as they were.
void setTextColour(QWidget* w, const QColor& c) {
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, c);
    w->setPalette(p);
}

} // namespace

// The widgets are created without a parent; adding them to the layouts below hands them to the
// panel, which then deletes them. One that is left out of the layouts would have no owner.
BriefingPanel::BriefingPanel(InsightViewModel* insight, QWidget* parent)
    : QWidget(parent), insight_(insight), picker_(new QComboBox),
      generate_(button(QStringLiteral("sparkles"),
                       QStringLiteral(QT_TRANSLATE_NOOP("KestrelRoom", "Generate")))),
      stop_(button(QStringLiteral("stop.circle"),
                   QStringLiteral(QT_TRANSLATE_NOOP("KestrelRoom", "Stop")))),
      copy_(button(QStringLiteral("doc.on.doc"),
                   QStringLiteral(QT_TRANSLATE_NOOP("KestrelRoom", "Copy")))),
      badge_(new QLabel), noModel_(new QLabel), progressRow_(new QWidget),
      progressLabel_(new QLabel), notice_(new FillBox), noticeIcon_(new QLabel),
      noticeText_(new QLabel), outputBox_(new FillBox), area_(new QScrollArea),
      text_(new BriefingText), thinking_(new QLabel), error_(new QLabel),
      scroll_(new QPropertyAnimation(this)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    picker_->setAccessibleName(KestrelRoom::tr("Type"));
    // "Auto" is entry 0 and carries no data. The handler below tells it from a real type by the
    // invalid variant, and setTypeSelection() relies on its index.
    picker_->addItem(KestrelRoom::tr("Auto"));
    for (RecordingType::Case type : RecordingType::allCases())
        picker_->addItem(name(type), QVariant::fromValue(int(type)));
    picker_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    header->addWidget(picker_);
    header->addWidget(generate_);
    stop_->setProperty("role", QStringLiteral("destructive"));
    header->addWidget(stop_);
    header->addWidget(copy_);
    noModel_->setObjectName(QStringLiteral("draft-needs-model"));
    noModel_->setWordWrap(true);
    noModel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    header->addWidget(noModel_, 1);
    header->addStretch(1);
    badge_->setContentsMargins(8, 2, 8, 2);
    header->addWidget(badge_);
    column->addLayout(header);

    auto* progress = new QHBoxLayout(progressRow_);
    progress->setContentsMargins(0, 0, 0, 0);
    progress->setSpacing(6);
    auto* spinner = new QProgressBar;
    // An empty range makes the bar a busy indicator, as there is no measure of how far the work
    // has come.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(48, 8);
    progress->addWidget(spinner);
    progressLabel_->setFont(caption(font()));
    progress->addWidget(progressLabel_, 1);
    column->addWidget(progressRow_);

    auto* notice = new QHBoxLayout(notice_);
    notice->setContentsMargins(12, 12, 12, 12);
    notice->setSpacing(8);
    noticeText_->setText(KestrelRoom::tr(
        "No section produced content for this recording. Enable more sections for its type in "
        "Settings ▸ Briefing, or try a different type."));
    noticeText_->setWordWrap(true);
    notice->addWidget(noticeIcon_, 0, Qt::AlignTop);
    notice->addWidget(noticeText_, 1);
    column->addWidget(notice_);

    auto* box = new QVBoxLayout(outputBox_);
    box->setContentsMargins(0, 0, 0, 0);
    area_->setFrameShape(QFrame::NoFrame);
    // The content takes the width of the viewport, so the text wraps instead of needing the
    // horizontal bar that is switched off next.
    area_->setWidgetResizable(true);
    area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area_->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    auto* inner = new QVBoxLayout(content);
    inner->setContentsMargins(8, 8, 8, 8);
    inner->setSpacing(0);
    inner->addWidget(text_);
    thinking_->setText(KestrelRoom::tr("Thinking…"));
    inner->addWidget(thinking_);
    inner->addStretch(1);
    area_->setWidget(content);
    // Repeated after setWidget(), which turns auto-fill on for the widget it is given.
    content->setAutoFillBackground(false); // the box's fill shows through
    box->addWidget(area_);
    column->addWidget(outputBox_, 1);

    error_->setFont(caption(font()));
    error_->setWordWrap(true);
    error_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(error_);
    // Takes the spare height while the output box is hidden and so keeps the rows at the top. With
    // the box visible, its stretch of 1 wins over this 0.
    column->addStretch(0);

    // Animates the bar's "value" property; the start and end are set for each jump in
    // scrollToActiveMatch().
    scroll_->setTargetObject(area_->verticalScrollBar());
    scroll_->setPropertyName("value");
    scroll_->setDuration(150);
    scroll_->setEasingCurve(QEasingCurve::OutCubic);
    // Has to be in place before the showOutput() call at the end of the constructor, which calls
    // it.
    followNewest_ = textkit::followNewest(area_, insight_ ? insight_->output() : QString());

    // Fires for a choice by the user only, so setTypeSelection() moves the picker without emitting
    // typeSelectionChanged.
    connect(picker_, &QComboBox::activated, this, [this](int index) {
        const QVariant raw = picker_->itemData(index);
        typeSelection_ = raw.isValid()
                             ? std::optional<RecordingType>(RecordingType::Case(raw.toInt()))
                             : std::nullopt;
        emit typeSelectionChanged(typeSelection_);
    });
    // Transcript, type and language are read at the click, so the latest values set on the panel
    // are used. An absent type stands for "Auto".
    connect(generate_, &QPushButton::clicked, this, [this] {
        if (insight_)
            insight_->generate(transcript_, typeSelection_, spokenLanguage_);
    });
    connect(stop_, &QPushButton::clicked, this, [this] {
        if (insight_)
            insight_->cancel();
    });
    connect(copy_, &QPushButton::clicked, this, [this] {
        if (!insight_)
            return;
        QClipboard* clipboard = QGuiApplication::clipboard();
        clipboard->clear();
        clipboard->setText(insight_->output());
    });
    if (insight_) {
        // Only a changed output needs the text rendered again; the signals connected below affect
        // just the state that refresh() derives.
        connect(insight_, &InsightViewModel::outputChanged, this, [this] {
            showOutput();
            refresh();
        });
        for (auto signal :
             {&InsightViewModel::progressChanged, &InsightViewModel::isGeneratingChanged,
              &InsightViewModel::errorChanged, &InsightViewModel::producedNothingChanged,
              &InsightViewModel::detectedTypeChanged})
            connect(insight_, signal, this, &BriefingPanel::refresh);
    }
    restyle();
    showOutput();
    refresh();
}

void BriefingPanel::setTranscript(const QString& transcript) {
    transcript_ = transcript;
    refresh();
}

void BriefingPanel::setShowsOutput(bool shows) {
    showsOutput_ = shows;
    refresh();
}

void BriefingPanel::setBlocked(bool blocked) {
    blocked_ = blocked;
    refresh();
}

// No refresh, since no widget depends on the language; it is read at the next click on Generate.
void BriefingPanel::setSpokenLanguage(const std::optional<QString>& language) {
    spokenLanguage_ = language;
}

void BriefingPanel::setTypeSelection(std::optional<RecordingType> type) {
    typeSelection_ = type;
    // The entries hold the type as an int, so the search has to use an int too. No type selects
    // entry 0, "Auto".
    picker_->setCurrentIndex(type ? picker_->findData(int(type->value())) : 0);
}

void BriefingPanel::setHighlights(const SearchHighlights& highlights) {
    // Setting equal highlights again must not scroll, or it would pull the reader back to the
    // match after they had moved away.
    if (highlights == highlights_)
        return;
    highlights_ = highlights;
    showOutput();
    // A new active match is brought into view; clearing it leaves the view
    // where it is.
    if (highlights_.activeIndex)
        scrollToActiveMatch();
}

// Passes the new hold state on at once and does not wait for the next piece of output.
void BriefingPanel::setSearching(bool searching) {
    searching_ = searching;
    if (insight_)
        followNewest_(insight_->output(), holdsPlace());
}

bool BriefingPanel::holdsPlace() const {
    // Only a briefing being written follows its newest line; a finished or
    // stored one stays where the reader is (at its top when it opens).
    return searching_ || !insight_ || !insight_->isGenerating();
}

void BriefingPanel::showOutput() {
    const QString output = insight_ ? insight_->output() : QString();
    // The text is set before the view is told to follow, so that the following works on the new
    // content.
    text_->set(output, highlights_, matchID());
    followNewest_(output, holdsPlace());
}

void BriefingPanel::scrollToActiveMatch() {
    const QWidget* anchor = text_->anchor();
    // Without an anchor widget for the match there is nowhere to scroll to.
    if (!anchor || !area_->widget())
        return;
    // The text may just have been rebuilt by showOutput(). Activating the layout places the
    // widgets now; otherwise mapTo() could give a position from before the change.
    area_->widget()->layout()->activate();
    const int y = anchor->mapTo(area_->widget(), QPoint(0, 0)).y();
    QScrollBar* bar = area_->verticalScrollBar();
    // Puts the top of the anchor in the middle of the viewport as far as the bar allows. With a
    // viewport 400 high, an anchor at 900 gives 700; one at 100 gives -100, which is clamped to
    // the bar's minimum.
    const int target =
        std::clamp(y - area_->viewport()->height() / 2, bar->minimum(), bar->maximum());
    scrollTarget_ = target;
    // Ends a jump still under way, so the new one starts from where the bar is now.
    scroll_->stop();
    scroll_->setStartValue(bar->value());
    scroll_->setEndValue(target);
    scroll_->start();
}

// Works out every state afresh and keeps nothing between calls, so it can run after any change and
// in any order. A new condition for showing a widget belongs here and not in the setters.
void BriefingPanel::refresh() {
    const bool generating = insight_ && insight_->isGenerating();
    const QString output = insight_ ? insight_->output() : QString();
    const QString progress = insight_ ? insight_->progress() : QString();
    const bool nothing = insight_ && insight_->producedNothing();
    const auto detected = insight_ ? insight_->detectedType() : std::nullopt;
    const auto error = insight_ ? insight_->error() : std::nullopt;

    // Without an engine nothing can be drafted: the notice says why where the
    // draft would be asked for, and whatever is stored stays readable.
    const bool drafts = insight_ && insight_->isAvailable();
    picker_->setVisible(drafts);
    generate_->setVisible(drafts);
    noModel_->setVisible(!drafts);
    if (!drafts)
        noModel_->setText(ModelAdvice::languageModelNotice());
    picker_->setEnabled(!generating);
    // Needs an available engine, no run in progress, a transcript that is not empty, and a panel
    // that is not blocked. The setters for the last two call refresh() for this reason.
    generate_->setEnabled(drafts && !generating && !transcript_.isEmpty() && !blocked_);
    stop_->setVisible(generating);
    copy_->setVisible(!output.isEmpty());
    // A type detected during a run stays hidden until the run has ended.
    badge_->setVisible(detected.has_value() && !generating);
    if (detected)
        badge_->setText(name(*detected));

    progressRow_->setVisible(generating && !progress.isEmpty());
    progressLabel_->setText(progress);
    notice_->setVisible(showsOutput_ && nothing);
    // The box appears as soon as a run starts, showing "Thinking…" while the output is empty. A
    // run that ends without output hides it again.
    outputBox_->setVisible(showsOutput_ && (generating || !output.isEmpty()));
    // Text and "Thinking…" exclude each other: exactly one of them is meant to show inside the
    // box.
    text_->setVisible(!output.isEmpty());
    thinking_->setVisible(output.isEmpty());
    error_->setVisible(error.has_value());
    error_->setText(error.value_or(QString()));
}

// Sets colours and the badge's font from the panel's own palette and font. They are stored on the
// child widgets, so changeEvent() has to run this again when either changes.
void BriefingPanel::restyle() {
    const QPalette p = palette();
    setTextColour(progressLabel_, textkit::secondaryLabel(p));
    setTextColour(noModel_, textkit::secondaryLabel(p));
    setTextColour(noticeText_, textkit::secondaryLabel(p));
    setTextColour(thinking_, textkit::secondaryLabel(p));
    setTextColour(error_, QColor(Qt::red));
    const QIcon warning =
        textkit::icon(QStringLiteral("exclamationmark.triangle.fill"), textkit::permissionOrange());
    noticeIcon_->setPixmap(warning.pixmap(QSize(16, 16)));
    // Without an icon the label is hidden, so the notice text does not stand beside an empty gap.
    noticeIcon_->setVisible(!warning.isNull());

    QFont badgeFont = caption(font());
    badgeFont.setWeight(QFont::Medium);
    badge_->setFont(badgeFont);
    const QColor accent = p.color(QPalette::Highlight);
    QColor tint = accent;
    tint.setAlphaF(0.15f);
    // Half the badge's height, which gives round ends: the text height plus the vertical margins
    // of 2 above and 2 below. A text 16 high gives (16 + 4) / 2 = 10.
    const int radius = (QFontMetrics(badgeFont).height() + 4) / 2;
    // HexArgb keeps the alpha in the colour's name; the default form would drop it and paint the
    // tint opaque.
    badge_->setStyleSheet(
        QStringLiteral("QLabel { color: %1; background: %2; border-radius: %3px; }")
            .arg(accent.name(QColor::HexArgb), tint.name(QColor::HexArgb))
            .arg(radius));
}

// The base class handles the event first. restyle() changes only child widgets, so it does not
// bring a new palette event back to the panel.
void BriefingPanel::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange)
        restyle();
}

} // namespace kr::ui
