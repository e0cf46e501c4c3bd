/*
 * The style paints a row's background and selection from an option stripped of text and icon, and
 * the title and caption are then drawn over it by hand. Both paint and sizeHint build on the same
 * paddings and font heights, with titleRect placing the title and paint hanging the caption below
 * it, so a change to one must be carried into the others.
 */
#include "librarypane/SessionRowDelegate.h"

#include "library/DurationLabel.h"
#include "library/SessionRowsModel.h"
#include "librarypane/LibraryRowLabels.h"
#include "librarypane/SessionTitle.h"

#include <QApplication>
#include <QPainter>

namespace kr::ui {

SessionRowDelegate::SessionRowDelegate(QObject* parent)
    : QStyledItemDelegate(parent), clock_(&Date::now) {}

QFont SessionRowDelegate::captionFont(const QFont& base) {
    QFont font = base;
    // A 13 point base gives 11.5, and a 9 point base stops at 8. A font sized in pixels reports -1
    // here and so gets 8 points too.
    font.setPointSizeF(std::max(8.0, base.pointSizeF() - 1.5));
    return font;
}

QRect SessionRowDelegate::titleRect(const QRect& row, const QFont& font) const {
    const QFontMetrics title(SessionTitle::headlineFont(font));
    return QRect(row.left() + horizontalPadding, row.top() + verticalPadding,
                 row.width() - 2 * horizontalPadding, title.height());
}

QSize SessionRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    const QFontMetrics title(SessionTitle::headlineFont(option.font));
    const QFontMetrics caption(captionFont(option.font));
    // The row being renamed gets no special case, so its height stays put. The width is a fixed
    // hint; paint elides to the width the row really has.
    return QSize(200, 2 * verticalPadding + title.height() + lineSpacing + caption.height());
}

void SessionRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
    QStyleOptionViewItem opt = option;
    // This fills the copy from the index, text and icon included, so both must be cleared after
    // the call, not before.
    initStyleOption(&opt, index);
    // The row's background and selection, without the style's own text.
    opt.text.clear();
    opt.icon = QIcon();
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

    const bool selected = option.state & QStyle::State_Selected;
    const QPalette::ColorGroup group =
        option.state & QStyle::State_Active ? QPalette::Active : QPalette::Inactive;
    const QColor text =
        option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text);
    QColor secondary = text;
    secondary.setAlphaF(selected ? 0.8 : 0.55);

    painter->save();
    const QRect titleArea = titleRect(option.rect, option.font);
    const QUuid id = index.data(SessionRowsModel::IdRole).toUuid();
    if (!(renamingID_ && *renamingID_ == id)) {
        const QFont headline = SessionTitle::headlineFont(option.font);
        painter->setFont(headline);
        painter->setPen(text);
        const QString title = QFontMetrics(headline).elidedText(
            index.data(Qt::DisplayRole).toString(), Qt::ElideRight, titleArea.width());
        painter->drawText(titleArea, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, title);
    }

    const QFont caption = captionFont(option.font);
    const QFontMetrics captionMetrics(caption);
    // QRect::bottom() is top + height - 1, hence the added 1: a title at top 6 with height 16 ends
    // at 21, and the caption starts at 26.
    const QRect captionArea(titleArea.left(), titleArea.bottom() + 1 + lineSpacing,
                            titleArea.width(), captionMetrics.height());
    painter->setFont(caption);
    painter->setPen(secondary);
    const QDateTime when = index.data(SessionRowsModel::DateRole).toDateTime();
    const Date date = Date::fromUnixSeconds(when.toMSecsSinceEpoch() / 1000.0);
    const QString length = durationLabel(index.data(SessionRowsModel::DurationRole).toDouble());
    painter->drawText(captionArea, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, length);
    // The length is drawn whole and the date gives way: of 184 pixels, a 40 pixel length and the
    // gap of 8 leave it 136.
    const int lengthWidth = captionMetrics.horizontalAdvance(length) + 8;
    const QRect dateArea = captionArea.adjusted(0, 0, -lengthWidth, 0);
    painter->drawText(
        dateArea, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
        captionMetrics.elidedText(leadingLabel(date, clock_()), Qt::ElideRight, dateArea.width()));
    painter->restore();
}

} // namespace kr::ui
