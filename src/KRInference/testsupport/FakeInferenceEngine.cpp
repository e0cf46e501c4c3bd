/*
 * Plays back prepared replies as text streams, timed by a clock that moves only through advance.
 * The request forms all lead to start, which picks a reply, records the request and adds it to the
 * running ones; releaseDueLocked then works out which pieces and ends are due. One mutex guards
 * the shared state, while the resulting queue calls are collected under it and made after it is
 * released. A reply is chosen when its request starts, so a test must script it before then.
 */
#include "FakeInferenceEngine.h"

namespace kr::test {

// Playback state of one request. nextPiece is the first piece not yet sent, and startTick makes
// piece ticks count from the request instead of from the clock's zero. An entry that is done stays
// in the list and is skipped; requestIndex remains valid because requests_ only grows.
struct FakeInferenceEngine::Running {
    TextStream::Queue queue;
    std::shared_ptr<TextStream::Ending> ending;
    Reply reply;
    size_t requestIndex = 0;
    int startTick = 0;
    size_t nextPiece = 0;
    bool done = false;
};

FakeInferenceEngine::Reply FakeInferenceEngine::Reply::text(const QString& whole) {
    Reply r;
    r.pieces.push_back({whole, 0});
    return r;
}

FakeInferenceEngine::Reply FakeInferenceEngine::Reply::inPieces(const QStringList& texts) {
    Reply r;
    for (const QString& t : texts)
        r.pieces.push_back({t, 0});
    return r;
}

// errorAtTick stays 0 and the pieces are due at tick 0 too, so the text and then the error come
// out as soon as the request starts.
FakeInferenceEngine::Reply FakeInferenceEngine::Reply::failing(std::exception_ptr error,
                                                               const QStringList& before) {
    Reply r = inPieces(before);
    r.error = std::move(error);
    return r;
}

FakeInferenceEngine::FakeInferenceEngine() = default;

FakeInferenceEngine::~FakeInferenceEngine() {
    std::vector<std::shared_ptr<Running>> running;
    {
        std::lock_guard lock(mutex_);
        // Swapping empties the shared list, so the queues can be finished below without the lock.
        // That ends streams still open, such as endless replies, whose readers would otherwise
        // keep waiting.
        running.swap(running_);
    }
    for (auto& r : running)
        r->queue.finish();
}

void FakeInferenceEngine::script(Reply reply) {
    std::lock_guard lock(mutex_);
    script_.push_back(std::move(reply));
}

void FakeInferenceEngine::setResponder(std::function<Reply(const Request&)> responder) {
    std::lock_guard lock(mutex_);
    responder_ = std::move(responder);
}

void FakeInferenceEngine::failNextLoad(std::exception_ptr error) {
    std::lock_guard lock(mutex_);
    loadError_ = std::move(error);
}

int FakeInferenceEngine::now() const {
    std::lock_guard lock(mutex_);
    return now_;
}

std::vector<FakeInferenceEngine::Request> FakeInferenceEngine::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

int FakeInferenceEngine::loadCount() const {
    std::lock_guard lock(mutex_);
    return loads_;
}

int FakeInferenceEngine::unloadCount() const {
    std::lock_guard lock(mutex_);
    return unloads_;
}

void FakeInferenceEngine::setContextWindow(std::optional<ContextWindow> window) {
    std::lock_guard lock(mutex_);
    contextWindow_ = window;
}

std::optional<InferenceEngine::ContextWindow> FakeInferenceEngine::contextWindow() const {
    std::lock_guard lock(mutex_);
    return contextWindow_;
}

void FakeInferenceEngine::setTokenCounter(TokenCounter counter) {
    std::lock_guard lock(mutex_);
    tokenCounter_ = std::move(counter);
}

InferenceEngine::TokenCounter FakeInferenceEngine::tokenCounter() const {
    std::lock_guard lock(mutex_);
    return tokenCounter_;
}

int FakeInferenceEngine::activeCount() const {
    std::lock_guard lock(mutex_);
    int n = 0;
    for (const auto& r : running_)
        n += r->done ? 0 : 1;
    return n;
}

QCoro::Task<void> FakeInferenceEngine::load() {
    std::exception_ptr error;
    {
        std::lock_guard lock(mutex_);
        ++loads_;
        // The error is taken out as it is read, so it fails one load and the next succeeds. The
        // failed attempt still counts in loads_.
        error = std::exchange(loadError_, nullptr);
    }
    if (error)
        std::rethrow_exception(error);
    co_return;
}

QCoro::Task<void> FakeInferenceEngine::unload() {
    {
        std::lock_guard lock(mutex_);
        ++unloads_;
    }
    co_return;
}

TextStream FakeInferenceEngine::generate(const QString& system, const QString& user) {
    return start({Kind::generate, system, user, {}, {}, std::nullopt});
}

TextStream FakeInferenceEngine::generate(const QString& system, const QString& user,
                                         int maxTokens) {
    return start({Kind::generateCapped, system, user, {}, {}, maxTokens});
}

// Not a coroutine itself, so start runs during the call and the request is recorded even before
// the returned task is awaited.
QCoro::Task<QString> FakeInferenceEngine::generateText(const QString& system, const QString& user,
                                                       int maxTokens) {
    return collect(start({Kind::generateTextCapped, system, user, {}, {}, maxTokens}));
}

TextStream FakeInferenceEngine::generate(const QString& system, const QString& context,
                                         const QString& task) {
    return start({Kind::generateWithContext, system, ContextMessage::joined(context, task), context,
                  task, std::nullopt});
}

QCoro::Task<QString> FakeInferenceEngine::generateLabel(const QString& system, const QString& user,
                                                        std::stop_token stop) {
    return collect(start({Kind::label, system, user, {}, {}, std::nullopt}), std::move(stop));
}

TextStream FakeInferenceEngine::start(Request request) {
    auto running = std::make_shared<Running>();
    TextStream stream(running->queue);
    running->ending = stream.ending();
    std::vector<std::function<void()>> actions;
    {
        std::lock_guard lock(mutex_);
        // With neither a scripted reply nor a responder the reply keeps its defaults, and the
        // stream ends at once without text. The responder runs while mutex_ is held, so it must
        // not call engine methods that lock it.
        if (nextScripted_ < script_.size())
            running->reply = script_[nextScripted_++];
        else if (responder_)
            running->reply = responder_(request);
        running->requestIndex = requests_.size();
        running->startTick = now_;
        requests_.push_back(std::move(request));
        running_.push_back(running);
    }
    // The consumer giving up is recorded against its request.
    std::weak_ptr<Running> weak = running;
    // Set before the first release, so that an end due at once already finds the callback. It
    // holds the entry weakly because the entry owns the queue, and a strong pointer would form a
    // cycle.
    running->queue.setOnTermination([this, weak](QueueTermination how) {
        if (how != QueueTermination::cancelled)
            return;
        std::lock_guard lock(mutex_);
        if (auto r = weak.lock()) {
            // Later releases skip the entry from here on, so no further pieces are scheduled for a
            // reader that has left.
            r->done = true;
            requests_[r->requestIndex].cancelled = true;
        }
    });
    {
        std::lock_guard lock(mutex_);
        releaseDueLocked(actions);
    }
    for (auto& a : actions)
        a();
    return stream;
}

void FakeInferenceEngine::advance(int ticks) {
    std::vector<std::function<void()>> actions;
    {
        std::lock_guard lock(mutex_);
        now_ += ticks;
        releaseDueLocked(actions);
    }
    // Queue calls run outside the lock: ending a queue runs its termination
    // callback, which takes the lock.
    for (auto& a : actions)
        a();
}

// The caller must hold mutex_. Entries are moved forward here, and the matching queue calls are
// appended in order, pieces before the end, for the caller to run once it has unlocked.
void FakeInferenceEngine::releaseDueLocked(std::vector<std::function<void()>>& actions) {
    for (auto& r : running_) {
        if (r->done)
            continue;
        // A request made at tick 5 with pieces at 0 and 3 gets the first at once and the second
        // when now_ reaches 8. The loop stops at the first piece not yet due, so an earlier tick
        // listed behind it waits as well.
        const int elapsed = now_ - r->startTick;
        while (r->nextPiece < r->reply.pieces.size() &&
               r->reply.pieces[r->nextPiece].atTick <= elapsed) {
            actions.push_back(
                [q = r->queue, t = r->reply.pieces[r->nextPiece].text] { q.yield(t); });
            ++r->nextPiece;
        }
        // An endless reply stops here even after its last piece, so its error and atTokenLimit
        // have no effect.
        if (r->nextPiece < r->reply.pieces.size() || r->reply.endless)
            continue;
        if (r->reply.error) {
            // The error waits for its own tick as well as for the last piece: with the last piece
            // at 4 and errorAtTick 2, the reply fails at 4.
            if (r->reply.errorAtTick > elapsed)
                continue;
            actions.push_back([q = r->queue, e = r->reply.error] { q.finish(e); });
        } else {
            actions.push_back([q = r->queue, e = r->ending, cut = r->reply.atTokenLimit] {
                // Set before the queue ends, so a reader woken by the end already finds the flag.
                if (cut)
                    e->atTokenLimit = true;
                q.finish();
            });
        }
        // Set when the end is scheduled, not when it is delivered, so another release in between
        // cannot end the queue twice.
        r->done = true;
    }
}

} // namespace kr::test
