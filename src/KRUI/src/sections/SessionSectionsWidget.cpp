/*
 * Lays out a transcript and a briefing section in one split, each with a heading row, a search bar
 * and a painted box, and decides what each box shows. The setters store their state and leave the
 * choice of page, tag and divider to showTranscriptPage(), showBriefingPage() and refreshTag(),
 * which work it out from all the stored state, so the setters can come in any order. Panes and
 * panels handed in belong to this widget, which deletes them when they are replaced. The split's
 * share is read from the defaults at construction and written back as the divider reports it.
 */
#include "sections/SessionSectionsWidget.h"

#include "KRCore/Messages.h"
#include "KRCore/UserDefaults.h"
#include "text/TranscriptSearchModel.h"
#include "KRUI/ModelAdvice.h"
#include "text/ParagraphColumn.h"
#include "text/SectionSplit.h"
#include "text/SectionSplitLayout.h"
#include "text/TextKit.h"
#include "text/TranscriptSearchBar.h"
#include "translation/SpokenLanguageTag.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace kr::ui {

namespace {

// The group box of a section: a lightly tinted, rounded field under its
// heading. Painted rather than styled, so it follows palette changes; the
// painting is kept as an opaque picture of the box on the window's colour and
// made again only when the size or the palette changes, because an
// antialiased path the size of half the window costs more than the text that
// is drawn over it on every update of a live transcript.
class SectionBox : public QFrame {
public:
    explicit SectionBox(QWidget* parent = nullptr) : QFrame(parent) {
        setFrameShape(QFrame::NoFrame);
        // Qt no longer clears the background, so paintEvent() has to cover every pixel it is asked
        // for. The picture is opaque for that reason.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        const qreal ratio = devicePixelRatioF();
        // The ratio is checked as well as the size: a move to a screen of another scale can leave
        // the size alone and still needs a new picture.
        if (picture_.isNull() || picture_.deviceIndependentSize() != QSizeF(size()) ||
            picture_.devicePixelRatio() != ratio)
            draw(ratio);
        QPainter painter(this);
        // The target is in widget coordinates and the source in the picture's own pixels. At a
        // ratio of 2, an update of 100 by 50 at (10, 20) copies 200 by 100 from (20, 40).
        painter.drawPixmap(
            event->rect(), picture_,
            QRectF(QPointF(event->rect().topLeft()) * ratio, QSizeF(event->rect().size()) * ratio));
    }
    void changeEvent(QEvent* event) override {
        QFrame::changeEvent(event);
        // A null picture makes the next paint draw it again in the new colours.
        if (event->type() == QEvent::PaletteChange)
            picture_ = QPixmap();
    }

private:
    void draw(qreal ratio) {
        picture_ = QPixmap((QSizeF(size()) * ratio).toSize());
        picture_.setDevicePixelRatio(ratio);
        // This also fills the corners outside the rounded path, which would otherwise be
        // undefined.
        picture_.fill(palette().color(QPalette::Window));
        QPainter painter(&picture_);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = palette().color(QPalette::WindowText);
        fill.setAlphaF(0.035f);
        QColor stroke = palette().color(QPalette::WindowText);
        stroke.setAlphaF(0.12f);
        QPainterPath path;
        // The half-pixel inset puts the 1 px stroke wholly inside the widget; on the bare edge,
        // half of it would be cut off.
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        painter.fillPath(path, fill);
        painter.setPen(QPen(stroke, 1));
        painter.drawPath(path);
    }

    QPixmap picture_;
};

QHBoxLayout* headingRow(QWidget* row) {
    auto* layout = new QHBoxLayout(row);
    // 2 points above the heading and 5 below it, between it and its box.
    layout->setContentsMargins(0, 2, 0, 5);
    layout->setSpacing(8);
    layout->setAlignment(SectionSplitLayout::headingAlignment);
    return layout;
}

// Both roles are set so that the colour holds whichever of them the label draws its text with.
void setTextColour(QLabel* label, const QColor& colour) {
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, colour);
    p.setColor(QPalette::Text, colour);
    label->setPalette(p);
}

} // namespace

SessionSectionsWidget::SessionSectionsWidget(std::shared_ptr<UserDefaults> defaults,
                                             const QString& shareKey, QWidget* parent)
    : QWidget(parent), defaults_(std::move(defaults)), shareKey_(shareKey),
      transcriptSearch_(new TranscriptSearchModel(this)),
      briefingSearch_(new TranscriptSearchModel(this)) {
    // --- the transcript section: its heading row, its box, the error line
    auto* transcriptSection = new QWidget;
    // The widgets below are made without a parent; the layout or stack they are added to gives
    // them one, and with it an owner.
    auto* transcriptColumn = new QVBoxLayout(transcriptSection);
    transcriptColumn->setContentsMargins(0, 0, 0, 0);
    transcriptColumn->setSpacing(0);

    auto* transcriptRow = new QWidget;
    auto* row = headingRow(transcriptRow);
    transcriptHeading_ = new QLabel(KestrelRoom::tr("Transcript"));
    transcriptHeading_->setObjectName(QStringLiteral("transcript-heading"));
    spokenTag_ = new SpokenLanguageTag;
    spokenTag_->hide();
    transcriptBar_ = new TranscriptSearchBar(transcriptSearch_);
    // find() chooses between both bars, so this callback can also move the focus over to the
    // briefing.
    transcriptBar_->setOnFind([this] { find(); });
    row->addWidget(transcriptHeading_);
    row->addWidget(spokenTag_);
    // The stretch pushes the search bar to the far end, and the 12 points are the least gap left
    // when the row gets narrow.
    row->addSpacing(12);
    row->addStretch(1);
    row->addWidget(transcriptBar_);
    transcriptColumn->addWidget(transcriptRow);

    transcriptBox_ = new SectionBox;
    transcriptBox_->setObjectName(QStringLiteral("transcript-box"));
    auto* transcriptBoxLayout = new QVBoxLayout(transcriptBox_);
    transcriptBoxLayout->setContentsMargins(4, 4, 4, 4);
    transcriptStack_ = new QStackedWidget;
    column_ = new ParagraphColumn;
    // A fixed page for the translation, so that setTranscriptTranslation() can replace the panes
    // without touching the stack.
    translationHost_ = new QWidget;
    auto* hostLayout = new QVBoxLayout(translationHost_);
    hostLayout->setContentsMargins(0, 0, 0, 0);
    transcriptStack_->addWidget(column_);
    transcriptStack_->addWidget(translationHost_);
    transcriptBoxLayout->addWidget(transcriptStack_);
    // The box is the one item with a stretch. The labels below it take no height while hidden, and
    // take theirs from the box when shown.
    transcriptColumn->addWidget(transcriptBox_, 1);

    // The error sits 8 points under the box, in the caption style, red and
    // selectable so that it can be copied.
    lag_ = new QLabel;
    lag_->setObjectName(QStringLiteral("transcript-lag"));
    lag_->setWordWrap(true);
    lag_->setContentsMargins(0, 8, 0, 0);
    lag_->hide();
    transcriptColumn->addWidget(lag_);
    error_ = new QLabel;
    error_->setObjectName(QStringLiteral("capture-error"));
    error_->setWordWrap(true);
    error_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    error_->setContentsMargins(0, 8, 0, 0);
    error_->hide();
    transcriptColumn->addWidget(error_);

    // --- the briefing section: its heading row and its box
    auto* briefingSection = new QWidget;
    auto* briefingColumn = new QVBoxLayout(briefingSection);
    briefingColumn->setContentsMargins(0, 0, 0, 0);
    briefingColumn->setSpacing(0);

    auto* briefingRow = new QWidget;
    auto* brow = headingRow(briefingRow);
    briefingHeading_ = new QLabel(KestrelRoom::tr("Briefing"));
    briefingHeading_->setObjectName(QStringLiteral("briefing-heading"));
    briefingBar_ = new TranscriptSearchBar(briefingSearch_);
    brow->addWidget(briefingHeading_);
    brow->addSpacing(12);
    brow->addStretch(1);
    brow->addWidget(briefingBar_);
    briefingColumn->addWidget(briefingRow);

    briefingBox_ = new SectionBox;
    briefingBox_->setObjectName(QStringLiteral("briefing-box"));
    auto* briefingBoxLayout = new QVBoxLayout(briefingBox_);
    briefingBoxLayout->setContentsMargins(0, 0, 0, 0);
    briefingStack_ = new QStackedWidget;
    briefingBody_ = new QWidget;
    auto* body = new QVBoxLayout(briefingBody_);
    body->setContentsMargins(4, 4, 4, 4);
    body->setSpacing(8);
    divider_ = new QFrame;
    divider_->setFrameShape(QFrame::HLine);
    divider_->setFrameShadow(QFrame::Plain);
    divider_->hide();
    // The divider fixes the order of the body: setBriefingPanel() inserts its panel at index 0,
    // above it, and setBriefingTranslation() appends its panes below it.
    body->addWidget(divider_);
    notice_ = new QLabel(ModelAdvice::languageModelNotice());
    notice_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    notice_->setObjectName(QStringLiteral("no-briefing-model"));
    notice_->setAlignment(Qt::AlignTop | Qt::AlignLeading);
    notice_->setWordWrap(true);
    notice_->setContentsMargins(4, 4, 4, 4);
    briefingStack_->addWidget(briefingBody_);
    briefingStack_->addWidget(notice_);
    briefingBoxLayout->addWidget(briefingStack_);
    briefingColumn->addWidget(briefingBox_, 1);

    split_ = new SectionSplit(transcriptSection, briefingSection);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(split_);

    // Done before the connection below, so restoring the share writes nothing back. Without
    // defaults the split keeps the share it starts with.
    if (defaults_)
        split_->setShare(storedShare(*defaults_, shareKey_));
    // Every share the divider writes is held like a stored one before it is
    // kept, so what the user sees is what a relaunch reads back.
    connect(split_, &SectionSplit::shareWritten, this, [this](double share) {
        // A share within the limits comes back unchanged, so the split is only moved when it was
        // outside them. This also ends the exchange if setShare() reports the corrected share in
        // turn.
        const double held = heldShare(share);
        if (held != share)
            split_->setShare(held);
        if (defaults_)
            defaults_->set(shareKey_, held);
    });

    for (TranscriptSearchModel* search : {transcriptSearch_, briefingSearch_}) {
        connect(search, &TranscriptSearchModel::queryChanged, this,
                &SessionSectionsWidget::searchChanged);
        connect(search, &TranscriptSearchModel::stepChanged, this,
                &SessionSectionsWidget::searchChanged);
    }
    // The setters return early when their value is unchanged, so the first pages, fonts and
    // colours have to be put in place here.
    showTranscriptPage();
    showBriefingPage();
    restyle();
}

SessionSectionsWidget::~SessionSectionsWidget() = default;

double SessionSectionsWidget::heldShare(double share) {
    // NaN would pass through std::clamp. An infinite share also gets the default here rather than
    // the nearest limit.
    if (!std::isfinite(share))
        return SectionSplitLayout::defaultShare;
    return std::clamp(share, minimumShare, maximumShare);
}

double SessionSectionsWidget::storedShare(const UserDefaults& defaults, const QString& key) {
    // A missing key gives the default, and a stored share outside the limits is moved to the
    // nearer one.
    return heldShare(defaults.doubleValue(key).value_or(SectionSplitLayout::defaultShare));
}

// A base of 13 points gives 15, and one of 10 gives about 11.5. A font set in pixels has no point
// size (it reports -1), so it keeps its size and only gains the weight.
QFont SessionSectionsWidget::headingFont(const QFont& base) {
    QFont font = base;
    // The title style sits two steps above the body text (15 over 13 points).
    if (base.pointSizeF() > 0)
        font.setPointSizeF(base.pointSizeF() * 15.0 / 13.0);
    font.setWeight(QFont::DemiBold);
    return font;
}

void SessionSectionsWidget::setTranslationActive(bool active) {
    if (translationActive_ == active)
        return;
    translationActive_ = active;
    showTranscriptPage();
    refreshTag();
}

void SessionSectionsWidget::setSpokenLanguage(const std::optional<QString>& code) {
    spokenLanguage_ = code;
    refreshTag();
}

void SessionSectionsWidget::refreshTag() {
    // The tag belongs to the untranslated transcript. The language is remembered while a
    // translation is active, so the tag returns by itself when the translation ends.
    const bool shows = !translationActive_ && spokenLanguage_ && !spokenLanguage_->isEmpty();
    if (shows)
        spokenTag_->setCode(*spokenLanguage_);
    spokenTag_->setVisible(shows);
}

// No value hides the label and leaves its last text in it. An empty text still shows it, unlike in
// setError(). The comparison spares a new layout when the same text is set again and again.
void SessionSectionsWidget::setLag(const std::optional<QString>& text) {
    if (text && lag_->text() != *text)
        lag_->setText(*text);
    lag_->setVisible(text.has_value());
}

// An empty message counts as none. The old text is cleared as well as hidden, so a past error does
// not stay in the label.
void SessionSectionsWidget::setError(const std::optional<QString>& message) {
    const bool shows = message && !message->isEmpty();
    if (shows && error_->text() != *message)
        error_->setText(*message);
    else if (!shows && !error_->text().isEmpty())
        error_->clear();
    error_->setVisible(shows);
}

void SessionSectionsWidget::setTranscriptResults(const TranscriptSearchResults& results) {
    transcriptBar_->setResults(results);
}

void SessionSectionsWidget::setBriefingResults(const TranscriptSearchResults& results) {
    briefingBar_->setResults(results);
}

void SessionSectionsWidget::setTranscriptTranslation(QWidget* panes) {
    // The same panes must stop here, or the delete below would destroy the very widget being set.
    if (panes == transcriptTranslation_)
        return;
    // Takes the old panes out of the host's layout too. The caller must not use them after this;
    // passing null just removes them.
    delete transcriptTranslation_;
    transcriptTranslation_ = panes;
    if (panes)
        translationHost_->layout()->addWidget(panes);
    showTranscriptPage();
}

void SessionSectionsWidget::setBriefingPanel(QWidget* panel) {
    if (panel == briefingPanel_)
        return;
    delete briefingPanel_;
    briefingPanel_ = panel;
    if (panel) {
        // The new panel starts with all the spare height; showBriefingPage() below corrects the
        // stretch if the translation is showing.
        static_cast<QVBoxLayout*>(briefingBody_->layout())->insertWidget(0, panel, 1);
        // A layout leaves an explicitly hidden widget hidden, so the panel is shown here.
        panel->show();
    }
    showBriefingPage();
}

void SessionSectionsWidget::setBriefingTranslation(QWidget* panes) {
    if (panes == briefingTranslation_)
        return;
    delete briefingTranslation_;
    briefingTranslation_ = panes;
    if (panes)
        briefingBody_->layout()->addWidget(panes);
    // Decides whether the new panes are visible at all: without setBriefingSplitVisible(true) they
    // stay hidden below the panel.
    showBriefingPage();
}

void SessionSectionsWidget::setBriefingAvailable(bool available) {
    if (briefingAvailable_ == available)
        return;
    briefingAvailable_ = available;
    showBriefingPage();
}

void SessionSectionsWidget::setBriefingSplitVisible(bool visible) {
    if (briefingSplitVisible_ == visible)
        return;
    briefingSplitVisible_ = visible;
    showBriefingPage();
}

void SessionSectionsWidget::showTranscriptPage() {
    // An active translation without panes still shows the original column;
    // setTranscriptTranslation() switches the page when the panes come.
    const bool panes = translationActive_ && transcriptTranslation_;
    transcriptStack_->setCurrentWidget(panes ? translationHost_ : static_cast<QWidget*>(column_));
}

void SessionSectionsWidget::showBriefingPage() {
    // Asked for again each time, so the notice gives the present advice and not the one from
    // construction.
    if (!briefingAvailable_)
        notice_->setText(ModelAdvice::languageModelNotice());
    briefingStack_->setCurrentWidget(briefingAvailable_ ? briefingBody_
                                                        : static_cast<QWidget*>(notice_));
    // Both are needed: panes without the flag stay hidden, and the flag without panes would leave
    // a divider with nothing under it.
    const bool split = briefingSplitVisible_ && briefingTranslation_;
    divider_->setVisible(split);
    if (briefingTranslation_)
        briefingTranslation_->setVisible(split);
    // The panel gives the translation the room once it shows; before, it
    // takes all of it.
    if (auto* body = static_cast<QVBoxLayout*>(briefingBody_->layout()); briefingPanel_) {
        // Reached only with a panel. If the translation was set first, the call from
        // setBriefingPanel() hands out both factors later.
        body->setStretchFactor(briefingPanel_, split ? 0 : 1);
        if (briefingTranslation_)
            body->setStretchFactor(briefingTranslation_, split ? 1 : 0);
    }
}

// The first call goes to the transcript's bar, the next one to the briefing's, and one made from
// there returns to the transcript's.
void SessionSectionsWidget::find() {
    if (transcriptBar_->isFocused())
        briefingBar_->setFocused(true);
    else
        transcriptBar_->setFocused(true);
}

void SessionSectionsWidget::restyle() {
    // Sizes are worked out from this widget's own font each time, never from the labels' present
    // fonts, so repeated calls do not make the headings grow.
    const QFont heading = headingFont(font());
    transcriptHeading_->setFont(heading);
    briefingHeading_->setFont(heading);
    // The caption is 10 points for a body of 13; as with the heading, a font set in pixels keeps
    // its size.
    QFont caption = font();
    if (caption.pointSizeF() > 0)
        caption.setPointSizeF(caption.pointSizeF() * 10.0 / 13.0);
    error_->setFont(caption);
    setTextColour(error_, QColor(Qt::red));
    setTextColour(notice_, textkit::secondaryLabel(palette()));
    // A separator's weight, not a rule's.
    QPalette rule = divider_->palette();
    // Taken from the current text colour, so the line stays a faint version of it in light and
    // dark palettes.
    QColor line = palette().color(QPalette::WindowText);
    line.setAlphaF(0.15f);
    rule.setColor(QPalette::WindowText, line);
    divider_->setPalette(rule);
}

void SessionSectionsWidget::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The labels carry fonts and colours of their own and would not follow such a change fully.
    // restyle() alters only child widgets, so it does not set off this event again.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange)
        restyle();
}

} // namespace kr::ui
