#pragma once

#include "player/PlayerTimers.h"

#include <QAudioDevice>
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

class QMediaDevices;

namespace kr::ui {

// Where the player's sound goes: the system's default output, or one output
// device the user chose from the list. The choice lasts as long as the player
// bar and carries over to each recording it loads; the player model moves
// playback when it changes.
//
// The list is "System default" followed by every output device the system
// lists. A chosen device that goes away falls back to the default.
class OutputRoutes final : public QObject {
    Q_OBJECT

public:
    struct Route {
        QByteArray id; // empty for the system default
        QString name;  // shown as it is
        friend bool operator==(const Route&, const Route&) = default;
    };

    // How often the device list is read again while it matters (a device is
    // chosen, or the list is on screen): Qt 6.4 does not report device changes.
    static constexpr std::chrono::milliseconds watchInterval{1000};

    explicit OutputRoutes(std::shared_ptr<PlayerTimers> timers = PlayerTimers::system(),
                          QObject* parent = nullptr);
    ~OutputRoutes() override;

    // "System default" first, then the devices in the system's order.
    const QList<Route>& routes() const { return routes_; }
    // The chosen device, or empty for the system default.
    QByteArray chosen() const { return chosen_; }
    bool isChosen(const Route& route) const { return route.id == chosen_; }

    // Chooses a route by its id (empty for the system default). An id the list
    // does not hold chooses the default.
    void choose(const QByteArray& id);
    // Reads the device list again (the output list does when it opens).
    void refresh();
    // While the list is on screen it follows the devices as they come and go.
    void setListShown(bool shown);

    // The device of the chosen route; none for the system default, which an
    // output follows by itself.
    std::optional<QAudioDevice> device() const;

signals:
    void routesChanged();
    void chosenChanged();

private:
    void updateWatch();

    std::shared_ptr<PlayerTimers> timers_;
    QMediaDevices* devices_ = nullptr;
    QList<Route> routes_;
    QList<QAudioDevice> known_;
    QByteArray chosen_;
    bool listShown_ = false;
    std::unique_ptr<PlayerTimers::Pending> watch_;
};

} // namespace kr::ui
