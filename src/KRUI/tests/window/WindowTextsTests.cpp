/*
 * Looks up each text of the window, its menus, toolbar and panel in the string tables of eight
 * languages and fails for each one without an entry. The texts themselves serve as keys, so a
 * changed character, such as "…" typed as three dots, makes a different key.
 */
#include "../StringTableEntries.h"

#include <gtest/gtest.h>

// The list is kept by hand: a text added to the window is covered only once it is added here too.
// Placeholders such as %1 are part of the key and are not filled in.
TEST(WindowTexts, EveryTextOfTheWindowMenusToolbarAndPanelIsTranslated) {
    // The window's own texts, and those it shares with other areas' tables.
    const char* keys[] = {"Kestrel Room",
                          "Settings…",
                          "Check for Updates…",
                          "Quit Kestrel Room",
                          "Live",
                          "Edit",
                          "View",
                          "Window",
                          "Help",
                          "Undo Delete",
                          "Cut",
                          "Copy",
                          "Paste",
                          "Delete",
                          "Delete Now…",
                          "Restore",
                          "Empty Recently Deleted…",
                          "Select All",
                          "Hide Player",
                          "Show Player",
                          "Close Window",
                          "Kestrel Room Support",
                          "Terms of Use",
                          "Privacy Policy",
                          "Third-Party Notices",
                          "A permission needs your attention",
                          "Start Capture",
                          "Pause",
                          "Resume",
                          "Stop",
                          "Import…",
                          "Refine Translation",
                          "Refine Briefing Translation",
                          "Stop Refining",
                          "Input Source",
                          "Save",
                          "Discard",
                          "Review Terms",
                          "Grant Permission…",
                          "Keep this recording in the Library",
                          "Move this recording to Recently Deleted",
                          "Refining…",
                          "Transcribe an audio or video file on this device",
                          "Recording from %1 — the source can be changed only while idle",
                          "Review Unsaved Session",
                          "View Live Session"};
    // Every language is paired with every key, and EXPECT lets the loop go on after a failure, so
    // one run reports all the gaps. Keys are read as UTF-8 because some contain "…" or "—"; the
    // language codes are plain ASCII.
    for (const char* language : {"de", "es", "fr", "ja", "ko", "pt-BR", "zh-Hans", "zh-Hant"})
        for (const char* key : keys)
            EXPECT_TRUE(kr::test::hasStringTableEntry(QString::fromLatin1(language),
                                                      QString::fromUtf8(key)))
                << language << ": " << key;
}
