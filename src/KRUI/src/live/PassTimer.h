#pragma once

#include "KRCore/CancellableTask.h"

#include <QObject>
#include <QPointer>
#include <chrono>
#include <memory>

namespace kr::session {
class SessionClock;
}

namespace kr::ui {

// A single-shot timer on the session clock: timeout() once, the given time
// after start(). Starting again replaces the pending shot, stop() drops it.
// Tests drive it by moving a clock of their own.
class PassTimer : public QObject {
    Q_OBJECT

public:
    // Without a clock the system's is used.
    explicit PassTimer(std::shared_ptr<session::SessionClock> clock = {},
                       QObject* parent = nullptr);
    ~PassTimer() override;

    void start(std::chrono::nanoseconds delay);
    void stop();
    bool isActive() const { return task_.isValid(); }
    const std::shared_ptr<session::SessionClock>& clock() const { return clock_; }

signals:
    void timeout();

private:
    static QCoro::Task<void> shot(QPointer<PassTimer> self,
                                  std::shared_ptr<session::SessionClock> clock,
                                  std::chrono::nanoseconds due, quint64 generation,
                                  std::stop_token stop);

    std::shared_ptr<session::SessionClock> clock_;
    CancellableTask<void> task_;
    quint64 generation_ = 0;
};

} // namespace kr::ui
