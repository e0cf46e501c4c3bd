#pragma once

#include "KRDocuments/SearchHighlights.h"

#include <QString>
#include <QWidget>
#include <optional>

namespace kr::ui {

class SelectableTextView;

// A briefing as selectable styled text, as tall as it needs at its width, with
// search matches tinted and an invisible 1 × 1 anchor at the top of the line
// that holds the active match, named so that a scroll area can bring it into
// view.
class BriefingText : public QWidget {
    Q_OBJECT

public:
    explicit BriefingText(QWidget* parent = nullptr);

    // The briefing Markdown, its matches and the name of the active-match
    // anchor (none: no anchor).
    void set(const QString& text, const SearchHighlights& highlights,
             const std::optional<QString>& anchorName);

    const QString& text() const { return text_; }
    SelectableTextView* view() const { return view_; }
    // The anchor of the active match, when there is one.
    QWidget* anchor() const;
    // The top of the line holding the active match at a width, in the text's
    // coordinates: nothing without an anchor name, at width 0 or without an
    // active match within the ranges.
    std::optional<qreal> matchAnchor(qreal width) const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    // A new application font or palette renders the text anew.
    void changeEvent(QEvent* event) override;

private:
    void placeAnchor();
    void render();

    QString text_;
    SearchHighlights highlights_;
    std::optional<QString> anchorName_;
    SelectableTextView* view_;
    QWidget* anchor_;
};

} // namespace kr::ui
