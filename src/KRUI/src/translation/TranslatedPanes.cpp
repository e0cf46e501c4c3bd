/*
 * Lays out a source text and its translation side by side and keeps both in step with one
 * translation model, either as two paragraph columns or as two scrolling Markdown panes. The
 * constructor builds one layout for good, and widgets of the other stay null, so shared code tests
 * for them. Model signals go through modelChanged(), which updates the header at once and queues a
 * single refresh(); apply() and paragraph clicks refresh directly. refresh() reads the model and
 * the stored fields_ afresh, and shows nothing new without a model.
 */
#include "translation/TranslatedPanes.h"

#include "KRCore/Messages.h"
#include "KRUI/DisplayNames.h"
#include "kit/Palette.h"
#include "text/BriefingText.h"
#include "text/ParagraphColumn.h"
#include "text/TextKit.h"
#include "translation/CapsuleLabel.h"
#include "translation/LanguagePicker.h"
#include "translation/RefineControlView.h"
#include "translation/SpokenLanguageTag.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

namespace kr::ui {

using translation::TranslationModel;

namespace {

const QString activeMatchAnchor = QStringLiteral("briefing-active-match");

// The hairline between the two columns, one device pixel wide, at the leading
// edge of the gap that follows the original.
class ColumnRule final : public QWidget {
public:
    ColumnRule() { setFixedWidth(8); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // The fraction survives because the rectangle is a QRectF: at a pixel ratio of 2 the line
        // is 0.5 wide within the widget's 8, and the rest stays empty as the gap.
        painter.fillRect(QRectF(0, 0, columnRuleWidth(devicePixelRatioF()), height()),
                         palette().color(QPalette::Mid));
    }
};

// The key is looked up here, so callers pass it untranslated; QT_TRANSLATE_NOOP at the call only
// marks the string for collection.
QLabel* title(const QString& key) {
    auto* label = new QLabel(message(key));
    QFont font = CapsuleLabel::captionFont(label->font());
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
    return label;
}

} // namespace

TranslatedPanes::TranslatedPanes(TranslationModel* model, bool rendersMarkdown, QWidget* parent)
    : QWidget(parent), model_(model), rendersMarkdown_(rendersMarkdown) {
    if (rendersMarkdown_)
        buildSplit();
    else
        buildRows();
    if (model_) {
        for (auto signal :
             {&TranslationModel::sourceTextChanged, &TranslationModel::translatedTextChanged,
              &TranslationModel::isTranslatingChanged, &TranslationModel::errorChanged,
              &TranslationModel::isRefiningChanged, &TranslationModel::refineProgressChanged,
              &TranslationModel::isParagraphAlignedChanged, &TranslationModel::isRefinedChanged,
              &TranslationModel::targetChanged, &TranslationModel::sourceChanged})
            connect(model_, signal, this, &TranslatedPanes::modelChanged);
    }
    // Briefing refreshes never call restyle(), and without a model refresh() returns early, so the
    // first styling has to happen here.
    restyle();
    refresh();
}

TranslatedPanes::~TranslatedPanes() = default;

void TranslatedPanes::buildRows() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    // The header's two halves, each as wide as its column.
    auto* header = new QHBoxLayout;
    // Equal to the fixed width of ColumnRule: with equal stretch on both sides, the header halves
    // then line up with the columns below.
    header->setSpacing(8);
    auto* left = new QHBoxLayout;
    left->setContentsMargins(4, 0, 0, 0);
    originalTitle_ = title(QStringLiteral(QT_TRANSLATE_NOOP("KestrelRoom", "Original")));
    left->addWidget(originalTitle_);
    left->addStretch(1);
    spokenTag_ = new SpokenLanguageTag;
    auto* tagBox = new QHBoxLayout;
    tagBox->setContentsMargins(0, 0, ParagraphColumn::scrollerTrackStart(), 0);
    tagBox->addWidget(spokenTag_);
    left->addLayout(tagBox);
    auto* right = new QHBoxLayout;
    right->setContentsMargins(4, 0, 0, 0);
    translationTitle_ = title(QStringLiteral(QT_TRANSLATE_NOOP("KestrelRoom", "Translation")));
    right->addWidget(translationTitle_);
    badge_ = new CapsuleLabel;
    right->addWidget(badge_);
    refineControl_ = new RefineControlView;
    right->addWidget(refineControl_);
    right->addStretch(1);
    picker_ = new LanguagePicker(160);
    right->addWidget(picker_);
    targetName_ = new QLabel;
    right->addWidget(targetName_);
    header->addLayout(left, 1);
    header->addLayout(right, 1);
    column->addLayout(header);

    auto* rows = new QHBoxLayout;
    rows->setSpacing(0);
    originalColumn_ = new ParagraphColumn;
    translationColumn_ = new ParagraphColumn;
    rule_ = new ColumnRule;
    rows->addWidget(originalColumn_, 1);
    rows->addWidget(rule_);
    rows->addWidget(translationColumn_, 1);
    column->addLayout(rows, 1);

    // The first argument of picked() is the side, 0 for the original and 1 for the translation,
    // matching the number each column is given in refreshRows().
    originalColumn_->setOnPick([this](int row) { picked(0, row); });
    translationColumn_->setOnPick([this](int row) { picked(1, row); });
    // The model is told before the callback runs. The callback is read from fields_ at the moment
    // of the pick, so apply() can replace it, and it runs even when the model is gone.
    connect(picker_, &LanguagePicker::picked, this, [this](const TranslationLanguage& language) {
        if (model_)
            model_->setTarget(language);
        if (fields_.onTargetPicked)
            fields_.onTargetPicked(language);
    });

    // The status over the empty translation column.
    statusView_ = new QWidget(translationColumn_);
    auto* status = new QHBoxLayout(statusView_);
    status->setContentsMargins(0, 0, 0, 0);
    status->setSpacing(6);
    auto* busy = new QProgressBar;
    busy->setRange(0, 0);
    busy->setTextVisible(false);
    busy->setFixedSize(32, 8);
    statusBusy_ = busy;
    statusLabel_ = new QLabel;
    statusLabel_->setWordWrap(true);
    statusLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    status->addWidget(statusBusy_, 0, Qt::AlignVCenter);
    status->addWidget(statusLabel_, 1);
    statusView_->hide();
    translationColumn_->installEventFilter(this);
}

void TranslatedPanes::buildSplit() {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(
        briefingPane(QStringLiteral(QT_TRANSLATE_NOOP("KestrelRoom", "Original")), false, left_),
        1);
    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::VLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setForegroundRole(QPalette::Mid);
    row->addWidget(divider);
    row->addWidget(
        briefingPane(QStringLiteral(QT_TRANSLATE_NOOP("KestrelRoom", "Translation")), true, right_),
        1);
    originalBriefing_ = left_.text;
    translatedBriefing_ = right_.text;
    originalPlaceholder_ = left_.placeholder;
    translatedPlaceholder_ = right_.placeholder;
    translatedArea_ = right_.area;
}

// Builds one side and fills pane with the parts that showBriefing() later drives. showsRefine
// stands for the translation side: it alone gets the badge, refine control and target name, and
// the flag decides which title member receives the heading. The returned box has no parent until
// the caller adds it to a layout.
QWidget* TranslatedPanes::briefingPane(const QString& titleKey, bool showsRefine,
                                       BriefingPane& pane) {
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* header = new QHBoxLayout;
    QLabel* heading = title(titleKey);
    header->addWidget(heading);
    if (showsRefine) {
        translationTitle_ = heading;
        badge_ = new CapsuleLabel;
        header->addWidget(badge_);
        refineControl_ = new RefineControlView;
        header->addWidget(refineControl_);
    } else {
        originalTitle_ = heading;
    }
    header->addStretch(1);
    if (showsRefine) {
        targetName_ = new QLabel;
        header->addWidget(targetName_);
    }
    column->addLayout(header);

    pane.area = new QScrollArea;
    pane.area->setFrameShape(QFrame::NoFrame);
    pane.area->setWidgetResizable(true);
    pane.area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A bar that is always present keeps the viewport width steady, so growing text is not wrapped
    // anew when it first overflows.
    pane.area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* content = new QWidget;
    auto* inner = new QVBoxLayout(content);
    inner->setContentsMargins(4, 4, 4, 4);
    inner->setSpacing(0);
    pane.text = new BriefingText;
    pane.placeholder = new QLabel;
    pane.placeholder->setWordWrap(true);
    inner->addWidget(pane.text);
    inner->addWidget(pane.placeholder);
    inner->addStretch(1);
    pane.area->setWidget(content);
    column->addWidget(pane.area, 1);
    pane.followNewest = textkit::followNewest(pane.area);
    pane.scroll = new QPropertyAnimation(this);
    pane.scroll->setTargetObject(pane.area->verticalScrollBar());
    pane.scroll->setPropertyName("value");
    pane.scroll->setDuration(150);
    pane.scroll->setEasingCurve(QEasingCurve::OutCubic);
    return box;
}

// Refreshes at once rather than through scheduleRefresh(), so the widgets match the new fields on
// return. Without a model the fields are only stored.
void TranslatedPanes::apply(Fields fields) {
    fields_ = std::move(fields);
    refresh();
}

void TranslatedPanes::modelChanged() {
    if (!model_)
        return;
    // The header is cheap and follows at once. The model announces a result
    // field by field (text, then alignment, then the refined flag); the texts
    // follow once after the last of them, so the columns are laid out once and
    // never for a text paired with the previous alignment.
    refreshHeader();
    scheduleRefresh();
}

// Collapses a burst of signals into one refresh: of five changes in one turn, the first queues the
// call and the other four return at the flag. Qt drops the queued call if this widget is destroyed
// first.
void TranslatedPanes::scheduleRefresh() {
    if (refreshPending_)
        return;
    refreshPending_ = true;
    QMetaObject::invokeMethod(this, &TranslatedPanes::refresh, Qt::QueuedConnection);
}

void TranslatedPanes::refresh() {
    // Cleared before the work, so a model change signalled during it queues another refresh
    // instead of being lost.
    refreshPending_ = false;
    if (!model_)
        return;
    // Repeated even after modelChanged() has done it, because apply() may have changed the fields
    // that the header shows.
    refreshHeader();
    if (rendersMarkdown_)
        refreshSplit();
    else
        refreshRows();
}

// Callers must have checked model_, a QPointer that turns null when the model is destroyed; it is
// dereferenced here without a test.
void TranslatedPanes::refreshHeader() {
    const TranslationModel& model = *model_;
    const auto word = provenanceLabel(model.translatedText(), model.isRefined());
    badge_->setVisible(word.has_value());
    if (word) {
        badge_->setText(*word);
        const bool refined = model.isRefined();
        badge_->setInk(
            [refined](const QPalette& palette) {
                return refined ? Palette::refinedGreen(palette) : Palette::draftYellow(palette);
            },
            0.65);
        badge_->setToolTip(provenanceHelp(refined));
    }
    refineControl_->present(fields_.refine, model.refineProgress());
    targetName_->setText(name(model.target()));
    if (picker_) {
        picker_->setLanguage(model.target());
        picker_->setVisible(fields_.showLanguagePickers);
        targetName_->setVisible(!fields_.showLanguagePickers);
    }
    if (spokenTag_) {
        spokenTag_->setVisible(fields_.spokenLanguage.has_value());
        if (fields_.spokenLanguage)
            spokenTag_->setCode(*fields_.spokenLanguage);
    }
}

void TranslatedPanes::refreshRows() {
    const TranslationModel& model = *model_;
    const ColumnSource source{model.sourceText(), model.translatedText(),
                              model.isParagraphAligned(), !fields_.paragraphStarts.isEmpty()};
    const TranslationColumns& columns = columnMemo_.output(source, [this](const ColumnSource& s) {
        ++columnComputations_;
        return s.columns();
    });
    // Keyed on the paragraph starts and the original column's text, so the columns must come
    // first, and a new translation does not by itself rebuild the labels.
    const ParagraphMarkers& markers = markerMemo_.output(
        MarkerSource{fields_.paragraphStarts, columns.original}, [this](const MarkerSource& m) {
            ++markerComputations_;
            return ParagraphMarkers(m.starts, m.text);
        });
    originalColumn_->apply({columns.original, markers, fields_.originalHighlights, pick_, 0,
                            fields_.isSearching, fields_.followsRevisions, fields_.followsNewest,
                            fields_.document});
    translationColumn_->apply({columns.translation, markers, fields_.translationHighlights, pick_,
                               1, fields_.isSearching, fields_.followsRevisions,
                               fields_.followsNewest, fields_.document});

    // The column text decides first, and translationStatus() then tests the model's raw text as
    // well, so a translation that yields an empty column shows no status.
    status_ = columns.translation.isEmpty() ? translationStatus(model, fields_.emptyPlaceholder)
                                            : TranslationStatus{};
    using Kind = TranslationStatus::Kind;
    statusView_->setVisible(status_.kind != Kind::none);
    statusBusy_->setVisible(status_.kind == Kind::translating);
    statusLabel_->setText(status_.text);
    // restyle() picks colour and font by status_, and placeStatus() measures the label with that
    // font and text, so the order has to be status, style, geometry.
    restyle();
    placeStatus();
}

void TranslatedPanes::refreshSplit() {
    const TranslationModel& model = *model_;
    showBriefing(left_, model.sourceText(), fields_.emptyPlaceholder, fields_.originalHighlights);
    // The right pane repeats the placeholder only when the source is empty too; with a source but
    // no translation yet it stays blank.
    showBriefing(right_, model.translatedText(),
                 model.sourceText().isEmpty() ? fields_.emptyPlaceholder : QString(),
                 fields_.translationHighlights);
}

void TranslatedPanes::showBriefing(BriefingPane& pane, const QString& text,
                                   const QString& placeholder, const SearchHighlights& highlights) {
    // Compared before the next line overwrites the stored value. Without this test every refresh
    // of live text would scroll back to the match.
    const bool changedHighlights = !(highlights == pane.highlights);
    pane.highlights = highlights;
    pane.text->set(text, highlights, activeMatchAnchor);
    pane.text->setVisible(!text.isEmpty());
    pane.placeholder->setText(placeholder);
    pane.placeholder->setVisible(text.isEmpty() && !placeholder.isEmpty());
    // Only live text follows its newest line.
    pane.followNewest(text, fields_.isSearching || !fields_.followsNewest);
    if (pane.document != fields_.document) {
        pane.document = fields_.document;
        pane.area->verticalScrollBar()->setValue(0);
    }
    // A new active match is brought to the middle; a change to no active match
    // leaves the view where it is.
    if (!changedHighlights || !highlights.activeIndex || !pane.text->anchor())
        return;
    // Text and visibility have just changed, so the pending layout is carried out now; otherwise
    // the anchor could report its old position.
    pane.area->widget()->layout()->activate();
    const int y = pane.text->anchor()->mapTo(pane.area->widget(), QPoint(0, 0)).y();
    QScrollBar* bar = pane.area->verticalScrollBar();
    // Half a viewport above the anchor puts it in the middle, within the bar's range: an anchor at
    // 900 in a viewport of 400 gives 700, while one at 100 gives -100 and is held to the minimum.
    const int target =
        std::clamp(y - pane.area->viewport()->height() / 2, bar->minimum(), bar->maximum());
    pane.scroll->stop();
    pane.scroll->setStartValue(bar->value());
    pane.scroll->setEndValue(target);
    pane.scroll->start();
}

// The running count makes each pick a different value, so a second click on the same paragraph can
// be told from the first. Both columns get the pick through refresh().
void TranslatedPanes::picked(int side, int row) {
    ++pickCount_;
    pick_ = ParagraphPick{row, side, pickCount_};
    refresh();
}

// Spans the status across the column's top, leaving out the scroll bar's extent plus 4: a column
// 300 wide with a bar of 16 gives 280. A column narrower than that lane gives 0, not a negative
// width.
void TranslatedPanes::placeStatus() {
    if (!statusView_ || !translationColumn_)
        return;
    const int lane = style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 4;
    const int width = std::max(0, translationColumn_->width() - lane);
    statusView_->setGeometry(0, 0, width,
                             statusView_->heightForWidth(width) > 0
                                 ? statusView_->heightForWidth(width)
                                 : statusView_->sizeHint().height());
    statusView_->raise();
}

bool TranslatedPanes::eventFilter(QObject* watched, QEvent* event) {
    if (watched == translationColumn_ && event->type() == QEvent::Resize)
        placeStatus();
    // The resize is only observed and still reaches the column, which already has the new size
    // that placeStatus() reads.
    return QWidget::eventFilter(watched, event);
}

void TranslatedPanes::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange)
        restyle();
}

// Works in either layout, since labels the current one lacks are null and skipped. Colours come
// from this widget's palette, so it must run again after a palette change.
void TranslatedPanes::restyle() {
    for (QLabel* label : {originalTitle_, translationTitle_, targetName_})
        if (label)
            Palette::useSecondaryText(label, palette());
    if (targetName_)
        targetName_->setFont(CapsuleLabel::captionFont(font()));
    for (QLabel* label : {originalPlaceholder_, translatedPlaceholder_})
        if (label)
            Palette::useSecondaryText(label, palette());
    if (statusLabel_) {
        using Kind = TranslationStatus::Kind;
        // WindowText is the role QLabel draws its text with; the other branch returns the label to
        // the secondary colour once the error has gone.
        QPalette p = statusLabel_->palette();
        if (status_.kind == Kind::error) {
            p.setColor(QPalette::WindowText, QColor(0xE0, 0x2B, 0x25));
            statusLabel_->setPalette(p);
        } else {
            Palette::useSecondaryText(statusLabel_, palette());
        }
        statusLabel_->setFont(
            status_.kind == Kind::placeholder ? font() : CapsuleLabel::captionFont(font()));
    }
}

} // namespace kr::ui
