#include "library/LibraryViewModel.h"

#include "library/SessionTitleCleaning.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include <utility>

namespace kr::ui {

// --- creation and store ---

LibraryViewModel::LibraryViewModel(std::unique_ptr<SessionStoring> store, Date now, QObject* parent)
    : LibraryViewModel(store ? StoreChoice{std::move(store), false, std::nullopt}
                             : openStore(StoreLocations::defaults()),
                       now, parent) {}

LibraryViewModel::LibraryViewModel(StoreChoice choice, Date now, QObject* parent)
    : QObject(parent), owned_(std::make_unique<session::SessionLibrary>(
                           std::move(choice), &LibraryViewModel::defaultTitle)),
      library_(owned_.get()), clock_(&Date::now) {
    follow();
    purgeExpired(now);
}

LibraryViewModel::LibraryViewModel(session::SessionLibrary& library, Date now, QObject* parent)
    : QObject(parent), library_(&library), clock_(&Date::now) {
    follow();
    purgeExpired(now);
}

LibraryViewModel::~LibraryViewModel() {
    // A library of its own ends with this model, while the model still takes
    // what its closing brings.
    if (owned_)
        owned_->close();
}

void LibraryViewModel::follow() {
    lastError_ = library_->openingError();
    connect(library_, &session::SessionLibrary::rowsChanged, this,
            &LibraryViewModel::sessionsChanged);
    connect(library_, &session::SessionLibrary::recordChanged, this, &LibraryViewModel::takeRecord);
    connect(library_, &session::SessionLibrary::failed, this, &LibraryViewModel::noteError);
    connect(library_, &session::SessionLibrary::pendingAgain, this, [this](const QUuid& id) {
        // Back as the pending session, it is no longer in the library list.
        if (selection_ == id)
            selectOnly(std::nullopt);
    });
    connect(library_, &session::SessionLibrary::reloaded, this, &LibraryViewModel::holdSelection);
    holdSelection();
}

void LibraryViewModel::takeRecord(const Session& record) {
    if (selection_ == record.id)
        setSelected(record);
}

QString LibraryViewModel::lastErrorMessage() const {
    return lastError_ ? libraryErrorMessage(*lastError_) : QString();
}

void LibraryViewModel::noteError(LibraryError error) {
    // A store that could not be opened stays the warning for the whole run.
    if (lastError_ == LibraryError::storeUnavailable || lastError_ == LibraryError::storeDamaged ||
        lastError_ == LibraryError::storeUnreadable)
        return;
    if (lastError_ == error)
        return;
    lastError_ = error;
    emit lastErrorChanged();
}

QFuture<std::optional<Session>> LibraryViewModel::read(const QUuid& id) {
    return library_->read(id);
}

// --- rows and selection ---

std::vector<SessionSummary> LibraryViewModel::activeSessions() const {
    std::vector<SessionSummary> out;
    for (const auto& r : sessions()) {
        if (!r.deletedAt && !r.isPending)
            out.push_back(r);
    }
    return out;
}

void LibraryViewModel::setSelection(std::optional<QUuid> id) {
    const bool changed = id != selection_;
    selection_ = id;
    if (!changed)
        return;
    holdSelection();
    emit selectionChanged();
}

void LibraryViewModel::setSelected(std::optional<Session> session) {
    const bool changed = session != selected_;
    selected_ = std::move(session);
    if (changed)
        emit selectedChanged();
}

void LibraryViewModel::setSelectedIDs(QSet<QUuid> ids) {
    const bool changed = ids != selectedIDs_;
    selectedIDs_ = std::move(ids);
    // Extending the multiple selection keeps the detail; a new one without the
    // shown session shows its first member in list order, so the detail never
    // depends on the set's hash order.
    if (!(selection_ && selectedIDs_.contains(*selection_))) {
        std::optional<QUuid> first;
        for (const auto& r : sessions()) {
            if (selectedIDs_.contains(r.id)) {
                first = r.id;
                break;
            }
        }
        setSelection(first);
    }
    if (changed)
        emit selectedIDsChanged();
}

void LibraryViewModel::selectOnly(const std::optional<QUuid>& id) {
    setSelection(id);
    setSelectedIDs(id ? QSet<QUuid>{*id} : QSet<QUuid>{});
}

void LibraryViewModel::selectAll() {
    QSet<QUuid> ids;
    for (const auto& r : sessions()) {
        if (!r.deletedAt && !r.isPending)
            ids.insert(r.id);
    }
    setSelectedIDs(std::move(ids));
}

void LibraryViewModel::holdSelection() {
    library_->show(selection_);
    // A record not in memory is shown once it is read (takeRecord()).
    setSelected(selection_ ? library_->record(*selection_) : std::nullopt);
}

std::optional<Session> LibraryViewModel::session(const QUuid& id) const {
    return library_->record(id);
}

// --- copying ---

void LibraryViewModel::copySelected() {
    QSet<QUuid> ids = selectedIDs_;
    if (ids.isEmpty() && selection_)
        ids.insert(*selection_);
    // In row order, whatever order they were selected in.
    std::vector<QUuid> ordered;
    for (const auto& r : sessions()) {
        if (ids.contains(r.id))
            ordered.push_back(r.id);
    }
    library_->transcripts(ordered, [self = QPointer(this)](const QString& text) {
        if (self)
            self->putOnClipboard(text);
    });
}

void LibraryViewModel::putOnClipboard(const QString& text) {
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (text.isEmpty() || !app)
        return;
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(text);
    emit copied(text);
}

// --- renaming ---

bool LibraryViewModel::rename(const QUuid& id, const QString& typed) {
    const QString title = cleanedSessionTitle(typed);
    return !title.isEmpty() && library_->rename(id, title);
}

} // namespace kr::ui
