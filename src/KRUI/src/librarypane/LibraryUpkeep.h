#pragma once

#include "KRPersistence/Session.h"
#include "translation/RefineControls.h"

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <functional>

namespace kr {
class EngineCoordinator;
}

namespace kr::translation {
class TranslationSettings;
}

namespace kr::ui {

class CaptureViewModel;
class LibraryBriefingState;
class LibraryTranslationState;
class LibraryViewModel;
class TranscriptSearchModel;

// What keeps the library detail's per-session state in step with the session
// it shows, while it shows one: a newly selected session brings the briefing
// model, the translation models and the search positions to it; a finished
// briefing becomes the source of the briefing translation; the briefing
// translation follows the transcript's language pair; and translations are
// written back into the stored session.
//
// A translation is written when its pass completes (a system translation pass
// or a refine ends), not at every change of its text: a pass that fills the
// translation piece by piece, or a language change that empties it, never
// overwrites a whole stored translation with a part of one. It is written into
// the session the translation state was loaded with, whichever session the
// detail shows by the time the pass ends.
class LibraryUpkeep : public QObject {
    Q_OBJECT

public:
    struct Models {
        LibraryViewModel* library = nullptr;
        LibraryBriefingState* briefings = nullptr;
        LibraryTranslationState* libraryTx = nullptr;
        translation::TranslationSettings* translation = nullptr;
        EngineCoordinator* coordinator = nullptr;
        CaptureViewModel* capture = nullptr;
        TranscriptSearchModel* search = nullptr;
        TranscriptSearchModel* briefingSearch = nullptr;
        // Clears the recording type chosen in the briefing panel.
        std::function<void()> clearBriefingType;
    };

    explicit LibraryUpkeep(Models models, QObject* parent = nullptr);
    ~LibraryUpkeep() override;

    // Starts the reactions (restoring the shown session at once) or ends them.
    void setActive(bool active);
    bool isActive() const { return active_; }

    // Brings the per-session state to a session.
    void restore(const Session& session);

    // Translation is active: supported and switched on, tested in that order.
    bool translationActive() const;

    // The refine controls of the transcript and the briefing translation panes.
    RefineControls refineControls() const;
    RefineControls briefingRefineControls() const;

signals:
    // Something the refine controls read may have changed.
    void refineStateChanged();

private:
    enum class Kind { transcript, briefing };
    RefineControls controls(Kind kind) const;
    void follow();
    void followShown();
    void briefingOutputChanged();
    void briefingGeneratingChanged();
    void adoptPair();
    void saveTranscript();
    void saveBriefing();

    Models m_;
    bool active_ = false;
    QList<QMetaObject::Connection> connections_;
    QList<QMetaObject::Connection> shownConnections_;
};

} // namespace kr::ui
