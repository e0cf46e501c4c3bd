/*
 * Checks the two rules that decide which menu items are enabled, one for the Live menu and one for
 * the Edit menu. Both are called as plain functions from a struct of inputs to a struct of flags,
 * so no window, model or application object is needed. The tests are mostly tables: each row
 * starts from default or ready inputs, changes a few fields and names the flags it expects, and
 * the row's name is printed on a failure.
 */
#include "livebar/LiveMenuRule.h"
#include "window/EditMenuRule.h"

#include <gtest/gtest.h>

using namespace kr::ui;
using kr::CaptureState;

namespace {

// The baseline of the Live menu tests: the gate is ready and the other fields keep their defaults,
// so a case states only what differs.
LiveMenuInputs readyToRecord() {
    LiveMenuInputs in;
    in.gate = CaptureGate::Case::ready;
    return in;
}

} // namespace

TEST(LiveMenuRule, EnabledStatesFollowTheRecorderConsentPermissionAndRefines) {
    struct Case {
        const char* name;
        LiveMenuInputs in;
        bool start, pauseStop, import, stopRefining, source;
    };
    std::vector<Case> cases;
    // Each call changes a fresh baseline, so no case leaks into the next. The flags are
    // positional: start, pause and stop, import, stop refining, input source.
    auto add = [&](const char* name, auto change, bool start, bool pauseStop, bool import,
                   bool stopRefining, bool source) {
        LiveMenuInputs in = readyToRecord();
        change(in);
        cases.push_back({name, in, start, pauseStop, import, stopRefining, source});
    };
    add(
        "idle and ready", [](auto&) {}, true, false, true, false, true);
    add(
        "before consent: import and source still follow their own rules",
        [](auto& in) { in.gate = CaptureGate::Case::needsConsent; }, false, false, true, false,
        true);
    add(
        "permission of the selected source missing",
        [](auto& in) { in.gate = CaptureGate::Case::needsPermission; }, false, false, true, false,
        true);
    // Loading does not hold back Start, but Import and the input source have to wait.
    add(
        "speech model loading for instant start", [](auto& in) { in.isInitializing = true; }, true,
        false, false, false, false);
    // One running refine blocks Start and Import and offers Stop Refining; the source can still be
    // changed.
    add(
        "refine running while idle", [](auto& in) { in.refinesInFlight = 1; }, false, false, false,
        true, true);
    // The same count, now with a capture running, must not enable Stop Refining: the state
    // outranks the count.
    add(
        "refine count while recording is not refining",
        [](auto& in) { in.state = CaptureState::running, in.refinesInFlight = 2; }, false, true,
        false, false, false);
    add(
        "unsaved session waits", [](auto& in) { in.hasPendingSession = true; }, false, false, false,
        false, true);
    add(
        "live wrap-up", [](auto& in) { in.state = CaptureState::running, in.isWrappingUp = true; },
        false, false, false, false, false);
    // Differs from the live wrap-up above only by isImporting, and that alone keeps Pause and Stop
    // enabled.
    add(
        "import wrap-up",
        [](auto& in) {
            in.state = CaptureState::running, in.isWrappingUp = true, in.isImporting = true;
        },
        false, true, false, false, false);
    // The state is still idle here: isImporting by itself turns Start off and leaves Import on.
    add(
        "import being prepared", [](auto& in) { in.isImporting = true; }, false, false, true, false,
        true);
    add(
        "paused", [](auto& in) { in.state = CaptureState::paused; }, false, true, false, false,
        false);
    for (const auto& c : cases) {
        const auto s = LiveMenuRule::decide(c.in);
        EXPECT_EQ(s.startCapture, c.start) << c.name;
        EXPECT_EQ(s.pauseOrResume, c.pauseStop) << c.name;
        // Pause and Stop are compared with the same column, so a case in which they differ needs a
        // column of its own.
        EXPECT_EQ(s.stop, c.pauseStop) << c.name;
        EXPECT_EQ(s.import, c.import) << c.name;
        EXPECT_EQ(s.stopRefining, c.stopRefining) << c.name;
        EXPECT_EQ(s.inputSource, c.source) << c.name;
    }
}

TEST(LiveMenuRule, ThePauseTitleFollowsTheOfferNotTheState) {
    LiveMenuInputs in = readyToRecord();
    in.state = CaptureState::running;
    in.isImporting = true;
    // Both calls see a running import and differ in offersPause alone, so the title can only come
    // from that field.
    in.offersPause = false; // a paused import still runs
    EXPECT_FALSE(LiveMenuRule::decide(in).titleIsPause);
    in.offersPause = true;
    EXPECT_TRUE(LiveMenuRule::decide(in).titleIsPause);
}

TEST(LiveMenuRule, RefineItemsNeedActiveTranslationAndAReadyGate) {
    struct Case {
        const char* name;
        bool active, transcriptReady, briefingReady, wantTranscript, wantBriefing;
    };
    // Each item needs active translation and its own ready flag. With an empty transcript, for
    // example, the translation item is off while the briefing item stays on.
    const Case cases[] = {
        {"translation off", false, true, true, false, false},
        {"both ready", true, true, true, true, true},
        {"empty transcript", true, false, true, false, true},
        {"nothing to refine", true, false, false, false, false},
    };
    for (const auto& c : cases) {
        LiveMenuInputs in = readyToRecord();
        in.translationActive = c.active;
        in.transcriptRefineReady = c.transcriptReady;
        in.briefingRefineReady = c.briefingReady;
        const auto s = LiveMenuRule::decide(in);
        EXPECT_EQ(s.refineTranslation, c.wantTranscript) << c.name;
        EXPECT_EQ(s.refineBriefingTranslation, c.wantBriefing) << c.name;
    }
}

TEST(EditMenuRule, ItemsAndEnabledStatesFollowThePaneShown) {
    struct Case {
        const char* name;
        EditMenuInputs in;
        EditMenuState want;
    };
    auto inputs = [](std::optional<SidebarItem> pane, auto change) {
        EditMenuInputs in;
        in.pane = pane;
        change(in);
        return in;
    };
    // Turns on every input that could enable an item, so a false flag in such a row is due to the
    // pane.
    auto everything = [](EditMenuInputs& in) {
        in.hasLibrarySelection = in.hasDeletedSelection = in.hasDeletedSessions = in.canUndoDelete =
            true;
    };
    auto nothing = [](EditMenuInputs&) {};
    // The eight expected flags are positional, in the field order of EditMenuState; reordering its
    // fields changes the meaning of each row. The first is true just in the Recently Deleted rows,
    // and the last follows showsPlayer.
    const Case cases[] = {
        {"live pane: shown but disabled",
         inputs(SidebarItem::live, everything),
         {false, false, false, false, false, false, false, true}},
        {"no selection in the sidebar counts as live",
         inputs(std::nullopt, everything),
         {false, false, false, false, false, false, false, true}},
        {"settings pane",
         inputs(SidebarItem::settings, everything),
         {false, false, false, false, false, false, false, true}},
        {"library with a selection and a delete to undo",
         inputs(SidebarItem::library, everything),
         {false, true, false, false, false, true, true, true}},
        {"library with nothing selected",
         inputs(SidebarItem::library, nothing),
         {false, false, false, false, false, false, true, true}},
        {"recently deleted with rows and a selection",
         inputs(SidebarItem::recentlyDeleted, everything),
         {true, false, true, true, true, false, false, true}},
        {"recently deleted with rows, no selection",
         inputs(SidebarItem::recentlyDeleted, [](auto& in) { in.hasDeletedSessions = true; }),
         {true, false, false, false, true, false, false, true}},
        {"empty bin",
         inputs(SidebarItem::recentlyDeleted, nothing),
         {true, false, false, false, false, false, false, true}},
        {"player hidden",
         inputs(SidebarItem::library, [](auto& in) { in.showsPlayer = false; }),
         {false, false, false, false, false, false, true, false}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EditMenuRule::decide(c.in), c.want) << c.name;
}
