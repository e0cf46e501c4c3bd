#pragma once

#include <KRCore/SerialExecutor.h>
#include <KRPersistence/SessionStoring.h>
#include <KRPersistence/SharedSessionStore.h>
#include <QFuture>
#include <QMetaObject>
#include <QObject>
#include <functional>
#include <memory>
#include <utility>

namespace kr::session {

// The actor through which the library reaches its store: every call runs on
// the actor's own executor, one at a time and in the order it was handed
// over, each after the records handed to the pending session's writer before
// it are written, so a change never overtakes an earlier one of the same
// session, whichever of the two took it to the store. What a call returns
// comes back to the owner on its own thread, on a later turn of its event
// loop, in call order; it never arrives inside the call that handed it over.
//
// Made and used on the owner's thread. Destroying it waits for the calls
// handed over; their results are then the owner's no longer (the owner
// destroys it before itself, and its posted events go with it).
class LibraryStore {
public:
    // Done when what the pending session's writer was handed so far is written.
    using WriterFlush = std::function<QFuture<void>()>;

    LibraryStore(std::shared_ptr<SharedSessionStore> store, WriterFlush writerFlush,
                 QObject* owner);
    ~LibraryStore();
    LibraryStore(const LibraryStore&) = delete;
    LibraryStore& operator=(const LibraryStore&) = delete;

    // Runs call(store) under the store's lease on the actor, and
    // settle(result) on the owner's thread afterwards. Both are copied.
    template <typename Call, typename Settle>
    void run(Call call, Settle settle) {
        executor_.run([store = store_, owner = owner_, written = writerFlush_(),
                       call = std::move(call), settle = std::move(settle)]() mutable {
            written.waitForFinished();
            auto result = [&] {
                const auto lease = store->lock();
                return call(*lease);
            }();
            // Posted from the actor's thread in call order, so the owner takes
            // the results in that order too.
            QMetaObject::invokeMethod(
                owner,
                [settle = std::move(settle), result = std::move(result)]() mutable {
                    settle(std::move(result));
                },
                Qt::QueuedConnection);
        });
    }

    // Done when every call handed over so far, and every record handed to
    // the pending session's writer before this, is in the store (or failed).
    // Their results may still be on their way to the owner.
    QFuture<void> flush();

private:
    std::shared_ptr<SharedSessionStore> store_;
    WriterFlush writerFlush_;
    QObject* owner_;
    // Last: destroyed first, so its queued calls end while the rest is alive.
    SerialExecutor executor_{QStringLiteral("library.store")};
};

} // namespace kr::session
