#include "KRCore/ProcessEnd.h"

#include <cstdio>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace kr {

void endProcess(int status) {
#if defined(__SANITIZE_ADDRESS__)
    // Honours detect_leaks, as the exit-time check would.
    __lsan_do_leak_check();
#endif
    std::fflush(nullptr);
    ::_exit(status);
}

} // namespace kr
