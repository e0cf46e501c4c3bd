#include "KRCore/SerialExecutor.h"

#include <QThread>

namespace kr {

namespace {
thread_local const SerialExecutor* t_currentExecutor = nullptr;
}

SerialExecutor::SerialExecutor(const QString& name) : pool_(std::make_unique<QThreadPool>()) {
    pool_->setMaxThreadCount(1);
    // Keep the one thread alive: a thread that expires between jobs would be
    // replaced by another, which is harmless but costs a thread start per burst.
    pool_->setExpiryTimeout(-1);
    if (!name.isEmpty())
        pool_->setObjectName(name);
    pool_->start([this] { t_currentExecutor = this; });
}

SerialExecutor::~SerialExecutor() {
    pool_->waitForDone();
}

bool SerialExecutor::isCurrent() const {
    return t_currentExecutor == this;
}

void SerialExecutor::waitForIdle() {
    // A no-op job queued behind everything else marks the point of idleness.
    run([] {}).waitForFinished();
}

} // namespace kr
