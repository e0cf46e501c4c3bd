#pragma once

#include "KRDocuments/TranscriptSearchResults.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>

class QLabel;
class QLineEdit;
class QShortcut;
class QToolButton;

namespace kr::ui {

class TranscriptSearchModel;

// The compact search field heading a searchable area. What the user types
// becomes the query once it has rested for 0.15 s (erasing it clears the search
// at once); Return steps to the next match, Escape clears the search and leaves
// the field. While a query is in force it shows a clear button, the match
// counter and the previous and next buttons.
class TranscriptSearchBar : public QWidget {
    Q_OBJECT

public:
    static constexpr int settleMilliseconds = 150;

    explicit TranscriptSearchBar(TranscriptSearchModel* search, QWidget* parent = nullptr);

    // The results the owner computed with the same model for its panes
    // (none() while the query is empty).
    void setResults(const TranscriptSearchResults& results);
    // The owner's action for Ctrl+F; without one the bar does not answer it.
    void setOnFind(std::function<void()> onFind);

    // The keyboard focus of the field, which the owner can move into it.
    bool isFocused() const;
    void setFocused(bool focused);

    QString draft() const;
    QLineEdit* field() const { return field_; }
    QLabel* counter() const { return counter_; }
    QToolButton* clearButton() const { return clear_; }
    QToolButton* previousButton() const { return previous_; }
    QToolButton* nextButton() const { return next_; }

    // "No matches", or "2 of 3".
    static QString counterText(const TranscriptSearchResults& results);

signals:
    void focusedChanged(bool focused);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void draftChanged();
    void commitDraft();
    void followQuery();
    void refresh();

    QPointer<TranscriptSearchModel> search_;
    TranscriptSearchResults results_;
    QLabel* icon_;
    QLineEdit* field_;
    QToolButton* clear_;
    QLabel* counter_;
    QToolButton* previous_;
    QToolButton* next_;
    QShortcut* find_ = nullptr;
    std::function<void()> onFind_;
    QTimer settle_;
};

} // namespace kr::ui
