// The rules of the Recently Deleted table: its stored sort, the order of its
// rows, and its texts in every language.
#include "../library/LibraryTestSupport.h"
#include "KRCore/InterfaceLanguage.h"
#include "KRCore/Messages.h"
#include "deleted/DeletedDateText.h"
#include "deleted/DeletedRowsModel.h"
#include "deleted/DeletedSort.h"
#include "deleted/RecentlyDeletedAction.h"
#include "deleted/RecentlyDeletedPane.h"
#include "deleted/TitleCollator.h"
#include "kit/Icons.h"
#include "library/DurationLabel.h"

#include <QDateTime>
#include <gtest/gtest.h>

using namespace kr;
using namespace kr::ui;
using kr::test::day;
using Column = DeletedSort::Column;

// Lets gtest print a QString as quoted text in a failed comparison. It stands in the global
// namespace, where QString is, because gtest finds it by argument-dependent lookup.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

TEST(DeletedSort, StoredValuesReadAsTheirSortOrAsTheDefault) {
    // A stored value needs exactly two non-empty pieces, a column and a direction, in exact case.
    // "name..ascending" splits into two and is read, "name.ascending.x" has three and is not. A
    // value that fails in either piece falls back as a whole: "name.up" does not keep the name
    // column.
    const struct {
        const char* raw;
        Column column;
        bool ascending;
    } cases[] = {
        {"length.ascending", Column::length, true},
        {"daysLeft.descending", Column::daysLeft, false},
        {"name.ascending", Column::name, true},
        {"dateDeleted.ascending", Column::dateDeleted, true},
        // Empty pieces between the dots are dropped.
        {"name..ascending", Column::name, true},
        {".length.descending.", Column::length, false},
        // Anything else is the default.
        {"Name.ascending", Column::dateDeleted, false},
        {"name", Column::dateDeleted, false},
        {"name.up", Column::dateDeleted, false},
        {"name.Ascending", Column::dateDeleted, false},
        {"name.ascending.x", Column::dateDeleted, false},
        {"", Column::dateDeleted, false},
        {"...", Column::dateDeleted, false},
    };
    for (const auto& c : cases) {
        const DeletedSort sort = DeletedSort::fromRawValue(QString::fromLatin1(c.raw));
        EXPECT_EQ(sort.column, c.column) << c.raw;
        EXPECT_EQ(sort.ascending, c.ascending) << c.raw;
    }
    // A default-made sort writes the value that unreadable ones fall back to: the newest deletion
    // first.
    EXPECT_EQ(DeletedSort{}.rawValue(), QStringLiteral("dateDeleted.descending"));
    for (int section = 0; section < DeletedSort::columnCount; ++section)
        for (bool ascending : {true, false}) {
            // Each header section goes through in both directions: the sort has to survive being
            // written and read back, and has to give back the section it was made from.
            const auto sort = DeletedSort::fromSection(section, ascending);
            ASSERT_TRUE(sort);
            EXPECT_EQ(DeletedSort::fromRawValue(sort->rawValue()), *sort);
            EXPECT_EQ(sort->section(), section);
        }
    // 4 and -1 lie just outside the valid sections. Qt headers use -1 for no section, so it has to
    // give no sort rather than a wrong column.
    EXPECT_FALSE(DeletedSort::fromSection(4, true));
    EXPECT_FALSE(DeletedSort::fromSection(-1, false));
}

namespace {

// Makes a summary whose deletion time is in seconds since the reference date. The id is new on
// each call and the recording date is the same for all, so rows differ only in title, deletion
// time and length.
SessionSummary deleted(const char* title, double deletedAt, double duration) {
    return SessionSummary{.id = QUuid::createUuid(),
                          .date = Date{0},
                          .title = QString::fromUtf8(title),
                          .duration = duration,
                          .deletedAt = Date{deletedAt}};
}

QStringList titles(const std::vector<DeletedRow>& rows) {
    QStringList out;
    for (const auto& r : rows)
        out << r.title;
    return out;
}

} // namespace

TEST(DeletedSort, RowsSortByTheirColumnAndTiesComeNewestDeletionFirst) {
    const Date now{40 * day};
    // On day 40 these rows have 25, 20, 28, 29 and 10 days left, in the order given. No two are
    // equal, so sorting by days left and by deletion date gives the same descending order.
    const std::vector<SessionSummary> rows{
        deleted("Session 10", 35 * day, 300), deleted("session 9", 30 * day, 60),
        deleted("Budget", 38 * day, 1200),    deleted("Budget", 39 * day, 5),
        deleted("\u00C9tude", 20 * day, 61),
    };
    // The language is fixed, so the order of the titles does not depend on the machine's locale.
    const TitleCollator collator(QStringLiteral("en-US"));
    // By length the rows are 5, 60, 61, 300 and 1200 s long, so the first "Budget" there is the
    // one deleted on day 39 and the last is the one of day 38.
    const struct {
        const char* sort;
        QStringList expected;
    } cases[] = {
        // Numbers in titles compare as numbers, case and accents as a reader
        // expects; the two "Budget" rows keep newest deletion first both ways.
        {"name.ascending", {"Budget", "Budget", "\u00C9tude", "session 9", "Session 10"}},
        {"name.descending", {"Session 10", "session 9", "\u00C9tude", "Budget", "Budget"}},
        {"length.ascending", {"Budget", "session 9", "\u00C9tude", "Session 10", "Budget"}},
        {"daysLeft.descending", {"Budget", "Budget", "Session 10", "session 9", "\u00C9tude"}},
        {"dateDeleted.descending", {"Budget", "Budget", "Session 10", "session 9", "\u00C9tude"}},
        {"dateDeleted.ascending", {"\u00C9tude", "session 9", "Session 10", "Budget", "Budget"}},
    };
    for (const auto& c : cases) {
        const auto sorted = DeletedRowsModel::rowsOf(
            rows, DeletedSort::fromRawValue(QString::fromLatin1(c.sort)), now, collator);
        EXPECT_EQ(titles(sorted), c.expected) << c.sort;
    }
    // The name sort's ties: the row deleted on day 39 before the one of day 38.
    for (const char* raw : {"name.ascending", "name.descending"}) {
        // The titles alone can't tell the two "Budget" rows apart, so their deletion times are
        // compared. The input has day 38 first: keeping the input order would fail here, and so
        // would reversing the ascending result to get the descending one.
        const auto sorted =
            DeletedRowsModel::rowsOf(rows, DeletedSort::fromRawValue(raw), now, collator);
        std::vector<double> budget;
        for (const auto& r : sorted)
            if (r.title == u"Budget")
                budget.push_back(r.deletedAt.secondsSinceReference);
        EXPECT_EQ(budget, (std::vector<double>{39 * day, 38 * day})) << raw;
    }
}

TEST(DeletedRows, DaysLeftAndTheirLabels) {
    const Date now{100 * day};
    // A day that has begun counts as a whole one: 29 days and an hour after the deletion 23 hours
    // are left, which gives 1. The result stays between 0 and 30: 90 days ago would give -60 and a
    // day in the future 31. At 0 the label says "Soon" instead of a number.
    const struct {
        const char* name;
        double deletedAgo;
        int days;
        QString label;
    } cases[] = {
        {"ten seconds ago", 10, 30, QStringLiteral("30 days")},
        {"29 days and an hour ago", 29 * day + 3600, 1, QStringLiteral("1 day")},
        {"exactly 30 days ago", 30 * day, 0, QStringLiteral("Soon")},
        {"long ago", 90 * day, 0, QStringLiteral("Soon")},
        {"a day in the future", -day, 30, QStringLiteral("30 days")},
    };
    const TitleCollator collator(QStringLiteral("en"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto rows = DeletedRowsModel::rowsOf(
            {deleted("T", now.secondsSinceReference - c.deletedAgo, 1)}, {}, now, collator);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].daysLeft, c.days);
        // The number holds under any interface language, the label only under English.
        if (InterfaceLanguage::code() == u"en") {
            EXPECT_EQ(RecentlyDeletedPane::daysLeftLabel(rows[0].daysLeft), c.label);
        }
    }
}

TEST(RecentlyDeletedTexts, StatusTitlesAndButtons) {
    if (InterfaceLanguage::code() != u"en")
        GTEST_SKIP() << "the English texts are checked under an English interface";
    using Request = LibraryViewModel::PurgeRequest;
    // The first argument is the number of rows, the second how many are selected. With none
    // selected the text counts the sessions, with a singular for 1; with a selection it gives both
    // numbers, so 12 and 3 read "3 of 12".
    EXPECT_EQ(RecentlyDeletedPane::status(12, 0),
              QStringLiteral("12 sessions \u00B7 Kept for 30 days, then deleted permanently"));
    EXPECT_EQ(RecentlyDeletedPane::status(1, 0),
              QStringLiteral("1 session \u00B7 Kept for 30 days, then deleted permanently"));
    EXPECT_EQ(RecentlyDeletedPane::status(12, 3),
              QStringLiteral("3 of 12 selected \u00B7 Kept for 30 days, then deleted permanently"));
    // The title depends only on how many ids there are, so random ones will do.
    const QSet<QUuid> three{QUuid::createUuid(), QUuid::createUuid(), QUuid::createUuid()};
    EXPECT_EQ(RecentlyDeletedPane::purgeTitle(Request::sessions({QUuid::createUuid()})),
              QStringLiteral("Are you sure you want to delete this session permanently?"));
    // Without a request the title is the one for a single session, not an empty text.
    EXPECT_EQ(RecentlyDeletedPane::purgeTitle(std::nullopt),
              QStringLiteral("Are you sure you want to delete this session permanently?"));
    EXPECT_EQ(RecentlyDeletedPane::purgeTitle(Request::sessions(three)),
              QStringLiteral("Are you sure you want to delete these 3 sessions permanently?"));
    EXPECT_EQ(RecentlyDeletedPane::purgeTitle(Request::everything()),
              QStringLiteral("Are you sure you want to delete all sessions in Recently Deleted "
                             "permanently?"));
    // Only a request for everything changes the button; a set of sessions reads "Delete" whatever
    // its size.
    EXPECT_EQ(RecentlyDeletedPane::purgeButtonTitle(Request::sessions(three)), u"Delete");
    EXPECT_EQ(RecentlyDeletedPane::purgeButtonTitle(Request::everything()), u"Delete All");
    EXPECT_EQ(RecentlyDeletedPane::purgeMessage(), u"You can't undo this action.");
}

TEST(RecentlyDeletedTexts, ActionsHaveTheirTitlesSymbolsAndHelp) {
    using A = RecentlyDeletedAction;
    // The ellipsis marks the menu entries that ask before they act. Restore acts at once and has
    // none.
    const struct {
        A action;
        const char* title;
        const char* menuTitle;
        const char* buttonTitle;
        const char* symbol;
    } cases[] = {
        {A::restore, "Restore", "Restore", "Restore", "arrow.uturn.backward"},
        {A::deleteNow, "Delete Now", "Delete Now\u2026", "Delete Now", "trash"},
        {A::empty, "Empty Recently Deleted", "Empty Recently Deleted\u2026", "Delete All",
         "xmark.bin"},
    };
    // Stops the test when an action has been added without a row above. The loop uses one index
    // for both lists, so the order of the actions is checked as well.
    ASSERT_EQ(std::size(cases), RecentlyDeletedActions::all.size());
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        EXPECT_EQ(RecentlyDeletedActions::all[i], c.action);
        // These are the English keys and not the translated texts, so this test runs under any
        // interface language.
        EXPECT_EQ(RecentlyDeletedActions::titleKey(c.action), QString::fromUtf8(c.title));
        EXPECT_EQ(RecentlyDeletedActions::menuTitleKey(c.action), QString::fromUtf8(c.menuTitle));
        EXPECT_EQ(RecentlyDeletedActions::buttonTitleKey(c.action),
                  QString::fromUtf8(c.buttonTitle));
        EXPECT_EQ(RecentlyDeletedActions::symbol(c.action), QString::fromUtf8(c.symbol));
        // The symbol also has to be one the icon set contains, or the action would name an icon
        // that can't be drawn.
        EXPECT_TRUE(Icons::contains(RecentlyDeletedActions::symbol(c.action)));
        EXPECT_FALSE(RecentlyDeletedActions::helpKey(c.action).isEmpty());
    }
}

TEST(RecentlyDeletedTexts, EveryLanguageWordsEveryTextAndCountsInItsOwnForms) {
    QStringList keys;
    for (auto action : RecentlyDeletedActions::all)
        keys << RecentlyDeletedActions::titleKey(action)
             << RecentlyDeletedActions::menuTitleKey(action)
             << RecentlyDeletedActions::buttonTitleKey(action)
             << RecentlyDeletedActions::helpKey(action);
    // Texts that don't come from the action list are written out by hand; when one changes in the
    // pane, its key has to change here too.
    keys << "Recently Deleted"
         << "No Recently Deleted Sessions"
         << "Deleted sessions stay here for 30 days, then are removed permanently."
         << "Name"
         << "Date Deleted"
         << "Length"
         << "Days Left"
         << "%1 of %2 selected \u00B7 Kept for 30 days, then deleted permanently"
         << "Are you sure you want to delete all sessions in Recently Deleted permanently?"
         << "Are you sure you want to delete these %1 sessions permanently?"
         << "Are you sure you want to delete this session permanently?"
         << "You can't undo this action."
         << "Delete"
         << "Cancel"
         << "Soon";
    // Words some languages write as English does.
    const QSet<QString> same{QStringLiteral("de:Name")};
    for (const char* code : {"de", "es", "fr", "ja", "ko", "pt-BR", "zh-Hans", "zh-Hant"}) {
        const MessageTable table{QString::fromLatin1(code)};
        for (const QString& key : keys) {
            const QString text = table.lookup(key);
            // Exceptions hold for one language only: "de:Name" lets German keep "Name", while the
            // other languages still have to translate it.
            if (!same.contains(QString::fromLatin1(code) + u':' + key)) {
                EXPECT_NE(text, key) << code << ": " << key.toStdString();
            }
            // A translation may not gain or lose a printf-style placeholder. The keys written out
            // above contain none, so for them the translation may have none either.
            EXPECT_EQ(text.count(QStringLiteral("lld")), key.count(QStringLiteral("lld")))
                << code << ": " << key.toStdString();
        }
        for (const char* counted :
             {"%n days", "%n sessions \u00B7 Kept for 30 days, then deleted permanently"}) {
            const QString key = QString::fromUtf8(counted);
            // 1 reaches the singular in languages that have one; 2 and 5 reach the form for larger
            // counts.
            for (long long n : {1LL, 2LL, 5LL}) {
                const QString text = table.lookup(key, n);
                EXPECT_NE(text, key) << code << " " << n;
                // A form without %n would show the words but no number.
                EXPECT_TRUE(text.contains(QStringLiteral("%n"))) << code << " " << n;
            }
        }
    }
    const MessageTable en(QStringLiteral("en"));
    const MessageTable de(QStringLiteral("de"));
    const MessageTable ja(QStringLiteral("ja"));
    // The count only picks the form: 1 gives "%n day" and 30 gives "%n days", with %n still to be
    // filled in by the caller.
    EXPECT_EQ(en.lookup(QStringLiteral("%n days"), 1), u"%n day");
    EXPECT_EQ(en.lookup(QStringLiteral("%n days"), 30), u"%n days");
    EXPECT_EQ(en.lookup(QStringLiteral("Restore")), u"Restore");
    EXPECT_EQ(de.lookup(QStringLiteral("%n days"), 1), u"%n Tag");
    EXPECT_EQ(de.lookup(QStringLiteral("%n days"), 2), u"%n Tage");
    EXPECT_EQ(ja.lookup(QStringLiteral("%n days"), 2), QString::fromUtf8("%n 日"));
    // A text without plural forms is found whatever the count.
    EXPECT_EQ((de.lookup(QStringLiteral("Are you sure you want to delete these %1 "
                                        "sessions permanently?"),
                         3))
                  .arg(QStringLiteral("3")),
              QString::fromUtf8("Möchtest du diese 3 Sitzungen wirklich endgültig löschen?"));
    // Japanese names the total first, so its text has %2 before %1. Since arg() fills placeholders
    // by number, 3 still lands on the selected rows and 12 on the total.
    EXPECT_EQ((ja.lookup(QStringLiteral("%1 of %2 selected \u00B7 Kept for 30 days, "
                                        "then deleted permanently")))
                  .arg(QStringLiteral("3"), QStringLiteral("12")),
              QString::fromUtf8("12 件中 3 件を選択 · 30日間保管された後、完全に削除されます"));
}

TEST(DeletedRows, LengthsAndDatesAsTheTableWritesThem) {
    // Seconds are rounded before they are split into hours, minutes and seconds, so 59.5 becomes
    // 0:01:00 and never 0:00:60. Hours are not padded and may take two digits: 36061 s is
    // 10:01:01. A negative length or one that is not a number reads as zero.
    const struct {
        double seconds;
        const char* label;
    } lengths[] = {{307, "0:05:07"},  {0, "0:00:00"},
                   {59.5, "0:01:00"}, {59.4, "0:00:59"},
                   {3600, "1:00:00"}, {36000 + 61, "10:01:01"},
                   {-3, "0:00:00"},   {std::numeric_limits<double>::quiet_NaN(), "0:00:00"}};
    for (const auto& l : lengths)
        EXPECT_EQ(durationLabel(l.seconds), QString::fromLatin1(l.label)) << l.seconds;

    // Today and yesterday are said as words; an older date is written out.
    const QDateTime today = QDateTime::currentDateTime();
    const Date now = Date::fromQDateTime(today);
    EXPECT_TRUE(deletedDateText(now, QStringLiteral("en-US")).startsWith(u"Today"))
        << deletedDateText(now, QStringLiteral("en-US")).toStdString();
    // addDays() steps back by a calendar day, not by 24 hours, so the date is yesterday's even
    // across a change to or from summer time.
    EXPECT_TRUE(deletedDateText(Date::fromQDateTime(today.addDays(-1)), QStringLiteral("en-US"))
                    .startsWith(u"Yesterday"));
    const QString old = deletedDateText(
        Date::fromQDateTime(QDateTime(QDate(2020, 3, 14), QTime(9, 5))), QStringLiteral("en-US"));
    // Only the parts are looked for, so the test does not depend on how the date and the time are
    // joined.
    EXPECT_TRUE(old.contains(u"Mar 14, 2020")) << old.toStdString();
    EXPECT_TRUE(old.contains(u"9:05")) << old.toStdString();
    EXPECT_TRUE(deletedDateText(now, QStringLiteral("de-DE")).startsWith(u"Heute"));
}
