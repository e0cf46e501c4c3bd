// The export menu: its rules, its toggles and the save flow behind its items.
#include "ExportFixtures.h"
#include "ExportTestSupport.h"
#include "KRCore/UserDefaults.h"
#include "KRDocuments/ExportSettings.h"
#include "KRDocuments/TranscriptExportWriter.h"
#include "KRTestSupport.h"
#include "MarkKeysTestSupport.h"
#include "export/TranscriptExportMenu.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kr;
using namespace kr::ui;
using kr::test::planningMeeting;
using Format = TranscriptExport::Format;
using Toggles = ExportMenuRules::Toggles;

// Tests the export menu from its rules up to the saved file. Two table tests pass a document,
// toggles and flags straight to the rule functions and compare whole result structs, with no menu
// involved. The fixture tests then build a real menu over the same planning meeting, work its
// actions by object name and look at what comes of it: the model's options, the clipboard, or the
// written file and the dialogs a scripted user recorded. The last tests call the writer directly,
// to reach cancelling, failed writes and two exports into one file.
TEST(ExportMenuRules, WhatTheMenuShows) {
    auto withBriefing = planningMeeting();
    auto withoutBriefing = planningMeeting();
    // Whitespace counts as no briefing: the rows using this document expect no toggles. The next
    // test covers a briefing that is null instead.
    withoutBriefing.briefing = QStringLiteral(" \n");
    auto blankTranscript = planningMeeting();
    blankTranscript.transcript = QStringLiteral("\n \t");
    using L = ExportMenuRules::Layout;
    struct Case {
        const char* name;
        TranscriptExport::Document document;
        bool translation;
        // An empty {} in the rows means the default toggles: transcript and briefing on,
        // translation off. Filled in, the order is transcript, briefing, translation, so {false,
        // true, false} is the briefing alone.
        Toggles toggles;
        L expected; // enabled, briefing toggles, briefing on, transcript on, translation, divider
    };
    // The divider needs something above it to set apart, and a briefing or a translation is
    // enough. Without a briefing it is gone when translation is false and back when it is true.
    // The blank-transcript row shows that the first field is decided apart from the others, which
    // still describe the toggles of a disabled menu.
    const std::vector<Case> cases = {
        {"briefing, no translation",
         withBriefing,
         false,
         {},
         {true, true, true, true, false, true}},
        {"transcript off disables the briefing toggle",
         withBriefing,
         false,
         {false, true, false},
         {true, true, false, true, false, true}},
        {"briefing off disables the transcript toggle",
         withBriefing,
         true,
         {false, false, true},
         {true, true, true, false, true, true}},
        {"no briefing, no translation: no toggles, no divider",
         withoutBriefing,
         false,
         {},
         {true, false, false, false, false, false}},
        {"no briefing with a translation",
         withoutBriefing,
         true,
         {},
         {true, false, false, false, true, true}},
        {"a blank transcript disables the menu, even with a briefing",
         blankTranscript,
         false,
         {},
         {false, true, true, true, false, true}},
    };
    // EXPECT lets the loop go on after a mismatch, and the streamed name tells which row failed.
    for (const Case& c : cases)
        EXPECT_EQ(ExportMenuRules::layout(c.document, c.translation, c.toggles), c.expected)
            << c.name;
}

// options() turns what is asked for into what an export can hold. Without a briefing the
// transcript goes in even if its toggle is off, and with both off the briefing stays, so an export
// is not left empty. Translation needs its toggle and canTranslate: {true, true, true} with
// canTranslate false gives {true, true, false}. The notice is passed through as it came.
TEST(ExportMenuRules, WhatAnExportHolds) {
    auto withBriefing = planningMeeting();
    auto withoutBriefing = planningMeeting();
    withoutBriefing.briefing.reset();
    using O = TranscriptExport::Options; // transcript, briefing, translation, notice
    struct Case {
        const char* name;
        TranscriptExport::Document document;
        bool canTranslate;
        Toggles toggles;
        bool notice;
        O expected;
    };
    // A true briefing flag does not promise a briefing: the row whose document has none still
    // expects {true, true, false, true}. Code that reads the options has to look at the document
    // as well.
    const std::vector<Case> cases = {
        {"the defaults", withBriefing, true, {}, true, {true, true, false, true}},
        {"transcript off: the briefing alone",
         withBriefing,
         true,
         {false, true, false},
         true,
         {false, true, false, true}},
        {"both off cannot happen: the briefing stays",
         withBriefing,
         true,
         {false, false, false},
         true,
         {false, true, false, true}},
        {"no briefing: the transcript always goes",
         withoutBriefing,
         false,
         {false, true, false},
         true,
         {true, true, false, true}},
        {"translation asked for and available",
         withBriefing,
         true,
         {true, true, true},
         true,
         {true, true, true, true}},
        {"translation asked for but unavailable",
         withBriefing,
         false,
         {true, true, true},
         true,
         {true, true, false, true}},
        {"the notice follows the setting alone",
         withBriefing,
         true,
         {},
         false,
         {true, true, false, false}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExportMenuRules::options(c.document, c.canTranslate, c.toggles, c.notice),
                  c.expected)
            << c.name;
}

namespace {

// Gives a menu test its own settings, scratch folder and scripted user. GoogleTest builds the
// fixture anew for each test, so a recorded alert or a scripted answer does not reach the next
// one.
class ExportMenu : public ::testing::Test {
protected:
    // Declared before settings because members are initialised in this order and settings is built
    // from this pointer.
    std::shared_ptr<UserDefaults> defaults = std::make_shared<UserDefaults>();
    ExportSettings settings{defaults};
    QTemporaryDir dir;
    // Takes the place of the dialogs: answer is the path the save dialog returns, with no value
    // meaning cancelled, while requests and alerts collect what would have been shown.
    kr::test::ScriptedUser user;

    // Flattens the menu to names, with "|" for a separator, so that one list comparison checks
    // both the items and their order. The rebuild comes first so that the list reflects the
    // present document and toggles.
    QStringList items(TranscriptExportMenu& menu) {
        menu.rebuildMenu();
        QStringList names;
        for (QAction* a : menu.exportMenu()->actions())
            names.append(a->isSeparator() ? QStringLiteral("|") : a->objectName());
        return names;
    }
    // Rebuilds before searching, so the action found has the state that follows from the latest
    // toggles; the tests fetch it again for each use. A name the current layout lacks gives null,
    // so ask for include-translation only after a document was set with translation available.
    QAction* action(TranscriptExportMenu& menu, const QString& name) {
        menu.rebuildMenu();
        for (QAction* a : menu.exportMenu()->actions())
            if (a->objectName() == name)
                return a;
        return nullptr;
    }
};

} // namespace

TEST_F(ExportMenu, ItemsFollowTheSession) {
    TranscriptExportMenu menu(&settings);
    EXPECT_EQ(menu.text(), "Export");
    EXPECT_FALSE(menu.icon().isNull());
    EXPECT_FALSE(menu.isEnabled()) << "nothing to export yet";

    // The second argument says whether a translation can be had; with false, as further down,
    // include-translation is left out.
    menu.setDocument(planningMeeting(), true);
    EXPECT_TRUE(menu.isEnabled());
    // The first separator is the divider of the layout rules and goes away with the toggles in the
    // second list below. The one before copy-text stays in both.
    EXPECT_EQ(items(menu),
              QStringList({"include-briefing", "include-transcript", "include-translation", "|",
                           "export-markdown", "export-plainText", "export-pdf", "|", "copy-text"}));
    EXPECT_EQ(action(menu, "export-pdf")->text(), QString::fromUtf8("PDF…"));
    EXPECT_EQ(action(menu, "copy-text")->text(), "Copy Text");

    auto noBriefing = planningMeeting();
    noBriefing.briefing.reset();
    menu.setDocument(noBriefing, false);
    EXPECT_EQ(items(menu),
              QStringList({"export-markdown", "export-plainText", "export-pdf", "|", "copy-text"}));

    // Briefing and translation are both there, yet a transcript of mere spaces disables the menu.
    auto blank = planningMeeting();
    blank.transcript = QStringLiteral("   ");
    menu.setDocument(blank, true);
    EXPECT_FALSE(menu.isEnabled());
}

// With the transcript switched off, the briefing is the last content left and its item is
// disabled. The model keeps the same rule itself, so a direct setIncludeBriefing(false) has no
// effect either. setDocument puts the toggles back to their defaults, even when the same meeting
// is set again.
TEST_F(ExportMenu, TogglesStartAfreshForEverySessionAndNeverBothOff) {
    TranscriptExportMenu menu(&settings);
    menu.setDocument(planningMeeting(), true);
    action(menu, "include-transcript")->toggle();
    EXPECT_FALSE(menu.model().toggles().includeTranscript);
    EXPECT_FALSE(action(menu, "include-briefing")->isEnabled());
    EXPECT_EQ(menu.model().options(), (TranscriptExport::Options{false, true, false, true}));
    // The mark follows what goes into the file, not what the meeting has: the transcript exists
    // but is switched off, so the content is the briefing alone.
    EXPECT_EQ(TranscriptExport::mark(menu.model().document(), menu.model().options()),
              PDFMark::Content::briefing);
    menu.model().setIncludeBriefing(false); // what a disabled item cannot do
    EXPECT_TRUE(menu.model().toggles().includeBriefing);

    // Gives the coming setDocument a second toggle to undo besides the transcript.
    action(menu, "include-translation")->toggle();
    EXPECT_TRUE(menu.model().options().includeTranslation);
    menu.setDocument(planningMeeting(), true);
    EXPECT_EQ(menu.model().toggles(), Toggles{});
}

TEST_F(ExportMenu, CopyTextTakesTheCurrentTogglesAndSetting) {
    TranscriptExportMenu menu(&settings);
    menu.setDocument(planningMeeting(), true);
    // Comes after setDocument, so the copy has to take the setting as it stands when the item is
    // triggered, not as it was when the document arrived.
    settings.setIncludesDisclaimer(false);
    action(menu, "include-translation")->toggle();
    action(menu, "copy-text")->trigger();
    const QString copied = QApplication::clipboard()->text();
    // Expects transcript, briefing and translation on and the notice off. The two checks after it
    // look at the text itself, so that they do not rest on plainText() agreeing with itself: the
    // translated line is indented by four spaces and the notice is absent.
    EXPECT_EQ(copied, TranscriptExport::plainText(planningMeeting(), {true, true, true, false}));
    EXPECT_TRUE(copied.contains("    Guten Tag allerseits."));
    EXPECT_FALSE(copied.contains(ContentWords::english().briefingNotice));
}

// Follows one menu item down to the disk. setInteraction gives the menu the scripted user, so the
// path comes from answer and no dialog opens. The file is read right after trigger(), so the test
// counts on a text save being finished when that call returns.
TEST_F(ExportMenu, SavingAsksForTheSuggestedNameAndWritesTheTableLayout) {
    const QString target = dir.filePath("minutes.md");
    user.answer = target;
    TranscriptExportMenu menu(&settings);
    menu.setInteraction(user.interaction());
    menu.setDocument(planningMeeting(), true);
    action(menu, "include-translation")->toggle();
    action(menu, "export-markdown")->trigger();

    // ASSERT ends the test here if no dialog was asked for, as the lines below index the first
    // request. The proposed name is a suggestion; the file goes to the path the user gave,
    // minutes.md.
    ASSERT_EQ(user.requests.size(), 1u);
    EXPECT_EQ(user.requests[0].proposedName, "Quarterly planning- budget - hiring.md");
    EXPECT_EQ(user.requests[0].format, Format::markdown);
    EXPECT_EQ(user.requests[0].mimeType, "text/markdown");
    const QByteArray written = kr::test::readFile(target);
    EXPECT_EQ(written, TranscriptExport::markdown(planningMeeting(), {true, true, true, true},
                                                  TranscriptExport::BilingualLayout::table)
                           .toUtf8());
    EXPECT_TRUE(written.contains("| Original | Translation (de) |"));
    EXPECT_TRUE(user.alerts.empty());
}

TEST_F(ExportMenu, ContentTypesOfTheDialog) {
    EXPECT_EQ(TranscriptExportWriter::contentType(Format::markdown), "text/markdown");
    EXPECT_EQ(TranscriptExportWriter::contentType(Format::plainText), "text/plain");
    EXPECT_EQ(TranscriptExportWriter::contentType(Format::pdf), "application/pdf");
}

TEST_F(ExportMenu, CancellingWritesNothing) {
    user.answer.reset();
    // run() takes each save to its end before the next begins. One dialog per format makes three
    // requests, and neither a file nor an alert follows, since cancelling is not an error.
    for (Format f : TranscriptExport::allFormats())
        kr::test::run(TranscriptExportWriter::save(
            planningMeeting(), f, {}, 13, kr::test::printedSecondary(), user.interaction()));
    EXPECT_EQ(user.requests.size(), 3u);
    EXPECT_TRUE(kr::test::folderEntries(dir.path()).isEmpty());
    EXPECT_TRUE(user.alerts.empty());
}

// A failed save must leave what was there. Two failures are staged, a folder that can't be written
// to and a write cut off by a size limit, and a last save without hindrance then replaces the old
// file.
TEST_F(ExportMenu, TextThatCannotBeWrittenAlertsAndKeepsTheOldFile) {
    const QString folder = dir.filePath("out");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString target = folder + "/minutes.txt";
    const QByteArray old = "the user's old notes";
    ASSERT_TRUE(kr::test::writeFile(target, old));
    user.answer = target;
    {
        // The guard has a block of its own so that the folder is writable again before the next
        // save, which must fail for its own reason.
        kr::test::ReadOnlyFolder readOnly(folder);
        kr::test::run(TranscriptExportWriter::save(planningMeeting(), Format::plainText, {}, 13,
                                                   kr::test::printedSecondary(),
                                                   user.interaction()));
    }
    {
        // The limit has to stay below the length of the exported text, or this save would succeed.
        // The 20 bytes of old notes were written earlier, outside the limit.
        kr::test::FileSizeLimit fullDisk(64);
        kr::test::run(TranscriptExportWriter::save(planningMeeting(), Format::plainText, {}, 13,
                                                   kr::test::printedSecondary(),
                                                   user.interaction()));
    }
    EXPECT_EQ(kr::test::readFile(target), old);
    // A partial or temporary file left behind would show up here as a second entry.
    EXPECT_EQ(kr::test::folderEntries(folder), QStringList{"minutes.txt"});
    ASSERT_EQ(user.alerts.size(), 2u);
    EXPECT_EQ(user.alerts[0].messageText, "Couldn't save the export");
    EXPECT_EQ(user.alerts[0].informativeText,
              "Check that you can write to this folder, or choose another one.");
    EXPECT_EQ(user.alerts[1].messageText, "Couldn't save the export");

    // Written, it is the plain text, UTF-8 without a byte-order mark.
    kr::test::run(TranscriptExportWriter::save(planningMeeting(), Format::plainText, {}, 13,
                                               kr::test::printedSecondary(), user.interaction()));
    EXPECT_EQ(kr::test::readFile(target),
              TranscriptExport::plainText(planningMeeting(), {}).toUtf8());
}

// The first save is begun but not yet awaited, so it still holds the target when the second asks
// for the same path. The second ends in an alert and leaves the first alone, which then finishes
// and frees the path.
TEST_F(ExportMenu, ASecondExportIntoAFileBeingWrittenIsRefused) {
    // The keys must be in place before the first save, or the PDF would lack the signed statement
    // that is verified at the end.
    kr::test::ScopedMarkKeys keys;
    const QString target = dir.filePath("minutes.pdf");
    user.answer = target;
    auto first = TranscriptExportWriter::save(planningMeeting(), Format::pdf, {}, 13,
                                              kr::test::printedSecondary(), user.interaction());
    EXPECT_TRUE(TranscriptExportWriter::isWriting(target));
    kr::test::run(TranscriptExportWriter::save(planningMeeting(), Format::pdf, {}, 13,
                                               kr::test::printedSecondary(), user.interaction()));
    ASSERT_EQ(user.alerts.size(), 1u);
    EXPECT_EQ(user.alerts[0].informativeText,
              "Wait until it has finished, or choose another name.");
    kr::test::run(std::move(first));
    EXPECT_FALSE(TranscriptExportWriter::isWriting(target));
    // Still the one alert of the refused save: the first ended without any.
    EXPECT_EQ(user.alerts.size(), 1u);
    EXPECT_TRUE(PDFMark::verify(kr::test::readFile(target))->isValid);
}
