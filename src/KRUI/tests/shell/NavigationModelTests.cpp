/*
 * Pins down the two value types that name the sidebar destinations and the settings pages, and the
 * model that holds the current choice of each. One English raw value serves as identifier, string
 * table key and fallback title, so the first tests fix its spelling, order and translations. The
 * later tests watch the model's two change signals: they count them, or log what a listener reads
 * from the model while a signal is being delivered.
 */
#include "../StringTableEntries.h"
#include "KRCore/InterfaceLanguage.h"
#include "KRCore/Messages.h"
#include "shell/NavigationModel.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace kr;
using namespace kr::ui;

TEST(SidebarItem, RawValuesAreTheEnglishTitlesAndOnlyTheyParse) {
    struct Case {
        const char* raw;
        std::optional<SidebarItem> parsed;
    };
    // The rejected strings include near misses: "live" is the enumerator's spelling and "Settings
    // " has a trailing space, so a parser that ignored case or trimmed its input would fail here.
    const Case cases[] = {
        {"Live", SidebarItem::live},
        {"Library", SidebarItem::library},
        {"Recently Deleted", SidebarItem::recentlyDeleted},
        {"Settings", SidebarItem::settings},
        {"recentlyDeleted", std::nullopt},
        {"live", std::nullopt},
        {"Settings ", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SidebarItem::fromRawValue(QString::fromUtf8(c.raw)), c.parsed) << c.raw;

    QStringList order;
    for (auto item : SidebarItem::allCases())
        order << SidebarItem(item).rawValue();
    EXPECT_EQ(order, (QStringList{"Live", "Library", "Recently Deleted", "Settings"}));
    EXPECT_EQ(SidebarItem(SidebarItem::recentlyDeleted).id(), "Recently Deleted");
}

TEST(SettingsTab, RawValuesAreTheEnglishTitlesInPageOrder) {
    QStringList order;
    for (auto tab : SettingsTab::allCases()) {
        order << SettingsTab(tab).rawValue();
        // Round trip through the raw value. It also rules out two pages sharing one, since the
        // shared text could parse back to only one of them.
        EXPECT_EQ(SettingsTab::fromRawValue(SettingsTab(tab).rawValue()), SettingsTab(tab));
    }
    EXPECT_EQ(order, (QStringList{"Transcription", "Audio Input", "Briefing", "File Export",
                                  "Privacy", "About"}));
    EXPECT_EQ(SettingsTab::fromRawValue("audioInput"), std::nullopt);
    EXPECT_EQ(SettingsTab::fromRawValue("fileExport"), std::nullopt);
}

TEST(SidebarItem, TitlesComeFromTheTableAndFallBackToTheRawValue) {
    const MessageTable german(QStringLiteral("de"));
    EXPECT_EQ(SidebarItem(SidebarItem::library).title(german), "Mediathek");
    EXPECT_EQ(SettingsTab(SettingsTab::privacy).title(german), "Datenschutz");
    // A language without a table has no entry for anything.
    const MessageTable unshipped(QStringLiteral("sv"));
    for (auto item : SidebarItem::allCases())
        EXPECT_EQ(SidebarItem(item).title(unshipped), SidebarItem(item).rawValue());
    for (auto tab : SettingsTab::allCases())
        EXPECT_EQ(SettingsTab(tab).title(unshipped), SettingsTab(tab).rawValue());
    // Every shipped language names every destination and page.
    for (const QString& code : InterfaceLanguage::shippedCodes()) {
        // English needs no entry: the raw value is already the English title, so the fallback
        // shows the right text.
        if (code == u"en")
            continue;
        // The table is asked directly because title() would hide a missing entry behind the raw
        // value.
        for (auto item : SidebarItem::allCases())
            EXPECT_TRUE(kr::test::hasStringTableEntry(code, SidebarItem(item).rawValue()))
                << code.toStdString() << " " << SidebarItem(item).rawValue().toStdString();
        for (auto tab : SettingsTab::allCases())
            EXPECT_TRUE(kr::test::hasStringTableEntry(code, SettingsTab(tab).rawValue()))
                << code.toStdString() << " " << SettingsTab(tab).rawValue().toStdString();
    }
}

TEST(NavigationModel, StartsOnTheGivenSelectionAndTheTranscriptionPage) {
    const NavigationModel none;
    EXPECT_EQ(none.selection(), std::nullopt);
    EXPECT_EQ(none.settingsTab(), SettingsTab::transcription);
    const NavigationModel live(SidebarItem::live);
    EXPECT_EQ(live.selection(), SidebarItem::live);
    EXPECT_EQ(live.settingsTab(), SettingsTab::transcription);
}

TEST(NavigationModel, NotifiesOnlyRealChanges) {
    NavigationModel nav;
    QSignalSpy selection(&nav, &NavigationModel::selectionChanged);
    QSignalSpy tab(&nav, &NavigationModel::settingsTabChanged);

    nav.setSelection(std::nullopt); // none to none
    EXPECT_EQ(selection.count(), 0);
    nav.setSelection(SidebarItem::library);
    nav.setSelection(SidebarItem::library);
    EXPECT_EQ(selection.count(), 1);
    nav.setSelection(std::nullopt);
    // The spy keeps counting across calls: one signal for none to Library, one for Library back to
    // none.
    EXPECT_EQ(selection.count(), 2);

    // Transcription is the page a new model starts on, so this sets the value already held.
    nav.setSettingsTab(SettingsTab::transcription);
    EXPECT_EQ(tab.count(), 0);
    nav.setSettingsTab(SettingsTab::about);
    nav.setSettingsTab(SettingsTab::about);
    EXPECT_EQ(tab.count(), 1);
}

TEST(NavigationModel, ShowSettingsSelectsSettingsThenThePageEachOnlyWhenItChanges) {
    NavigationModel nav(SidebarItem::live);
    QStringList order;
    // Both values are read inside the slot, so each entry records the model as a listener sees it
    // at that moment, not as it stands once the call has returned.
    QObject::connect(&nav, &NavigationModel::selectionChanged, [&] {
        order << "selection:" + (nav.selection() ? nav.selection()->rawValue() : "none") +
                     " tab:" + nav.settingsTab().rawValue();
    });
    QObject::connect(&nav, &NavigationModel::settingsTabChanged,
                     [&] { order << "tab:" + nav.settingsTab().rawValue(); });

    nav.showSettings(SettingsTab::privacy);
    // The selection is changed and announced before the page moves, so its listener still reads
    // Transcription. Setting the page first would log "selection:Settings tab:Privacy" as the last
    // entry instead.
    EXPECT_EQ(order, (QStringList{"selection:Settings tab:Transcription", "tab:Privacy"}));
    nav.showSettings(SettingsTab::privacy);
    EXPECT_EQ(order.size(), 2) << "a second call changes nothing and notifies nobody";

    // Leaving the pane keeps the page: coming back through the sidebar shows it.
    nav.setSelection(SidebarItem::library);
    nav.setSelection(SidebarItem::settings);
    EXPECT_EQ(nav.settingsTab(), SettingsTab::privacy);

    // Already on the page, only the selection moves.
    order.clear();
    nav.setSelection(SidebarItem::live);
    // The move to Live was logged as well; dropping it leaves only what showSettings() sends.
    order.clear();
    nav.showSettings(SettingsTab::privacy);
    EXPECT_EQ(order, (QStringList{"selection:Settings tab:Privacy"}));
}
