#include "KRSession/PendingSessionWriter.h"

#include <KRPersistence/SessionChanges.h>
#include <QThread>
#include <chrono>
#include <deque>
#include <map>
#include <mutex>

namespace kr::session {

struct PendingSessionWriter::Shared {
    explicit Shared(std::shared_ptr<SharedSessionStore> s, AsyncQueue<PendingSessionWritten> e)
        : store(std::move(s)), events(std::move(e)) {}

    const std::shared_ptr<SharedSessionStore> store;
    const AsyncQueue<PendingSessionWritten> events;

    // Under the mutex: the sessions with a record waiting, in the order they
    // were queued, and each one's latest record with its sequence number.
    std::mutex mutex;
    std::deque<QUuid> order;
    std::map<QUuid, std::pair<Session, std::uint64_t>> waiting;

    // The executor's alone: each session as the last write left it in the
    // store, what the next write is compared with.
    std::map<QUuid, Session> stored;
};

PendingSessionWriter::PendingSessionWriter(std::shared_ptr<SharedSessionStore> store)
    : shared_(std::make_shared<Shared>(std::move(store), events_)),
      owner_(QThread::currentThread()) {}

PendingSessionWriter::~PendingSessionWriter() = default;

const std::optional<QUuid>& PendingSessionWriter::id() const {
    return id_;
}

void PendingSessionWriter::setID(std::optional<QUuid> id) {
    Q_ASSERT(QThread::currentThread() == owner_);
    id_ = std::move(id);
}

std::uint64_t PendingSessionWriter::write(const Session& record) {
    Q_ASSERT(QThread::currentThread() == owner_);
    if (record.isPending && !id_)
        id_ = record.id;
    else if (!record.isPending && owns(record.id))
        id_.reset();
    const std::uint64_t sequence = ++sequence_;
    bool queued = false;
    {
        std::lock_guard lock(shared_->mutex);
        auto waiting = shared_->waiting.find(record.id);
        if (waiting != shared_->waiting.end()) {
            waiting->second = {record, sequence};
        } else {
            shared_->waiting.emplace(record.id, std::pair{record, sequence});
            shared_->order.push_back(record.id);
            queued = true;
        }
    }
    // One job per session queued; a record that replaced a waiting one rides
    // on the job already posted for it.
    if (queued)
        executor_.run([shared = shared_] { writeNext(*shared); });
    return sequence;
}

QFuture<void> PendingSessionWriter::flush() {
    // The executor runs its jobs in order: this one ends after every write
    // queued before it.
    return executor_.run([] {});
}

QFuture<bool> PendingSessionWriter::flushStored(const QUuid& id) {
    // A failed write leaves no stored version behind (writeNext).
    return executor_.run([shared = shared_, id] { return shared->stored.contains(id); });
}

void PendingSessionWriter::writeNext(Shared& shared) {
    std::optional<Session> next;
    std::uint64_t sequence = 0;
    {
        std::lock_guard lock(shared.mutex);
        if (shared.order.empty())
            return;
        const QUuid id = shared.order.front();
        shared.order.pop_front();
        auto node = shared.waiting.extract(id);
        next = std::move(node.mapped().first);
        sequence = node.mapped().second;
    }
    const QUuid id = next->id;
    // As the store keeps it, which is what the next write is compared with.
    const Session written = next->withFiniteNumbers();
    const auto start = std::chrono::steady_clock::now();
    std::optional<StoreWriteError> outcome;
    {
        auto store = shared.store->lock();
        const auto stored = shared.stored.find(id);
        if (stored == shared.stored.end()) {
            store->save(*next);
            outcome = store->lastWriteError();
        } else if (const SessionChanges changes = SessionChanges::between(stored->second, written);
                   !changes.isEmpty()) {
            store->saveChanges(*next, changes);
            outcome = store->lastWriteError();
        }
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // A record that did not reach the store as it is leaves no known stored
    // version: the next write is whole.
    if (outcome || !next->isPending)
        shared.stored.erase(id);
    else
        shared.stored.insert_or_assign(id, written);
    shared.events.yield(PendingSessionWritten{id, outcome, next->isPending, seconds, sequence});
}

} // namespace kr::session
