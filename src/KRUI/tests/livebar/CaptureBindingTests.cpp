// The capture controls, the tray panel and the Live menu over a real capture
// model (scripted backend and recognizer), the consent, permission,
// navigation and refine models.
#include "../capture/CaptureTestSupport.h"
#include "../library/LibraryTestSupport.h"
#include "KRCore/Settings.h"
#include "KRInference/EngineCoordinator.h"
#include "KRUI/InsightViewModel.h"
#include "legal/ConsentViewModel.h"
#include "library/LibraryViewModel.h"
#include "livebar/CaptureBinding.h"
#include "shell/NavigationModel.h"
#include "shell/PermissionsViewModel.h"
#include "window/LiveMenu.h"

#include <KRTestSupport.h>
#include <KRTranslation/TranslationSettings.h>
#include <QAction>
#include <QMenu>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace kr;
using namespace kr::ui;
using kr::test::processEventsUntil;

namespace {

// Puts a CaptureBinding over the capture model of the base fixture and real consent, permission,
// navigation and library models. What the tests steer by hand are the plain flags at the end,
// which the callbacks read through this, and the counters, which record calls that leave the
// binding.
class CaptureBindingTest : public kr::test::CaptureFixture {
protected:
    // The base fixture goes first. The binding is built last, because its Models are filled by
    // dereferencing pointers that must already be set.
    void SetUp() override {
        CaptureFixture::SetUp();
        make();
        settings = std::make_shared<UserDefaults>(dir.filePath("Defaults.json"));
        // Stored before the consent model is built over the same settings, so that tests begin
        // with consent given and the first row offers Start.
        settings->set(settings::consentAcknowledged.key(), true);
        consent = std::make_unique<ConsentViewModel>(settings);
        permissions = std::make_unique<PermissionsViewModel>(
            [this] {
                // Reads the flags at the time of the call. A test that changes one must call
                // recheck() before the permissions model shows it. "screen-audio" stands behind
                // the system source and "microphone" behind the microphone source.
                return PermissionsViewModel::Items{
                    {"screen-audio", "", "", systemGranted, {}, {}, false},
                    {"microphone", "", "", microphoneGranted, {}, {}, true}};
            },
            settings);
        coordinator = std::make_unique<EngineCoordinator>(nullptr);
        insight = std::make_unique<InsightViewModel>(nullptr, 40000);
        library = std::make_unique<LibraryViewModel>(folders.objectStore(), Date{100});
        translation = std::make_unique<translation::TranslationSettings>(settings, false);
        CaptureBinding::PendingSession pending;
        pending.exists = [this] { return pendingWaits; };
        pending.canSave = [this] { return !insight->isGenerating(); };
        // Besides counting, this clears the flag as a finished save would, so the next row no
        // longer offers Save and Discard. Discard below does the same.
        pending.save = [this] { ++saves, pendingWaits = false; };
        pending.discard = [this](Date) { ++discards, pendingWaits = false; };
        CaptureBinding::Hooks hooks;
        hooks.openMainWindow = [this] { ++windowOpened; };
        hooks.presentConsent = [this] { ++consentShown; };
        // The pending callbacks and hooks go in complete, since they are handed over here once and
        // not set again.
        binding = std::make_unique<CaptureBinding>(
            CaptureBinding::Models{*model, *coordinator, *consent, *permissions, nav, *library,
                                   *insight, *translation},
            pending, hooks);
    }

    // The actions the row offers now, in display order. Inputs are taken from the binding on each
    // call, so a test can change a model and ask again. The order counts in comparisons: Pause
    // before Stop is not the same as Stop before Pause.
    std::vector<CaptureAction> row(CaptureRowVariant variant = CaptureRowVariant::toolbar) {
        std::vector<CaptureAction> out;
        for (const auto& b : CaptureRowRule::decide(binding->rowInputs(), variant))
            out.push_back(b.action);
        return out;
    }

    kr::test::LibraryFolders folders;
    std::shared_ptr<UserDefaults> settings;
    std::unique_ptr<ConsentViewModel> consent;
    std::unique_ptr<PermissionsViewModel> permissions;
    std::unique_ptr<EngineCoordinator> coordinator;
    std::unique_ptr<InsightViewModel> insight;
    std::unique_ptr<LibraryViewModel> library;
    std::unique_ptr<translation::TranslationSettings> translation;
    NavigationModel nav{SidebarItem::live};
    // Declared after the models it works on. Members are destroyed in reverse order, so the
    // binding goes before them.
    std::unique_ptr<CaptureBinding> binding;
    // With both granted and nothing pending, the starting state is ready for capture whichever
    // source is chosen.
    bool systemGranted = true;
    bool microphoneGranted = true;
    bool pendingWaits = false;
    int saves = 0, discards = 0, windowOpened = 0, consentShown = 0;
};

} // namespace

TEST_F(CaptureBindingTest, StartPauseResumeAndStopFromTheRowFollowTheRecorder) {
    QSignalSpy changed(binding.get(), &CaptureBinding::changed);
    EXPECT_EQ(row(), std::vector{CaptureAction::startCapture});
    binding->perform(CaptureAction::startCapture, CaptureRowVariant::toolbar);
    // The state changes while events are processed, so the test waits for it. The wait is an
    // ASSERT because the checks after it mean nothing if recording never began.
    ASSERT_TRUE(processEventsUntil([&] { return model->state() == CaptureState::running; }));
    EXPECT_GT(changed.count(), 0);
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments;
    // a one-element list does not need them.
    EXPECT_EQ(row(), (std::vector{CaptureAction::pause, CaptureAction::stop}));
    EXPECT_TRUE(binding->isRecording());
    EXPECT_FALSE(binding->sourceChoiceEnabled());
    EXPECT_FALSE(binding->importAvailable());

    binding->perform(CaptureAction::pause, CaptureRowVariant::toolbar);
    ASSERT_TRUE(processEventsUntil([&] { return model->state() == CaptureState::paused; }));
    EXPECT_EQ(row(), (std::vector{CaptureAction::resume, CaptureAction::stop}));
    EXPECT_EQ(StatusPillRule::decide(binding->pillInputs()).tone, StatusTone::caution);
    // Resumes from the panel what the toolbar paused: both variants act on the same recorder.
    binding->perform(CaptureAction::resume, CaptureRowVariant::panel);
    ASSERT_TRUE(processEventsUntil([&] { return model->state() == CaptureState::running; }));

    binding->perform(CaptureAction::stop, CaptureRowVariant::toolbar);
    // Idle alone is not enough, as the model can still be wrapping up; the row is compared only
    // when both are over.
    ASSERT_TRUE(processEventsUntil(
        [&] { return model->state() == CaptureState::idle && !model->isWrappingUp(); }));
    EXPECT_EQ(row(), std::vector{CaptureAction::startCapture});
}

// Follows windowOpened through the test: an action from the panel that needs the main window adds
// one, while the same action from the toolbar changes only the navigation.
TEST_F(CaptureBindingTest, WhatNeedsTheMainWindowGoesThereFromThePanel) {
    pendingWaits = true;
    EXPECT_EQ(row(), (std::vector{CaptureAction::save, CaptureAction::discard}));
    EXPECT_EQ(row(CaptureRowVariant::panel), std::vector{CaptureAction::reviewUnsavedSession});
    // Moves away from the live page first, so that the selection checked below must come from the
    // action.
    nav.setSelection(SidebarItem::library);
    binding->perform(CaptureAction::reviewUnsavedSession, CaptureRowVariant::panel);
    EXPECT_EQ(nav.selection(), SidebarItem::live);
    EXPECT_EQ(windowOpened, 1);
    // The save callback clears pendingWaits, which lets the permission and consent rows appear in
    // the rest of the test.
    binding->perform(CaptureAction::save, CaptureRowVariant::toolbar);
    EXPECT_EQ(saves, 1);

    // The microphone without its permission: Grant Permission opens Privacy.
    microphoneGranted = false;
    permissions->recheck();
    model->setAudioSource(AudioSource::microphone);
    EXPECT_TRUE(binding->permissionNeedsAttention());
    EXPECT_EQ(row(), std::vector{CaptureAction::grantPermission});
    binding->perform(CaptureAction::grantPermission, CaptureRowVariant::toolbar);
    EXPECT_EQ(nav.selection(), SidebarItem::settings);
    EXPECT_EQ(nav.settingsTab(), SettingsTab::privacy);
    // Still 1 from the review above: Grant Permission from the toolbar went to Privacy without
    // opening a window. The panel then makes it 2.
    EXPECT_EQ(windowOpened, 1);
    binding->perform(CaptureAction::grantPermission, CaptureRowVariant::panel);
    EXPECT_EQ(windowOpened, 2);
    // Switching to system audio, which is granted, offers Start at once.
    binding->chooseSource(AudioSource::system);
    EXPECT_FALSE(binding->permissionNeedsAttention());
    EXPECT_EQ(row(), std::vector{CaptureAction::startCapture});

    // System audio is granted at this point, so consent alone turns Start into Review Terms.
    consent->setDidAcknowledge(false);
    EXPECT_EQ(row(), std::vector{CaptureAction::reviewTerms});
    binding->perform(CaptureAction::reviewTerms, CaptureRowVariant::panel);
    // The selection was still at settings from Grant Permission, so this shows a real move.
    EXPECT_EQ(nav.selection(), SidebarItem::live);
    EXPECT_EQ(consentShown, 1);
    EXPECT_EQ(windowOpened, 3);
}

TEST_F(CaptureBindingTest, TheLiveMenuFollowsTheModelsWithoutBeingOpened) {
    QMenu menu;
    LiveMenu live(menu, *binding);
    auto* start = live.action("Start Capture");
    // Held as a pointer because the text changes: this one action reads Resume while capture is
    // paused and Pause otherwise.
    auto* pause = live.action("Pause");
    auto* source = live.action("Input Source");
    EXPECT_TRUE(start->isEnabled());
    EXPECT_FALSE(pause->isEnabled());
    EXPECT_TRUE(source->isEnabled());
    EXPECT_TRUE(live.action("Import…")->isEnabled());
    EXPECT_EQ(start->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_R));
    EXPECT_EQ(pause->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R));
    EXPECT_EQ(live.action("Stop")->shortcut(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_R));
    EXPECT_EQ(live.action("Import…")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));

    // Consent withdrawn in memory: Start goes, Import and the source stay.
    consent->setDidAcknowledge(false);
    EXPECT_FALSE(start->isEnabled());
    EXPECT_TRUE(live.action("Import…")->isEnabled());
    // Given back before the trigger below, since Start has just been shown to be disabled without
    // it.
    consent->setDidAcknowledge(true);

    start->trigger();
    ASSERT_TRUE(processEventsUntil([&] { return model->state() == CaptureState::running; }));
    EXPECT_FALSE(start->isEnabled());
    EXPECT_TRUE(pause->isEnabled());
    EXPECT_EQ(pause->text(), "Pause");
    EXPECT_FALSE(source->isEnabled());
    pause->trigger();
    ASSERT_TRUE(processEventsUntil([&] { return model->state() == CaptureState::paused; }));
    EXPECT_EQ(pause->text(), "Resume");
    live.action("Stop")->trigger();
    ASSERT_TRUE(processEventsUntil(
        [&] { return model->state() == CaptureState::idle && !model->isWrappingUp(); }));
    EXPECT_TRUE(start->isEnabled());
    EXPECT_FALSE(live.action("Stop Refining")->isEnabled());
    EXPECT_FALSE(live.action("Refine Translation")->isEnabled());

    pendingWaits = true;
    // pendingWaits is a plain flag that signals nothing when it changes, so the menu has to be
    // told. The model changes above reached it without this call.
    live.refresh();
    EXPECT_FALSE(start->isEnabled());
    EXPECT_FALSE(live.action("Import…")->isEnabled());
}

// Checks one table against the binding's gate, both rows and the menu, so that no surface can
// offer Start by a rule of its own.
TEST_F(CaptureBindingTest, TheToolbarThePanelAndTheLiveMenuOfferStartByTheOneCaptureGate) {
    QMenu menu;
    LiveMenu live(menu, *binding);
    using C = CaptureGate::Case;
    struct Case {
        bool consent;
        bool systemGranted;
        bool microphoneGranted;
        AudioSource source;
        C gate;
    };
    // Consent comes first: without it the permissions make no difference. With it, all eight
    // combinations follow, and only the permission of the chosen source counts. For example,
    // system missing and microphone granted is ready for the microphone source but needs
    // permission for system audio.
    const Case cases[] = {
        {false, false, false, AudioSource::system, C::needsConsent},
        {false, true, true, AudioSource::system, C::needsConsent},
        {false, true, true, AudioSource::microphone, C::needsConsent},
        {true, false, false, AudioSource::system, C::needsPermission},
        {true, false, false, AudioSource::microphone, C::needsPermission},
        {true, false, true, AudioSource::system, C::needsPermission},
        {true, false, true, AudioSource::microphone, C::ready},
        {true, true, false, AudioSource::system, C::ready},
        {true, true, false, AudioSource::microphone, C::needsPermission},
        {true, true, true, AudioSource::system, C::ready},
        {true, true, true, AudioSource::microphone, C::ready},
    };
    // The models and the menu are shared by all rows, so each pass sets consent, both permissions
    // and the source again; a value left out would carry over from the row before.
    for (const Case& c : cases) {
        const std::string name = std::string("consent ") + (c.consent ? "given" : "missing") +
                                 ", system " + (c.systemGranted ? "granted" : "missing") +
                                 ", microphone " + (c.microphoneGranted ? "granted" : "missing") +
                                 ", source " + rawValue(c.source).toStdString();
        consent->setDidAcknowledge(c.consent);
        systemGranted = c.systemGranted;
        microphoneGranted = c.microphoneGranted;
        permissions->recheck();
        binding->chooseSource(c.source);
        // An ASSERT, because with the wrong source the gate would be compared with another row's
        // expectation.
        ASSERT_EQ(model->audioSource(), c.source) << name;

        EXPECT_EQ(binding->gate(), CaptureGate(c.gate)) << name;
        // The line above checks against the table; this one checks that the binding agrees with
        // the shared rule applied directly to the same models.
        EXPECT_EQ(binding->gate(), CaptureGate::evaluate(*consent, *permissions, c.source)) << name;
        // The single action expected for each gate. Since the toolbar and the panel are compared
        // with the same value, they must agree with each other too.
        const CaptureAction offer = c.gate == C::needsConsent      ? CaptureAction::reviewTerms
                                    : c.gate == C::needsPermission ? CaptureAction::grantPermission
                                                                   : CaptureAction::startCapture;
        EXPECT_EQ(row(CaptureRowVariant::toolbar), std::vector{offer}) << name << ": toolbar";
        EXPECT_EQ(row(CaptureRowVariant::panel), std::vector{offer}) << name << ": tray panel";
        // No refresh() comes before this, so the menu must have followed the consent, permission
        // and source changes by itself. It shows only whether Start is possible, not which step is
        // lacking.
        EXPECT_EQ(live.action("Start Capture")->isEnabled(), c.gate == C::ready)
            << name << ": Live menu";
    }
}
