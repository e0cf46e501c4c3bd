#pragma once

#include "KRDocuments/LegalDocument.h"

#include <QList>
#include <QWidget>

class QLabel;

namespace kr::ui {

// The column of a legal document's clauses: the translation's notice (italic,
// when there is one), then each clause's heading ("2. Recording consent" for a
// numbered clause) above its body. Bodies and the notice can be selected, the
// headings cannot. The column takes the width it is given and is exactly as
// tall as its text.
class LegalClauseList : public QWidget {
    Q_OBJECT
public:
    // Shows the document's shown texts (the interface language's translation
    // or the English text).
    explicit LegalClauseList(LegalDocument document, QWidget* parent = nullptr);
    explicit LegalClauseList(const LegalDocument::Contents& contents, QWidget* parent = nullptr);

    // Absent when the document has no notice.
    QLabel* noticeLabel() const { return notice_; }
    const QList<QLabel*>& headingLabels() const { return headings_; }
    const QList<QLabel*>& bodyLabels() const { return bodies_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void recolor();

    QLabel* notice_ = nullptr;
    QList<QLabel*> headings_;
    QList<QLabel*> bodies_;
};

} // namespace kr::ui
