/*
 * Lets a caller wait for the session writer's outstanding writes through a future.
 */
#include "KRSession/LibraryStore.h"

namespace kr::session {

LibraryStore::LibraryStore(std::shared_ptr<SharedSessionStore> store, WriterFlush writerFlush,
                           QObject* owner)
    : store_(std::move(store)), writerFlush_(std::move(writerFlush)), owner_(owner) {}

LibraryStore::~LibraryStore() = default;

QFuture<void> LibraryStore::flush() {
    // writerFlush_() is called on the caller's thread; only the waiting happens in the executor's
    // job.
    return executor_.run([written = writerFlush_()]() mutable { written.waitForFinished(); });
}

} // namespace kr::session
