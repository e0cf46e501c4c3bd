#pragma once

#include <QObject>
#include <memory>

class QSocketNotifier;

namespace kr::ui {

// Turns SIGINT and SIGTERM into a signal on the GUI thread, so that a
// recording can be stopped and its file finished instead of the process
// ending mid-write. While one of these exists, those signals no longer end
// the process; the previous handlers come back when it goes. At most one at a
// time.
class TerminationSignals : public QObject {
    Q_OBJECT

public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

    // Whether a termination signal has arrived.
    bool received() const { return received_; }

signals:
    // Once per signal that arrives; signalNumber is SIGINT or SIGTERM.
    void terminationRequested(int signalNumber);

private:
    void drain();

    int fds_[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> notifier_;
    bool received_ = false;
};

} // namespace kr::ui
