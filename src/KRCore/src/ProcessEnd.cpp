#include "KRCore/ProcessEnd.h"

#include "KRCore/Sanitizers.h"

#include <QCoreApplication>
#include <QEvent>
#include <cstdio>
#include <unistd.h>

#if KR_ADDRESS_SANITIZER
#include <sanitizer/lsan_interface.h>
#endif

namespace kr {

void finishPostedWork() {
    if (!QCoreApplication::instance())
        return;
    // Each turn may post the next: a task's waiters, a waker's deferred delete.
    for (int turn = 0; turn < 8; ++turn) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

void endProcess(int status) {
#if KR_ADDRESS_SANITIZER
    // Honours detect_leaks, as the exit-time check would.
    __lsan_do_leak_check();
#endif
    std::fflush(nullptr);
    ::_exit(status);
}

} // namespace kr
