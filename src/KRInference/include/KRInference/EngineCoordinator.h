#pragma once

#include "KRCore/CancellableTask.h"
#include "KRInference/InferenceEngine.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <coroutine>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <type_traits>

namespace kr {

namespace detail {
template <typename>
struct TaskValue;
template <typename T>
struct TaskValue<QCoro::Task<T>> {
    using type = T;
};
// What withEngine hands back: the body's value or none; for a body without a
// value, whether it ran.
template <typename T>
using WithEngineResult = std::conditional_t<std::is_void_v<T>, bool, std::optional<T>>;
} // namespace detail

// The one gate in front of the language-model engine. Every use of the engine (a
// briefing draft, a title, a translation refine pass) holds it for one turn;
// turns are given first come, first served, and the engine is unloaded before a
// turn is handed on, so its prompt-prefix cache never serves two users and the
// next holder always starts from an unloaded model. Lives on the GUI thread.
//
// The turn is a flag and a queue, not a lock: release() hands it to the first
// waiter at once (busy stays true), and that waiter resumes on the next turn of
// the event loop. A cancelled waiter keeps its place and must notice the
// cancellation itself when its turn comes.
class EngineCoordinator : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(int refinesInFlight READ refinesInFlight NOTIFY refinesInFlightChanged)

public:
    using RefineOperation = std::function<QCoro::Task<void>(std::stop_token)>;

    // No engine means the application has no model: nothing ever takes a turn.
    explicit EngineCoordinator(std::shared_ptr<InferenceEngine> engine, QObject* parent = nullptr);
    ~EngineCoordinator() override;

    const std::shared_ptr<InferenceEngine>& engine() const { return engine_; }
    bool busy() const { return busy_; }
    int refinesInFlight() const { return refinesInFlight_; }
    bool isRefining() const { return refinesInFlight_ > 0; }

    // Runs body(engine) during one turn and returns its value; none (false for a
    // body without a value) when there is no engine. The engine is unloaded when
    // asked and the turn released whether the body returns or throws; the body's
    // error is rethrown afterwards.
    template <typename Body>
    auto withEngine(bool unloadWhenDone, Body body)
        -> QCoro::Task<detail::WithEngineResult<typename detail::TaskValue<
            std::invoke_result_t<Body&, std::shared_ptr<InferenceEngine>>>::type>>;

    // Starts a refine pass, counted in refinesInFlight until its operation has
    // returned. The caller keeps the task to cancel it itself.
    CancellableTask<void> refineTask(RefineOperation operation);
    // Cancels every refine pass, including those started meanwhile, and returns
    // when all have ended.
    QCoro::Task<void> cancelRefines();
    // Cancels the running title tasks and returns when they have ended: a
    // title being generated stops the engine at once.
    QCoro::Task<void> cancelTitles();
    // Asks every title and refine task to stop and returns at once; each
    // stops the engine's generation as it is asked.
    void cancelAll();

    // A proposed title for a finished recording, drafted in a task of its own
    // that cancelTitles() can stop; a stop of the caller's token stops it too.
    // None without an engine, on any failure, for an empty title, and when the
    // task was cancelled: a cancelled title is never handed back.
    QCoro::Task<std::optional<QString>> title(QString transcript,
                                              std::optional<QString> spokenLanguage,
                                              std::stop_token callerStop = {});
    // The same with a given engine, for a caller that already holds a turn; a
    // stop request stops the engine's generation at once.
    static QCoro::Task<std::optional<QString>> title(QString transcript,
                                                     std::optional<QString> spokenLanguage,
                                                     std::shared_ptr<InferenceEngine> engine,
                                                     std::stop_token stop = {});

    // Tasks still recorded, for tests and diagnostics.
    size_t refineTaskCount() const { return refineTasks_.size(); }
    size_t titleTaskCount() const { return titleTasks_.size(); }

signals:
    void busyChanged(bool busy);
    void refinesInFlightChanged(int count);

private:
    struct TurnAwaiter {
        EngineCoordinator* coordinator;
        bool await_ready();
        void await_suspend(std::coroutine_handle<> h);
        void await_resume() const noexcept {}
    };

    TurnAwaiter acquire() { return TurnAwaiter{this}; }
    void release();
    void finishRefine(int token);
    void setBusy(bool value);
    void setRefinesInFlight(int value);

    static QCoro::Task<void> runRefine(RefineOperation operation, QPointer<EngineCoordinator> self,
                                       int token, std::stop_token stop);
    static QCoro::Task<std::optional<QString>>
    runTitle(QPointer<EngineCoordinator> self, std::shared_ptr<InferenceEngine> engine,
             QString transcript, std::optional<QString> spokenLanguage, std::stop_token stop);

    std::shared_ptr<InferenceEngine> engine_;
    bool busy_ = false;
    std::deque<std::coroutine_handle<>> waiters_;
    int refinesInFlight_ = 0;
    std::map<int, CancellableTask<void>> refineTasks_;
    int nextRefineToken_ = 0;
    std::map<int, CancellableTask<std::optional<QString>>> titleTasks_;
    int nextTitleToken_ = 0;
};

template <typename Body>
auto EngineCoordinator::withEngine(bool unloadWhenDone, Body body)
    -> QCoro::Task<detail::WithEngineResult<typename detail::TaskValue<
        std::invoke_result_t<Body&, std::shared_ptr<InferenceEngine>>>::type>> {
    using T = typename detail::TaskValue<
        std::invoke_result_t<Body&, std::shared_ptr<InferenceEngine>>>::type;
    const std::shared_ptr<InferenceEngine> engine = engine_;
    if (!engine)
        co_return detail::WithEngineResult<T>{};
    co_await acquire();
    std::exception_ptr error;
    detail::WithEngineResult<T> result{};
    try {
        if constexpr (std::is_void_v<T>) {
            co_await body(engine);
            result = true;
        } else {
            result.emplace(co_await body(engine));
        }
    } catch (...) {
        error = std::current_exception();
    }
    if (unloadWhenDone)
        co_await engine->unload();
    release();
    if (error)
        std::rethrow_exception(error);
    co_return result;
}

} // namespace kr
