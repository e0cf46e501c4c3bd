#include "KRCore/ProcessEnd.h"

#include "KRCore/Sanitizers.h"

#include <cstdio>
#include <unistd.h>

#if KR_ADDRESS_SANITIZER
#include <sanitizer/lsan_interface.h>
#endif

namespace kr {

void endProcess(int status) {
#if KR_ADDRESS_SANITIZER
    // Honours detect_leaks, as the exit-time check would.
    __lsan_do_leak_check();
#endif
    std::fflush(nullptr);
    ::_exit(status);
}

} // namespace kr
