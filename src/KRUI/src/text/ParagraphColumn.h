#pragma once

#include "KRDocuments/SearchHighlights.h"
#include "text/ParagraphMarkers.h"
#include "text/ParagraphPick.h"

#include <QWidget>
#include <functional>
#include <optional>

namespace kr::ui {

class ParagraphTextView;

// One text, a transcript or its translation, as a read-only, selectable column
// of paragraphs (the pieces between blank lines) with time labels in a gutter,
// search matches tinted, the picked paragraph marked in both of two facing
// columns, and the end of a growing text followed while the reader stays there.
//
// The owner hands it everything it shows at once with apply(); only what
// changed is done, and a changed text lays out again only from the paragraph
// where the change begins.
class ParagraphColumn : public QWidget {
    Q_OBJECT

public:
    struct Fields {
        QString text; // paragraphs separated by "\n\n"
        std::optional<ParagraphMarkers> markers;
        SearchHighlights highlights;
        std::optional<ParagraphPick> pick;
        int side = 0;             // which of two facing columns; 0 without a partner
        bool isSearching = false; // never jump to the end while a search is open
        // Follow the end also when the tail was rewritten rather than extended
        // (a live transcript's provisional tail).
        bool followsRevisions = false;
        // Live text: the column keeps to the newest line while the reader
        // stays at the end. A stored document never moves by itself.
        bool followsNewest = true;
        // Which document the text is (a stored session's identifier); another
        // document opens at its top.
        QString document;
    };

    explicit ParagraphColumn(QWidget* parent = nullptr);

    void apply(const Fields& fields);
    // Told the index of a paragraph the user picked.
    void setOnPick(std::function<void(int)> onPick);

    ParagraphTextView* textView() const { return view_; }
    const QString& appliedText() const { return appliedText_; }

    QSize sizeHint() const override { return {320, 320}; }
    // The trailing inset that keeps facing text clear of a scroll bar.
    static int scrollerTrackStart();

protected:
    // A new application font writes the text anew in it.
    void changeEvent(QEvent* event) override;

private:
    ParagraphTextView* view_;
    QString appliedText_;
    SearchHighlights appliedHighlights_;
    std::optional<TextRange> appliedMatch_;
    std::optional<int> appliedToken_;
    QString appliedDocument_;
    bool filled_ = false;
};

} // namespace kr::ui
