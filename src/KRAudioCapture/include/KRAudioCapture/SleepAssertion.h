#pragma once

#include <QDBusConnection>
#include <QString>
#include <cstdint>
#include <optional>

namespace kr {

// Keeps the computer from idle sleep while a recording runs: a systemd-logind
// "idle" inhibitor lock (held as the file descriptor logind hands out) and, for
// the display kind, a screen-saver inhibition as well. A missing bus or service
// is not an error: the assertion is then simply not held, and a later begin()
// tries again. Used from one thread at a time.
class SleepAssertion {
public:
    enum class Kind { display, system };

    // The platform name of what each kind prevents.
    static QString assertionTypeName(Kind kind);

    SleepAssertion(Kind kind, QString reason);
    // With the buses to talk to (logind on the system bus, the screen saver on
    // the session bus).
    SleepAssertion(Kind kind, QString reason, QDBusConnection systemBus,
                   QDBusConnection sessionBus);
    ~SleepAssertion(); // releases what is held
    SleepAssertion(const SleepAssertion&) = delete;
    SleepAssertion& operator=(const SleepAssertion&) = delete;

    // Takes the assertion unless it is held already.
    void begin();
    // Releases it if held.
    void end();

    bool isHeld() const { return held_; }
    // Whether logind's lock is held, the one thing that keeps the computer
    // itself from sleeping (the screen saver's inhibition keeps only the
    // display on).
    bool keepsComputerAwake() const { return inhibitorFd_ >= 0; }
    Kind kind() const { return kind_; }
    const QString& reason() const { return reason_; }

private:
    Kind kind_;
    QString reason_;
    QDBusConnection systemBus_;
    QDBusConnection sessionBus_;
    int inhibitorFd_ = -1;
    std::optional<uint32_t> screenSaverCookie_;
    bool held_ = false;
};

} // namespace kr
