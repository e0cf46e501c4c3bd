#pragma once

#include "KRInference/BriefingSection.h"
#include "KRInference/InferenceEngine.h"
#include "KRInference/RecordingType.h"
#include "KRPersistence/Session.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QUuid>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace kr {
class EngineCoordinator;
}

namespace kr::ui {

class InsightViewModel;
class LibraryViewModel;

// The briefing models of the library: the one the library pane shows for its
// session, and drafts that still run for sessions the user has left. Leaving a
// session parks a running draft, which keeps going and writes its result into
// its own session; coming back hands the same model back. A successful draft
// of a session that still carries its default title names the session with the
// local model inside the same engine turn, so the title is stored before the
// briefing.
//
// Parked models do not pile up: one is dropped as soon as its draft has ended
// and its briefing is stored, or when its session is purged. A parked draft
// that was stopped or failed shows the stored briefing again when its session
// comes back, instead of an empty or failed draft.
//
// One per process, on the GUI thread. The application gives it the sections
// provider, the coordinator and then the library at every wiring.
class LibraryBriefingState : public QObject {
    Q_OBJECT

public:
    using SectionsProvider = std::function<std::vector<BriefingSection>(RecordingType)>;

    LibraryBriefingState(std::shared_ptr<InferenceEngine> engine, qsizetype maxChunkChars,
                         QObject* parent = nullptr);
    ~LibraryBriefingState() override;

    // The model the pane shows; never null.
    InsightViewModel* shown() const { return shown_; }
    // The session the shown model belongs to.
    const std::optional<QUuid>& sessionID() const { return sessionID_; }

    // Where finished drafts, detected types and titles go; nothing is written
    // while none is set.
    void setLibrary(LibraryViewModel* library);
    LibraryViewModel* library() const;
    void setSectionsProvider(SectionsProvider provider) { sectionsProvider_ = std::move(provider); }
    // Given to the shown model, the parked ones and every model made later.
    void setCoordinator(EngineCoordinator* coordinator);
    EngineCoordinator* coordinator() const;

    // Makes the session's model the shown one: the same session refreshes its
    // model from the stored record (never disturbing a running draft); another
    // parks the shown model while it drafts and takes the parked model of the
    // new session back, or makes one from the stored record.
    void show(const Session& session);

    // Cancels every draft (the shown one first), then waits for each to end.
    // Stopped drafts stay parked until their session is shown again.
    QCoro::Task<void> stopDrafts();
    // Asks every draft to stop and returns at once.
    void cancelDrafts();

    // The parked model of a session, or null.
    InsightViewModel* parked(const QUuid& id) const;
    int parkedCount() const { return static_cast<int>(aside_.size()); }

signals:
    void shownChanged();
    void sessionIDChanged();

private:
    // What became of a model's latest draft.
    struct Outcome {
        bool succeeded = false;
        bool stored = false;
    };

    InsightViewModel* model(const QUuid& id);
    static void restore(InsightViewModel* model, const Session& session);
    static QCoro::Task<void> nameIfUnnamed(QPointer<LibraryBriefingState> self, QUuid id,
                                           std::shared_ptr<InferenceEngine> engine,
                                           std::stop_token stop);
    void completed(InsightViewModel* model, const QUuid& id, const QString& kind,
                   const QString& text);
    void setShown(InsightViewModel* model);
    void setSessionID(const QUuid& id);
    // Drops parked models whose session is no longer stored.
    void prune();
    void retire(InsightViewModel* model);

    InsightViewModel* shown_;
    std::optional<QUuid> sessionID_;
    std::map<QUuid, InsightViewModel*> aside_;
    QHash<InsightViewModel*, Outcome> outcomes_;
    std::shared_ptr<InferenceEngine> engine_;
    qsizetype maxChunkChars_;
    QPointer<EngineCoordinator> coordinator_;
    QPointer<LibraryViewModel> library_;
    QMetaObject::Connection libraryRows_;
    SectionsProvider sectionsProvider_;
};

} // namespace kr::ui
