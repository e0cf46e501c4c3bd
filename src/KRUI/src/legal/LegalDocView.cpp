#include "legal/LegalDocView.h"

#include "legal/LegalClauseList.h"
#include "legal/LegalTextStyles.h"

#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace kr::ui {

QSize LegalDocView::minimumSizeFor(LegalDocument document) {
    return document == LegalDocument::thirdParty ? QSize(640, 400) : QSize(480, 400);
}

QSize LegalDocView::idealSizeFor(LegalDocument document) {
    return document == LegalDocument::thirdParty ? QSize(680, 560) : QSize(520, 560);
}

LegalDocView::LegalDocView(LegalDocument document, QWidget* parent)
    : QWidget(parent), document_(document), title_(new QLabel(document.title(), this)),
      scroll_(new QScrollArea(this)), list_(new LegalClauseList(document)) {
    title_->setTextFormat(Qt::PlainText);
    title_->setWordWrap(true);
    title_->setFont(LegalTextStyles::title2(font()));

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);

    // The column keeps to its own height at the top of the page; the stretch
    // takes what is left when the text is shorter than the window.
    auto* page = new QWidget;
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(24, 24, 24, 24);
    pageLayout->setSpacing(0);
    pageLayout->addWidget(list_);
    pageLayout->addStretch(1);

    scroll_->setWidget(page);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* header = new QVBoxLayout;
    header->setContentsMargins(20, 20, 20, 20);
    header->addWidget(title_);
    column->addLayout(header);
    column->addWidget(divider);
    column->addWidget(scroll_, 1);

    setWindowTitle(document.title());
    setMinimumSize(minimumSizeFor(document));
    resize(idealSizeFor(document));
}

void LegalDocView::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    if (event->isAccepted())
        emit closed();
}

} // namespace kr::ui
