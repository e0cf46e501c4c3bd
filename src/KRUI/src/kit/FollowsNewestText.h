#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QAbstractScrollArea;
class QScrollBar;

namespace kr::ui {

// Keeps a growing text scrolled to its newest line while the user reads at the
// end, and stops as soon as the user scrolls up or searches. Attach one to the
// scroll area that shows the text (a QTextEdit, a list, any
// QAbstractScrollArea) and tell it every new text; it never draws anything.
//
// Following starts only when the text changes by growing at its end, no
// search runs and the view was at the end (or nothing had been shown). While
// following, every growth of the content scrolls to the end. A scroll that
// leaves the view more than 8 units (pixels for text views) above the end
// stops following.
class FollowsNewestText final : public QObject {
    Q_OBJECT

public:
    static constexpr int kEndTolerance = 8;

    // The text already shown when the helper is made; nothing scrolls until it
    // changes. The helper is a child of the area.
    FollowsNewestText(QAbstractScrollArea* area, const QString& text);

    // The whole text now shown; call it whenever the text or the search state
    // changes.
    void update(const QString& text, bool isSearching);

    // Moves the observation to another scroll area (none: stops it).
    void attach(QAbstractScrollArea* area);

    bool isAtEnd() const { return isAtEnd_; }
    bool isFollowing() const { return isFollowing_; }

    void scrollToEnd();

private:
    void measureEnd();
    void scrolled();
    void resized();

    QString appliedText_;
    bool isAtEnd_ = true;
    bool isFollowing_ = false;
    QPointer<QAbstractScrollArea> area_;
    QPointer<QScrollBar> bar_;
};

} // namespace kr::ui
