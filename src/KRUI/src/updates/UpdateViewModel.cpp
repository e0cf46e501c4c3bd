/*
 * Runs update checks and holds the outcome as a single status for views to read. A check sets the
 * status to checking, waits for the manifest, has it compared with the build date, then stores the
 * result or the failure's message. Status changes go through one setter, which signals views to
 * read the status and its text again. Web addresses are opened through a replaceable function.
 */
#include "updates/UpdateViewModel.h"

#include "KRCore/Messages.h"
#include "KRCore/TextServices.h"
#include "updates/UpdateCheck.h"
#include "updates/UpdateCheckError.h"

#include <QDesktopServices>
#include <QPointer>

namespace kr::ui {

// An empty opener is replaced here, so open_ can be called later without testing it.
UpdateViewModel::UpdateViewModel(UpdateCheckClient client, std::optional<QDateTime> buildDate,
                                 Opener open, QObject* parent)
    : QObject(parent), client_(std::move(client)), buildDate_(std::move(buildDate)),
      open_(open ? std::move(open)
                 : Opener([](const QUrl& url) { QDesktopServices::openUrl(url); })) {}

void UpdateViewModel::setStatus(Status status) {
    // Setting an equal status emits nothing: a second check begun while one is running sets
    // checking again without a signal.
    if (status == status_)
        return;
    status_ = std::move(status);
    emit statusChanged();
}

std::optional<QString> UpdateViewModel::message() const {
    switch (status_.kind) {
    case Status::Kind::idle:
        return std::nullopt;
    case Status::Kind::checking:
        return KestrelRoom::tr("Checking…");
    case Status::Kind::upToDate:
        return KestrelRoom::tr("Kestrel Room is up to date.");
    case Status::Kind::available:
        return KestrelRoom::tr("Version %1 is available.")
            .arg(shownVersion(status_.release.version));
    case Status::Kind::failed:
        return status_.failure;
    }
    return std::nullopt;
}

QCoro::Task<void> UpdateViewModel::check() {
    // Numbers the checks so that a late answer can be recognised. If check 1 is still waiting when
    // check 2 starts, generation_ is 2, and check 1 then finds its own 1 out of date and drops its
    // outcome.
    const quint64 generation = ++generation_;
    setStatus(Status::checking());
    QPointer<UpdateViewModel> self(this);
    Status outcome;
    try {
        const UpdateManifest manifest = co_await client_.fetchManifest();
        const UpdateAvailability availability = UpdateCheck::evaluate(manifest, buildDate_);
        outcome = availability.kind == UpdateAvailability::Kind::available
                      ? Status::available(availability.release)
                      : Status::upToDate();
    } catch (const UpdateCheckError& error) {
        // This handler must stay ahead of the std::exception one, which would match too and show
        // the fixed what() text.
        outcome = Status::failed(error.message());
    } catch (const std::exception& error) {
        outcome = Status::failed(QString::fromLocal8Bit(error.what()));
    }
    // A check that a newer one overtook must not overwrite its result.
    if (!self || generation != self->generation_)
        co_return;
    self->setStatus(std::move(outcome));
}

void UpdateViewModel::download(const UpdateRelease& release) {
    open_(release.url);
}

bool UpdateViewModel::hasArchive() const {
    return StoreLinks::buildArchive().has_value();
}

void UpdateViewModel::openArchive() {
    if (const auto archive = StoreLinks::buildArchive())
        open_(*archive);
}

// The status line and the download button both shorten through here, so they show the same name;
// the status keeps the full version.
QString UpdateViewModel::shownVersion(const QString& version) {
    return kr::text::graphemePrefix(version, shownVersionLength);
}

} // namespace kr::ui
