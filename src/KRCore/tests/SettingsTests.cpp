// The catalog of settings keys: the stored key strings never change, and each
// setting reads its type with its fallback.
#include "KRCore/Settings.h"
#include "KRCore/UserDefaults.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace kr;

TEST(Settings, EveryKeyKeepsTheStringStoredFilesHold) {
    // Each key is compared with a literal, because a changed string would no longer find the
    // values already stored under the old one. The last two settings are families: key() takes a
    // name and puts it after the common prefix, so microphone gives
    // permissions.didPrompt.microphone.
    const struct {
        QString key;
        const char* stored;
    } cases[] = {
        {settings::instantRecording.key(), "capture.instantRecording"},
        {settings::audioSource.key(), "capture.audioSource"},
        {settings::voiceIsolation.key(), "capture.voiceIsolation"},
        {settings::autoStopSilence.key(), "capture.autoStopSilence"},
        {settings::untranscribedRest.key(), "capture.untranscribedRest"},
        {settings::translationEnabled.key(), "translation.multiLanguageEnabled"},
        {settings::retranslateInterval.key(), "translation.retranslateInterval"},
        {settings::lastSourceLanguage.key(), "translation.lastSource"},
        {settings::lastTargetLanguage.key(), "translation.lastTarget"},
        {settings::exportIncludesDisclaimer.key(), "export.includesDisclaimer"},
        {settings::exportPdfBodySize.key(), "export.pdfBodySize"},
        {settings::showsPlayer.key(), "library.showsPlayer"},
        {settings::playbackRate.key(), "library.playbackRate"},
        {settings::recentlyDeletedSort.key(), "recentlyDeleted.sort"},
        {settings::liveTranscriptShare.key(), "layout.live.transcriptShare"},
        {settings::libraryTranscriptShare.key(), "layout.library.transcriptShare"},
        {settings::sidebarRowSize.key(), "NSTableViewDefaultSizeMode"},
        {settings::consentAcknowledged.key(), "onboarding.didAcknowledgeConsent"},
        {settings::permissionPrompted.key(QStringLiteral("microphone")),
         "permissions.didPrompt.microphone"},
        {settings::briefingSections.key(QStringLiteral("meeting")), "briefing.sections.meeting"},
    };
    // Two settings with the same key would read and overwrite each other's value, so each key may
    // turn up only once.
    QSet<QString> seen;
    for (const auto& c : cases) {
        EXPECT_EQ(c.key, QString::fromLatin1(c.stored));
        EXPECT_FALSE(seen.contains(c.key)) << c.stored << " is declared twice";
        seen.insert(c.key);
    }
}

TEST(Settings, AbsentOrUnreadableValuesReadTheFallback) {
    // The checks below count on a fresh UserDefaults holding none of these keys.
    UserDefaults defaults;
    // Absent: the fallback of each type.
    EXPECT_TRUE(settings::showsPlayer.value(defaults));
    EXPECT_FALSE(settings::voiceIsolation.value(defaults));
    EXPECT_EQ(settings::autoStopSilence.value(defaults), 60);
    EXPECT_EQ(settings::sidebarRowSize.value(defaults), 2);
    EXPECT_EQ(settings::audioSource.value(defaults), QStringLiteral("system"));
    // value() gives an empty string here, and only stored() tells that nothing was saved, by
    // returning nullopt.
    EXPECT_EQ(settings::lastSourceLanguage.value(defaults), QString());
    EXPECT_EQ(settings::lastSourceLanguage.stored(defaults), std::nullopt);
    EXPECT_FALSE(settings::untranscribedRest.isStored(defaults));
    // Members of a family have a fallback too, even for a name that was not stored before.
    EXPECT_FALSE(settings::permissionPrompted.value(defaults, QStringLiteral("screen-audio")));
    EXPECT_EQ(settings::briefingSections.stored(defaults, QStringLiteral("meeting")), std::nullopt);

    // Unreadable as the type: the fallback too, and the value is left as it is.
    defaults.set(settings::playbackRate.key(), QStringLiteral("fast"));
    EXPECT_EQ(settings::playbackRate.value(defaults), 1.0);
    EXPECT_TRUE(settings::playbackRate.isStored(defaults));
    // The lenient typed reads of UserDefaults: a number reads as a Boolean.
    defaults.set(settings::showsPlayer.key(), 0);
    EXPECT_FALSE(settings::showsPlayer.value(defaults));
}

TEST(Settings, StoredValuesReadBackWithTheirType) {
    UserDefaults defaults;
    // The values stored here differ from their fallbacks, false against true, 0 against 60, 3
    // against 2 and microphone against system. Reading one back therefore proves that it was
    // stored and not filled in.
    settings::showsPlayer.store(defaults, false);
    // Zero is a value of its own and must not be taken for an absent one.
    settings::autoStopSilence.store(defaults, 0.0);
    settings::sidebarRowSize.store(defaults, 3);
    settings::audioSource.store(defaults, QStringLiteral("microphone"));
    settings::untranscribedRest.store(defaults, nlohmann::json{{"from", 12.5}});
    settings::permissionPrompted.store(defaults, QStringLiteral("screen-audio"), true);
    settings::briefingSections.store(defaults, QStringLiteral("meeting"),
                                     {QStringLiteral("summary"), QStringLiteral("actions")});

    // object() looks past the typed setting at the stored JSON. A Boolean has to be kept as a
    // Boolean: nlohmann::json does not treat false and 0 as equal.
    EXPECT_EQ(defaults.object(settings::showsPlayer.key()), nlohmann::json(false));
    EXPECT_FALSE(settings::showsPlayer.value(defaults));
    EXPECT_EQ(settings::autoStopSilence.value(defaults), 0);
    EXPECT_EQ(defaults.object(settings::sidebarRowSize.key()), nlohmann::json(3));
    EXPECT_EQ(settings::sidebarRowSize.value(defaults), 3);
    EXPECT_EQ(settings::audioSource.value(defaults), QStringLiteral("microphone"));
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    // The QStringList below needs them for the same reason.
    EXPECT_EQ(settings::untranscribedRest.stored(defaults), (nlohmann::json{{"from", 12.5}}));
    EXPECT_TRUE(settings::permissionPrompted.value(defaults, QStringLiteral("screen-audio")));
    // Only screen-audio was stored above, so its sibling must still read the fallback: names in a
    // family do not share a value.
    EXPECT_FALSE(settings::permissionPrompted.value(defaults, QStringLiteral("microphone")));
    EXPECT_EQ(settings::briefingSections.value(defaults, QStringLiteral("meeting")),
              (QStringList{QStringLiteral("summary"), QStringLiteral("actions")}));

    // Removing takes the entry away altogether, so the setting counts as absent again and not as
    // an empty value.
    settings::untranscribedRest.remove(defaults);
    EXPECT_FALSE(settings::untranscribedRest.isStored(defaults));
}
