#include "legal/LegalClauseList.h"

#include "kit/Palette.h"
#include "legal/LegalTextStyles.h"

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace kr::ui {

namespace {

QLabel* wrappingLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

} // namespace

LegalClauseList::LegalClauseList(LegalDocument document, QWidget* parent)
    : LegalClauseList(document.shownContents(), parent) {}

LegalClauseList::LegalClauseList(const LegalDocument::Contents& contents, QWidget* parent)
    : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(18);

    if (contents.notice) {
        notice_ = wrappingLabel(*contents.notice, this);
        QFont font = LegalTextStyles::callout(this->font());
        font.setItalic(true);
        notice_->setFont(font);
        notice_->setTextInteractionFlags(Qt::TextSelectableByMouse);
        notice_->setObjectName(QStringLiteral("notice"));
        column->addWidget(notice_);
    }

    for (const LegalDocument::Clause& clause : contents.clauses) {
        auto* item = new QVBoxLayout;
        item->setSpacing(4);
        const QString heading =
            clause.number ? QString::number(*clause.number) + QStringLiteral(". ") + clause.title
                          : clause.title;
        auto* headingLabel = wrappingLabel(heading, this);
        headingLabel->setFont(LegalTextStyles::headline(font()));
        headingLabel->setTextInteractionFlags(Qt::NoTextInteraction);
        auto* bodyLabel = wrappingLabel(clause.body, this);
        bodyLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
        if (clause.monospaced)
            bodyLabel->setFont(LegalTextStyles::monospacedCaption(font()));
        item->addWidget(headingLabel);
        item->addWidget(bodyLabel);
        column->addLayout(item);
        headings_.append(headingLabel);
        bodies_.append(bodyLabel);
    }
    recolor();
}

void LegalClauseList::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        recolor();
}

void LegalClauseList::recolor() {
    // From the column's own palette, which the labels' explicit colour never
    // feeds back into.
    if (notice_)
        Palette::useSecondaryText(notice_, palette());
    for (QLabel* body : bodies_)
        Palette::useSecondaryText(body, palette());
}

} // namespace kr::ui
