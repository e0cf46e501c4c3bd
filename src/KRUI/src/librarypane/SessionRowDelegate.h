#pragma once

#include "KRCore/Identifiers.h"

#include <QStyledItemDelegate>
#include <QUuid>
#include <functional>
#include <optional>

namespace kr::ui {

// Paints a library row: the title in the headline font over a caption line
// with the date on the leading side and the length on the trailing side. The
// row being renamed keeps its title in the layout but invisible, so the
// rename field laid over it leaves the row's size as it is.
class SessionRowDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    static constexpr int verticalPadding = 6;
    static constexpr int horizontalPadding = 8;
    static constexpr int lineSpacing = 4;

    explicit SessionRowDelegate(QObject* parent = nullptr);

    void setRenamingID(std::optional<QUuid> id) { renamingID_ = std::move(id); }
    // The date the labels take as now; Date::now unless replaced.
    void setClock(std::function<Date()> clock) { clock_ = std::move(clock); }

    // Where the title sits in a row of that rectangle.
    QRect titleRect(const QRect& row, const QFont& font) const;
    static QFont captionFont(const QFont& base);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    std::optional<QUuid> renamingID_;
    std::function<Date()> clock_;
};

} // namespace kr::ui
