/*
 * Shows the settings pages as a list whose selection and the navigation model's page follow each
 * other. A click writes the page to the model, and a model change selects the matching row; the
 * comparison in follow() keeps the two from chasing each other. Rows are in the order of
 * SettingsTab::allCases(), so a row number and a page convert through that sequence. A flag set
 * from outside decides whether the Privacy row is marked, and the delegate reads it on each paint
 * and tooltip request, with one shared geometry helper for both.
 */
#include "settings/SettingsTabList.h"

#include "KRCore/Messages.h"
#include "KRUI/NameColumn.h"
#include "kit/Icons.h"
#include "kit/Palette.h"
#include "settings/SettingsLabels.h"
#include "shell/NavigationModel.h"

#include <QHelpEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <algorithm>
#include <cmath>

namespace kr::ui {

namespace {

constexpr int kMarkInset = 8;
constexpr int kMarkSpacing = 6;

// The mark sits at the row's trailing edge, centred vertically.
QRect markRectIn(const QRect& row) {
    const int size = SettingsTabList::kMarkSize;
    // QRect::right() is the last pixel inside the rectangle, hence the + 1. For a row 170 wide and
    // 28 high at the origin, right() is 169, so the mark starts at x 148 and y 7 and leaves 8
    // pixels free after it.
    return QRect(row.right() - kMarkInset - size + 1, row.top() + (row.height() - size) / 2, size,
                 size);
}

} // namespace

// Draws the rows, adding the mark where one is due. It keeps no state of its own and asks the list
// each time, so the list must repaint when the flag changes.
class SettingsTabList::Delegate : public QStyledItemDelegate {
public:
    explicit Delegate(SettingsTabList* list) : QStyledItemDelegate(list), list_(list) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // The base height wins when a large font needs more than the minimum, so titles are not
        // cut.
        size.setHeight(std::max(size.height(), SettingsTabList::kRowHeight));
        return size;
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        if (!marked(index)) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        // The row's background across its whole width, its symbol and title in
        // what the mark leaves, then the mark.
        QStyleOptionViewItem full = option;
        // This fills in the item's text and icon, which are then cleared so that the panel
        // primitive paints only the background and the selection.
        initStyleOption(&full, index);
        full.text.clear();
        full.icon = QIcon();
        const QStyle* style = option.widget ? option.widget->style() : nullptr;
        if (style)
            style->drawPrimitive(QStyle::PE_PanelItemViewItem, &full, painter, option.widget);
        // Starts from the untouched option because the base paint fills in text and icon itself.
        // Only the right edge moves: with the mark at x 148 the content ends at 142, and a longer
        // title is elided instead of running under the mark.
        QStyleOptionViewItem content = option;
        content.rect.setRight(markRectIn(option.rect).left() - kMarkSpacing);
        QStyledItemDelegate::paint(painter, content, index);
        const QRect mark = markRectIn(option.rect);
        painter->drawPixmap(mark, Icons::pixmap(QStringLiteral("exclamationmark.circle.fill"),
                                                mark.size(), Palette::permissionOrange(),
                                                Icons::pixelRatio(*painter)));
    }

    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
        // The tooltip belongs to the mark alone; elsewhere on the row the base class decides.
        if (event->type() == QEvent::ToolTip && marked(index) &&
            markRectIn(option.rect).contains(event->pos())) {
            QToolTip::showText(event->globalPos(), SettingsTabList::markHelp(), view);
            return true;
        }
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    }

private:
    bool marked(const QModelIndex& index) const {
        return list_->attention() && index.row() == list_->rowOf(SettingsTab::privacy);
    }

    SettingsTabList* list_;
};

SettingsTabList::SettingsTabList(NavigationModel* nav, QWidget* parent)
    : QListWidget(parent), nav_(nav) {
    // The view does not take ownership of a delegate; this one is freed as a child of the list.
    setItemDelegate(new Delegate(this));
    setFrameShape(QFrame::NoFrame);
    setIconSize(QSize(kSymbolSize, kSymbolSize));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFixedWidth(tabsWidth());
    setAccessibleName(KestrelRoom::tr("Settings"));
    setMouseTracking(true);
    for (auto value : SettingsTab::allCases()) {
        const SettingsTab tab(value);
        auto* item =
            new QListWidgetItem(Icons::get(SettingsLabels::symbol(tab)), tab.title(), this);
        item->setData(Qt::UserRole, tab.rawValue());
    }
    // Selects the model's current page before the row signal is connected, so building the list
    // writes nothing back to the model.
    follow();
    // An empty selection is never written; the page already shown is not
    // written again (the model would ignore it anyway).
    connect(this, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row < 0 || row >= int(SettingsTab::allCases().size()))
            return;
        nav_->setSettingsTab(SettingsTab::allCases()[size_t(row)]);
    });
    connect(nav_, &NavigationModel::settingsTabChanged, this, &SettingsTabList::follow);
}

int SettingsTabList::tabsWidth() {
    // Computed on the first call and kept, so later calls return the same width even if the font
    // has changed.
    static const int width = [] {
        std::vector<NameColumn::Row> rows;
        for (auto value : SettingsTab::allCases()) {
            const SettingsTab tab(value);
            // The Privacy row has room for its mark.
            rows.push_back({tab.title(), tab == SettingsTab::privacy ? 98.0 : 72.0});
        }
        // Rounded up so that a fractional width never cuts a title: 181.2 becomes 182.
        return int(std::ceil(std::max(170.0, NameColumn::needed(rows))));
    }();
    return width;
}

void SettingsTabList::setAttention(bool needed) {
    if (needed == attention_)
        return;
    attention_ = needed;
    // The painted mark is invisible to a screen reader, so the same text goes into the item's
    // accessible description and is emptied when the mark goes.
    if (QListWidgetItem* privacy = item(rowOf(SettingsTab::privacy)))
        privacy->setData(Qt::AccessibleDescriptionRole, needed ? markHelp() : QString());
    viewport()->update();
}

QRect SettingsTabList::markRect() const {
    if (!attention_)
        return {};
    return markRectIn(visualItemRect(item(rowOf(SettingsTab::privacy))));
}

QString SettingsTabList::markHelp() {
    return KestrelRoom::tr("A permission needs your attention");
}

// A page that is not in the sequence gives its size, one past the last row. SettingsPane uses the
// same number as its page index, so its pages must be added in this order.
int SettingsTabList::rowOf(SettingsTab tab) {
    const auto& all = SettingsTab::allCases();
    return int(std::find(all.begin(), all.end(), tab.value()) - all.begin());
}

// Selecting a row emits currentRowChanged, which writes the page to the model again; skipping a
// row that is already current ends that round trip.
void SettingsTabList::follow() {
    const int row = rowOf(nav_->settingsTab());
    if (currentRow() != row)
        setCurrentRow(row);
}

} // namespace kr::ui
