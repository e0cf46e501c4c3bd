#include "library/LibraryBriefingState.h"

#include "KRDocuments/SessionTitles.h"
#include "KRInference/EngineCoordinator.h"
#include "KRUI/InsightViewModel.h"
#include "library/LibraryViewModel.h"

#include <QCoroFuture>
#include <QFuture>
#include <QSet>

namespace kr::ui {

namespace {

// A model that leaves for good: a running draft is cancelled and awaited
// first, since a model must outlive its draft.
QCoro::Task<void> dispose(QPointer<InsightViewModel> model) {
    if (!model)
        co_return;
    if (model->isGenerating()) {
        auto stopping = model->stop();
        co_await std::move(stopping);
    }
    if (model)
        model->deleteLater();
}

} // namespace

LibraryBriefingState::LibraryBriefingState(std::shared_ptr<InferenceEngine> engine,
                                           qsizetype maxChunkChars, QObject* parent)
    : QObject(parent), shown_(new InsightViewModel(engine, maxChunkChars, this)),
      engine_(std::move(engine)), maxChunkChars_(maxChunkChars) {}

LibraryBriefingState::~LibraryBriefingState() {
    // The hooks of drafts still winding down hold this state weakly and find
    // it gone; the models are children and go with it.
    disconnect(libraryRows_);
}

void LibraryBriefingState::setLibrary(LibraryViewModel* library) {
    if (library_ == library)
        return;
    disconnect(libraryRows_);
    library_ = library;
    if (library)
        libraryRows_ = connect(library, &LibraryViewModel::sessionsChanged, this,
                               &LibraryBriefingState::prune);
    prune();
}

EngineCoordinator* LibraryBriefingState::coordinator() const {
    return coordinator_;
}

LibraryViewModel* LibraryBriefingState::library() const {
    return library_;
}

void LibraryBriefingState::setCoordinator(EngineCoordinator* coordinator) {
    coordinator_ = coordinator;
    shown_->setCoordinator(coordinator);
    for (auto& [id, model] : aside_)
        model->setCoordinator(coordinator);
}

InsightViewModel* LibraryBriefingState::parked(const QUuid& id) const {
    const auto it = aside_.find(id);
    return it != aside_.end() ? it->second : nullptr;
}

void LibraryBriefingState::show(const Session& session) {
    if (sessionID_ == session.id) {
        restore(shown_, session);
        return;
    }
    InsightViewModel* leaving = shown_;
    const bool park = sessionID_ && leaving->isGenerating();
    if (park)
        aside_[*sessionID_] = leaving;
    setSessionID(session.id);

    InsightViewModel* next = nullptr;
    if (const auto it = aside_.find(session.id); it != aside_.end()) {
        next = it->second;
        aside_.erase(it);
        // A draft that was stopped or failed while parked left nothing worth
        // showing; the stored briefing is what the session has.
        if (!next->isGenerating() && !outcomes_.value(next).succeeded)
            restore(next, session);
    } else {
        next = model(session.id);
        restore(next, session);
    }
    setShown(next);
    if (!park)
        retire(leaving);
}

void LibraryBriefingState::restore(InsightViewModel* model, const Session& session) {
    const auto it = session.briefings.find(InsightViewModel::briefingKey());
    if (it == session.briefings.end()) {
        model->clear();
        return;
    }
    std::optional<RecordingType> type;
    if (session.detectedType)
        type = RecordingType::fromRawValue(*session.detectedType);
    model->show(it->second, type);
}

InsightViewModel* LibraryBriefingState::model(const QUuid& id) {
    auto* made = new InsightViewModel(engine_, maxChunkChars_, this);
    if (coordinator_)
        made->setCoordinator(coordinator_);
    QPointer<LibraryBriefingState> self(this);
    QPointer<InsightViewModel> weakModel(made);
    made->setSectionsProvider([self](RecordingType type) {
        if (self && self->sectionsProvider_)
            return self->sectionsProvider_(type);
        return type.sections();
    });
    made->setOnComplete([self, weakModel, id](const QString& kind, const QString& text) {
        if (self && weakModel)
            self->completed(weakModel, id, kind, text);
    });
    made->setFollowUp([self, id](std::shared_ptr<InferenceEngine> engine, std::stop_token stop) {
        return nameIfUnnamed(self, id, std::move(engine), std::move(stop));
    });
    // A new draft starts with no outcome.
    connect(made, &InsightViewModel::isGeneratingChanged, this, [this, made] {
        if (made->isGenerating())
            outcomes_[made] = Outcome{};
    });
    connect(made, &QObject::destroyed, this, [this, made] { outcomes_.remove(made); });
    return made;
}

void LibraryBriefingState::completed(InsightViewModel* model, const QUuid& id, const QString& kind,
                                     const QString& text) {
    Outcome& outcome = outcomes_[model];
    outcome.succeeded = true;
    if (!library_ || !library_->hasSession(id))
        return;
    library_->saveBriefing(id, kind, text);
    if (const auto& type = model->detectedType())
        library_->saveDetectedType(id, type->rawValue());
    outcome.stored = true;
    // A parked draft whose briefing is stored has nothing more to give: the
    // session shows the stored briefing when it comes back.
    if (const auto it = aside_.find(id); it != aside_.end() && it->second == model) {
        aside_.erase(it);
        retire(model);
    }
}

QCoro::Task<void> LibraryBriefingState::nameIfUnnamed(QPointer<LibraryBriefingState> self, QUuid id,
                                                      std::shared_ptr<InferenceEngine> engine,
                                                      std::stop_token stop) {
    if (!self)
        co_return;
    QPointer<LibraryViewModel> library = self->library_;
    if (!library || !library->hasDefaultTitle(id))
        co_return;
    // Read off the GUI thread when the session is not the one in memory. A
    // library gone meanwhile leaves the read without a result.
    QFuture<std::optional<Session>> reading = library->read(id);
    QFuture<void> read = reading.then([](const std::optional<Session>&) {});
    co_await std::move(read);
    if (!self || !library || reading.resultCount() == 0)
        co_return;
    std::optional<Session> session = reading.result();
    if (!session)
        co_return;
    auto request = SessionTitles::propose(std::move(*session), std::move(engine), std::move(stop));
    const std::optional<QString> title = co_await std::move(request);
    // The library writes it only while the title is still a default one.
    if (library && title)
        library->setGeneratedTitle(id, *title);
}

void LibraryBriefingState::cancelDrafts() {
    if (shown_)
        shown_->cancel();
    for (const auto& [id, model] : aside_)
        if (model)
            model->cancel();
}

QCoro::Task<void> LibraryBriefingState::stopDrafts() {
    std::vector<QPointer<InsightViewModel>> models{QPointer<InsightViewModel>(shown_)};
    for (const auto& [id, model] : aside_)
        models.emplace_back(model);
    cancelDrafts();
    for (const auto& model : models) {
        if (!model)
            continue;
        auto stopping = model->stop();
        co_await std::move(stopping);
    }
}

void LibraryBriefingState::setShown(InsightViewModel* model) {
    if (shown_ == model)
        return;
    shown_ = model;
    emit shownChanged();
}

void LibraryBriefingState::setSessionID(const QUuid& id) {
    if (sessionID_ == id)
        return;
    sessionID_ = id;
    emit sessionIDChanged();
}

void LibraryBriefingState::prune() {
    if (!library_)
        return;
    QSet<QUuid> stored;
    for (const SessionSummary& row : library_->sessions())
        stored.insert(row.id);
    for (auto it = aside_.begin(); it != aside_.end();) {
        if (stored.contains(it->first)) {
            ++it;
            continue;
        }
        InsightViewModel* model = it->second;
        it = aside_.erase(it);
        retire(model);
    }
}

void LibraryBriefingState::retire(InsightViewModel* model) {
    if (!model || model == shown_)
        return;
    dispose(QPointer<InsightViewModel>(model));
}

} // namespace kr::ui
