#pragma once

#include "KRDocuments/LegalDocument.h"

#include <QWidget>

class QLabel;
class QScrollArea;

namespace kr::ui {

class LegalClauseList;

// The content of a legal document's window: the title, a divider and the
// scrolling clause column. It opens at its ideal size and cannot be made
// smaller than its minimum (wider for the notices, whose licence texts are
// preformatted).
class LegalDocView : public QWidget {
    Q_OBJECT
public:
    explicit LegalDocView(LegalDocument document, QWidget* parent = nullptr);

    LegalDocument document() const { return document_; }

    static QSize minimumSizeFor(LegalDocument document);
    static QSize idealSizeFor(LegalDocument document);

    QSize sizeHint() const override { return idealSizeFor(document_); }

    QLabel* titleLabel() const { return title_; }
    QScrollArea* scrollArea() const { return scroll_; }
    LegalClauseList* clauseList() const { return list_; }

signals:
    // The window was closed (it may still await deletion).
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    LegalDocument document_;
    QLabel* title_;
    QScrollArea* scroll_;
    LegalClauseList* list_;
};

} // namespace kr::ui
