#pragma once

#include "capture/AudioImport.h"
#include "livebar/CaptureRowRule.h"
#include "livebar/LiveMenuRule.h"
#include "livebar/StatusPillRule.h"

#include <KRCore/Identifiers.h>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

namespace kr {
class EngineCoordinator;
}

namespace kr::translation {
class TranslationSettings;
}

namespace kr::ui {

class CaptureViewModel;
class ConsentViewModel;
class InsightViewModel;
class LibraryViewModel;
class LiveTranslationState;
class NavigationModel;
class PermissionsViewModel;

// Joins the capture controls of the toolbar, the tray panel and the Live menu
// to the models: reads what the rules need, tells them when any of it changed,
// and performs what the user asked for. Holds no state of its own.
class CaptureBinding final : public QObject {
    Q_OBJECT
public:
    struct Models {
        CaptureViewModel& capture;
        EngineCoordinator& engineCoordinator;
        ConsentViewModel& consent;
        PermissionsViewModel& permissions;
        NavigationModel& nav;
        LibraryViewModel& library;
        InsightViewModel& insightLive;
        translation::TranslationSettings& translation;
        // The translations of the live recording, which the two refine items
        // improve; none where the application translates nothing.
        LiveTranslationState* liveTx = nullptr;
    };
    // The unsaved session of the last recording, as the session flow keeps
    // it: whether one waits, whether it may be saved now (no briefing being
    // drafted), and its two ends.
    struct PendingSession {
        std::function<bool()> exists;
        std::function<bool()> canSave;
        std::function<void()> save;
        std::function<void(Date now)> discard;
    };
    // What the binding cannot do itself.
    struct Hooks {
        // Brings the main window forward (made again when it was closed).
        std::function<void()> openMainWindow;
        // Puts up the consent dialog over the main window.
        std::function<void()> presentConsent;
        // Asks the user for a file to transcribe; none when cancelled.
        AudioImport::FilePicker chooseImportFile;
        // The current date (Discard dates the deletion).
        std::function<Date()> now;
    };

    CaptureBinding(Models models, PendingSession pending, Hooks hooks, QObject* parent = nullptr);
    ~CaptureBinding() override;

    CaptureRowInputs rowInputs() const;
    StatusPillInputs pillInputs() const;
    LiveMenuInputs menuInputs() const;
    std::optional<double> importFraction() const;
    // The one rule of whether capture may start, for the toolbar, the tray
    // panel and the Live menu alike.
    CaptureGate gate() const;
    bool isRecording() const;
    // The selected source's permission is missing (the Settings mark).
    bool permissionNeedsAttention() const;
    bool sourceChoiceEnabled() const;
    bool importAvailable() const;

    // A click on a capture button of the toolbar or of the tray panel.
    void perform(CaptureAction action, CaptureRowVariant variant);
    void chooseSource(AudioSource source);
    // "Import…": asks for a file and, when one is chosen, shows the Live pane
    // and starts the import.
    void importFile();
    // The Live menu's second entry: pause or resume as the recorder is when
    // the task runs.
    void pauseOrResume();
    void start();
    void stop();
    void stopRefining();
    // "Refine Translation" and "Refine Briefing Translation": the live
    // translation state's final translation of the transcript, or its refine
    // of the briefing, when the menu offers it; nothing otherwise.
    void refineTranslation();
    void refineBriefingTranslation();

    CaptureViewModel& capture() const { return models_.capture; }
    NavigationModel& nav() const { return models_.nav; }

signals:
    // Something a rule reads changed.
    void changed();

private:
    bool hasPendingSession() const;
    // The refine gate is ready for the live transcript, or for the live
    // briefing.
    bool refineReady(bool briefing) const;

    Models models_;
    PendingSession pending_;
    Hooks hooks_;
};

} // namespace kr::ui
