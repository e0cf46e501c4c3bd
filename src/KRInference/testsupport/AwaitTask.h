#pragma once

#include "KRTestSupport.h"

namespace kr::test {

// Kept for the tests that name it; the shared runner rethrows what a task threw.
template <typename T>
T awaitTask(QCoro::Task<T>&& task) {
    return run(std::move(task));
}

} // namespace kr::test
