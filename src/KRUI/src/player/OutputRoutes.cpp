/*
 * Keeps a snapshot of the system's audio outputs and the id of the chosen one, and signals when
 * either changes. Everything runs through refresh(), which rereads the devices, drops a choice
 * that has vanished and renews the timed watch while one is needed.
 */
#include "player/OutputRoutes.h"

#include "KRCore/Messages.h"

#include <QMediaDevices>

namespace kr::ui {

OutputRoutes::OutputRoutes(std::shared_ptr<PlayerTimers> timers, QObject* parent)
    : QObject(parent), timers_(timers ? std::move(timers) : PlayerTimers::system()) {
    devices_ = new QMediaDevices(this);
    // Later Qt versions report changes; 6.4 does not, hence the watch.
    connect(devices_, &QMediaDevices::audioOutputsChanged, this, &OutputRoutes::refresh);
    refresh();
}

OutputRoutes::~OutputRoutes() = default;

void OutputRoutes::refresh() {
    known_ = QMediaDevices::audioOutputs();
    QList<Route> routes{Route{{}, KestrelRoom::tr("System default")}};
    for (const QAudioDevice& device : std::as_const(known_))
        routes.append(Route{device.id(), device.description()});
    // Polling calls this repeatedly, so listeners hear about it only when an id, a name or the
    // order differs.
    if (routes != routes_) {
        routes_ = std::move(routes);
        emit routesChanged();
    }
    if (!chosen_.isEmpty() && std::none_of(routes_.cbegin(), routes_.cend(),
                                           [this](const Route& r) { return r.id == chosen_; })) {
        // The chosen device went away: the system default takes over, and
        // whatever plays goes on there.
        chosen_.clear();
        emit chosenChanged();
    }
    updateWatch();
}

void OutputRoutes::choose(const QByteArray& id) {
    // Checks the id against the current devices. If the chosen device has just gone and is picked
    // again, refresh() clears it and signals, next stays empty, and the function returns without a
    // second signal.
    refresh();
    QByteArray next;
    for (const Route& r : std::as_const(routes_))
        if (r.id == id)
            next = id;
    if (next == chosen_)
        return;
    chosen_ = next;
    updateWatch();
    emit chosenChanged();
}

void OutputRoutes::setListShown(bool shown) {
    if (shown == listShown_)
        return;
    listShown_ = shown;
    if (shown)
        refresh();
    // Matters when the list closes: with no device chosen, this stops the watch.
    updateWatch();
}

std::optional<QAudioDevice> OutputRoutes::device() const {
    if (chosen_.isEmpty())
        return std::nullopt;
    for (const QAudioDevice& device : known_)
        if (device.id() == chosen_)
            return device;
    return std::nullopt;
}

void OutputRoutes::updateWatch() {
    const bool watch = listShown_ || !chosen_.isEmpty();
    if (!watch) {
        watch_.reset();
        return;
    }
    // A wait already running is kept, so frequent refreshes do not postpone it.
    if (watch_)
        return;
    watch_ = timers_->after(watchInterval, [this] {
        // Must come before refresh(), because updateWatch() starts no new wait while this one is
        // still held, and the polling would end.
        watch_.reset();
        refresh(); // sets the next watch while it still matters
    });
}

} // namespace kr::ui
