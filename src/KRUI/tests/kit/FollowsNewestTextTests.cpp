// Following the newest line of a growing text in a real QTextEdit.
#include "KRTestSupport.h"
#include "kit/FollowsNewestText.h"

#include <QCoreApplication>
#include <QListWidget>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextEdit>
#include <gtest/gtest.h>
#include <memory>

using namespace kr::ui;

namespace {

// A briefing-like view: a read-only text edit, shown, whose text grows line by
// line the way a streamed draft does (the new part appended in place, so the
// user's scroll position is kept).
struct GrowingText {
    QTextEdit edit;
    QString text;
    std::unique_ptr<FollowsNewestText> follow;
    bool searching = false;
    int lines = 0;

    explicit GrowingText(int initialLines = 0) {
        const int lines = initialLines;
        edit.setReadOnly(true);
        edit.resize(320, 160);
        for (; this->lines < lines; ++this->lines)
            text += line(this->lines);
        edit.setPlainText(text);
        edit.show();
        settle();
        follow = std::make_unique<FollowsNewestText>(&edit, text);
    }

    static QString line(int i) {
        return QStringLiteral("Line %1 of the streamed briefing.\n").arg(i);
    }

    QScrollBar* bar() { return edit.verticalScrollBar(); }

    void append(int count) {
        QString more;
        for (int i = 0; i < count; ++i)
            more += line(lines++);
        QTextCursor cursor(edit.document());
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(more);
        text += more;
        follow->update(text, searching);
        settle();
    }

    void replace(const QString& fresh) {
        const int keep = bar()->value();
        edit.setPlainText(fresh);
        bar()->setValue(keep);
        text = fresh;
        follow->update(text, searching);
        settle();
    }

    void userScrollsTo(int value) {
        bar()->setValue(value);
        settle();
    }

    static void settle() {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    bool atMaximum() { return bar()->value() == bar()->maximum(); }
};

} // namespace

TEST(FollowsNewestText, KeepsTheNewestLineInViewUntilTheUserScrollsUp) {
    GrowingText view(3);
    view.append(40);
    ASSERT_GT(view.bar()->maximum(), 0) << "the text must overflow the view";
    EXPECT_TRUE(view.atMaximum()) << "appended while at the end: follows";
    EXPECT_TRUE(view.follow->isFollowing());
    for (int round = 0; round < 5; ++round) {
        view.append(7);
        EXPECT_TRUE(view.atMaximum()) << "round " << round;
    }

    // Scrolled up by more than 8 pixels: following stops at once, and growth
    // leaves the visible part where it is.
    view.userScrollsTo(view.bar()->maximum() - 9);
    EXPECT_FALSE(view.follow->isFollowing());
    const int reading = view.bar()->value();
    view.append(10);
    EXPECT_EQ(view.bar()->value(), reading);
    EXPECT_FALSE(view.atMaximum());

    // Back within 8 pixels of the end: the next append follows again.
    view.userScrollsTo(view.bar()->maximum() - 8);
    EXPECT_TRUE(view.follow->isAtEnd());
    view.append(5);
    EXPECT_TRUE(view.atMaximum());
}

TEST(FollowsNewestText, DoesNotMoveWhileSearchingOrWhenTheTextIsReplaced) {
    GrowingText view(60);
    view.bar()->setValue(view.bar()->maximum());
    GrowingText::settle();

    view.searching = true;
    view.append(10);
    EXPECT_FALSE(view.atMaximum()) << "a running search holds the view, even at the end";

    // Ending the search without a change of text changes nothing.
    view.searching = false;
    view.follow->update(view.text, false);
    GrowingText::settle();
    EXPECT_FALSE(view.atMaximum());

    // A text that does not begin with the previous one (a new draft): no
    // scrolling, the view stays where it is.
    view.userScrollsTo(view.bar()->maximum());
    QString fresh;
    for (int i = 0; i < 120; ++i)
        fresh += QStringLiteral("A different briefing, line %1.\n").arg(i);
    const int before = view.bar()->value();
    view.replace(fresh);
    EXPECT_EQ(view.bar()->value(), before);
    EXPECT_FALSE(view.follow->isFollowing());
}

TEST(FollowsNewestText, StartsFromTheTextItWasMadeWith) {
    // Made with the text already present: nothing scrolls until it changes.
    GrowingText view(80);
    EXPECT_EQ(view.bar()->value(), 0);
    view.follow->update(view.text, false);
    GrowingText::settle();
    EXPECT_EQ(view.bar()->value(), 0);

    // Away from the end, growth does not follow...
    view.append(5);
    EXPECT_EQ(view.bar()->value(), 0);

    // ...but after an empty text, the first text follows wherever the view was.
    view.replace(QString());
    view.append(90);
    EXPECT_TRUE(view.atMaximum());
}

TEST(FollowsNewestText, ShortContentCountsAsAtTheEndAndDetachingStopsScrolling) {
    GrowingText view(1);
    EXPECT_EQ(view.bar()->maximum(), 0);
    EXPECT_TRUE(view.follow->isAtEnd());
    view.append(1);
    EXPECT_TRUE(view.follow->isFollowing());

    view.follow->attach(nullptr);
    view.append(60);
    EXPECT_EQ(view.bar()->value(), 0) << "detached: this helper scrolls nothing";

    // Attached to another scroll area (any kind), it follows there.
    QListWidget list;
    list.resize(200, 100);
    list.show();
    FollowsNewestText listFollow(&list, QString());
    QString items;
    for (int i = 0; i < 50; ++i) {
        list.addItem(QStringLiteral("item %1").arg(i));
        items += QStringLiteral("item %1\n").arg(i);
    }
    listFollow.update(items, false);
    GrowingText::settle();
    EXPECT_EQ(list.verticalScrollBar()->value(), list.verticalScrollBar()->maximum());
    EXPECT_GT(list.verticalScrollBar()->maximum(), 0);
}
