#include "window/Sidebar.h"

#include "KRCore/Messages.h"
#include "KRUI/NameColumn.h"
#include "kit/Icons.h"
#include "kit/Palette.h"
#include "shell/NavigationModel.h"

#include <QEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <cmath>

namespace kr::ui {

namespace {

constexpr int kItemRole = Qt::UserRole + 1;
constexpr int kDividerRole = Qt::UserRole + 2;
constexpr int kMarkSize = 14;

// Draws the divider as a thin line and the attention mark at the trailing end
// of the Settings row.
class SidebarDelegate final : public QStyledItemDelegate {
public:
    SidebarDelegate(const Sidebar& sidebar, QObject* parent)
        : QStyledItemDelegate(parent), sidebar_(sidebar) {}

    void paint(QPainter* p, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        if (index.data(kDividerRole).toBool()) {
            p->save();
            QColor line = option.palette.color(QPalette::WindowText);
            line.setAlphaF(0.15);
            p->setPen(line);
            const int y = option.rect.center().y();
            p->drawLine(option.rect.left() + 10, y, option.rect.right() - 10, y);
            p->restore();
            return;
        }
        QStyleOptionViewItem opt(option);
        // No focus ring: the list never has the focus anyway.
        opt.state &= ~QStyle::State_HasFocus;
        QStyledItemDelegate::paint(p, opt, index);
        if (index.data(kItemRole).toInt() == SidebarItem::settings && sidebar_.isSettingsMarked()) {
            const QRect r = option.rect;
            const QRect mark(r.right() - 8 - kMarkSize, r.center().y() - kMarkSize / 2 + 1,
                             kMarkSize, kMarkSize);
            p->drawPixmap(mark, Icons::pixmap(QStringLiteral("exclamationmark.circle.fill"),
                                              mark.size(), Palette::permissionOrange(),
                                              p->device()->devicePixelRatioF()));
        }
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        if (index.data(kDividerRole).toBool())
            return {option.rect.width(), 9};
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        s.setHeight(std::max(s.height(), 28));
        return s;
    }

private:
    const Sidebar& sidebar_;
};

} // namespace

Sidebar::Sidebar(NavigationModel& nav, QWidget* parent) : QListWidget(parent), nav_(nav) {
    setObjectName(QStringLiteral("sidebar"));
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setIconSize(QSize(16, 16));
    setViewportMargins(8, 8, 8, 8);
    setItemDelegate(new SidebarDelegate(*this, this));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Base, pal.color(QPalette::Window));
    setPalette(pal);

    auto addRow = [this](SidebarItem item) {
        auto* row = new QListWidgetItem(Icons::get(symbol(item)), QString(), this);
        row->setData(kItemRole, int(item.value()));
        row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    };
    addRow(SidebarItem::live);
    addRow(SidebarItem::library);
    addRow(SidebarItem::recentlyDeleted);
    auto* divider = new QListWidgetItem(this);
    divider->setData(kDividerRole, true);
    divider->setData(kItemRole, -1);
    divider->setFlags(Qt::NoItemFlags);
    addRow(SidebarItem::settings);

    setMinimumWidth(minimumColumnWidth());
    setMaximumWidth(maximumColumnWidth());
    retitle();
    followModel();
    connect(&nav_, &NavigationModel::selectionChanged, this, &Sidebar::followModel);
    connect(this, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* current) {
        if (following_ || !current)
            return;
        const int value = current->data(kItemRole).toInt();
        if (value >= 0)
            nav_.setSelection(SidebarItem(SidebarItem::Value(value)));
    });
}

QString Sidebar::symbol(SidebarItem item) {
    switch (item.value()) {
    case SidebarItem::live:
        return QStringLiteral("waveform");
    case SidebarItem::library:
        return QStringLiteral("tray.full");
    case SidebarItem::recentlyDeleted:
        return QStringLiteral("trash");
    case SidebarItem::settings:
        return QStringLiteral("gearshape");
    }
    return {};
}

QString Sidebar::attentionText() {
    return KestrelRoom::tr("A permission needs your attention");
}

int Sidebar::neededWidth() {
    std::vector<NameColumn::Row> rows;
    for (auto item : SidebarItem::allCases())
        rows.push_back({SidebarItem(item).title(), item == SidebarItem::settings ? 104.0 : 76.0});
    return int(std::ceil(NameColumn::needed(rows)));
}

QSize Sidebar::sizeHint() const {
    return {idealColumnWidth(), QListWidget::sizeHint().height()};
}

QListWidgetItem* Sidebar::itemFor(SidebarItem item) const {
    for (int i = 0; i < count(); ++i)
        if (this->item(i)->data(kItemRole).toInt() == int(item.value()))
            return this->item(i);
    return nullptr;
}

void Sidebar::setSettingsMarked(bool marked) {
    if (marked == marked_)
        return;
    marked_ = marked;
    retitle();
    viewport()->update();
}

void Sidebar::followModel() {
    following_ = true;
    // No selection shows the Live pane but selects no row.
    const auto selection = nav_.selection();
    if (selection) {
        setCurrentItem(itemFor(*selection));
    } else {
        clearSelection();
        setCurrentItem(nullptr);
    }
    following_ = false;
}

void Sidebar::retitle() {
    for (auto value : SidebarItem::allCases()) {
        auto* row = itemFor(value);
        const QString title = SidebarItem(value).title();
        row->setText(title);
        if (value == SidebarItem::settings) {
            row->setToolTip(marked_ ? attentionText() : QString());
            row->setData(Qt::AccessibleDescriptionRole, marked_ ? attentionText() : QString());
        }
    }
}

void Sidebar::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        retitle();
    QListWidget::changeEvent(event);
}

} // namespace kr::ui
