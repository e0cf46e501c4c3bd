/*
 * Carries SIGINT and SIGTERM from the handler to the Qt event loop through a pipe. The handler
 * writes the signal's number as one byte, the notifier wakes on the read end, and drain() emits
 * terminationRequested for each byte. The handler can only reach file-level state, which is why
 * just one object may exist at a time.
 */
#include "app/TerminationSignals.h"

#include <QSocketNotifier>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace kr::ui {

namespace {

// The write end of the pipe, for the handler; only write() is called there.
std::atomic<int> writeEnd{-1};
struct sigaction previousInt {};
struct sigaction previousTerm {};

extern "C" void onTermination(int number) {
    const int fd = writeEnd.load();
    if (fd < 0)
        return;
    const unsigned char byte = static_cast<unsigned char>(number);
    // write() may change errno under the code that the signal interrupted.
    const int saved = errno;
    [[maybe_unused]] const ssize_t n = ::write(fd, &byte, 1);
    errno = saved;
}

} // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {
    if (::pipe2(fds_, O_CLOEXEC | O_NONBLOCK) != 0)
        throw std::runtime_error("cannot make the signal pipe");
    // Set before the handlers are installed, so the first signal already finds the pipe.
    writeEnd.store(fds_[1]);
    notifier_ = std::make_unique<QSocketNotifier>(fds_[0], QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &TerminationSignals::drain);

    struct sigaction action {};
    action.sa_handler = &onTermination;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, &previousInt);
    ::sigaction(SIGTERM, &action, &previousTerm);
}

TerminationSignals::~TerminationSignals() {
    ::sigaction(SIGINT, &previousInt, nullptr);
    ::sigaction(SIGTERM, &previousTerm, nullptr);
    writeEnd.store(-1);
    notifier_.reset();
    ::close(fds_[0]);
    ::close(fds_[1]);
}

void TerminationSignals::drain() {
    unsigned char byte = 0;
    // The read end does not block, so the loop ends once the pipe is empty.
    while (::read(fds_[0], &byte, 1) == 1) {
        received_ = true;
        emit terminationRequested(int(byte));
    }
}

} // namespace kr::ui
