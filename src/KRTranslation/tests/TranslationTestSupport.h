#pragma once

#include "KRInference/TranslationLanguage.h"
#include "KRTranslation/EngineTurns.h"
#include "KRTranslation/TranslationModel.h"

#include <QCoreApplication>
#include <QLocale>
#include <QObject>
#include <QString>
#include <coroutine>
#include <deque>
#include <functional>
#include <memory>
#include <ostream>

// Readable strings in test failures.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace kr::test {

inline TranslationLanguage lang(const char* identifier) {
    return TranslationLanguage(QString::fromUtf8(identifier));
}

// Runs one system-translation pass the way a driver does: takes the pending
// chunk, opens a pass and answers it at once. False when nothing was pending.
inline bool answerPending(translation::TranslationModel& model,
                          const std::function<QString(const QString&)>& translate) {
    const auto chunk = model.pendingChunk();
    if (!chunk)
        return false;
    const int token = model.beginTranslating();
    model.applyTranslation(*chunk, translate(*chunk), token);
    return true;
}

// Answers every pending chunk until the model has nothing left to offer.
inline int answerAll(translation::TranslationModel& model,
                     const std::function<QString(const QString&)>& translate) {
    int passes = 0;
    while (answerPending(model, translate) && passes < 10000)
        ++passes;
    return passes;
}

inline QString upper(const QString& s) {
    return s.trimmed().toUpper();
}

// Counts the emissions of one signal.
class SignalCount {
public:
    template <typename Sender, typename Signal>
    SignalCount(Sender* sender, Signal signal) {
        QObject::connect(sender, signal, &context_, [this] { ++count_; });
    }
    int count() const { return count_; }

private:
    QObject context_;
    int count_ = 0;
};

// Sets the default locale for one test and puts the previous one back.
class DefaultLocale {
public:
    explicit DefaultLocale(const QLocale& locale) : previous_(QLocale()) {
        QLocale::setDefault(locale);
    }
    ~DefaultLocale() { QLocale::setDefault(previous_); }

private:
    QLocale previous_;
};

// A first-come-first-served gate in front of an engine, as the application's
// engine coordinator keeps it: one holder at a time, the engine unloaded before
// the turn is handed on, waiters resumed on a later turn of the event loop.
class TestEngineTurns final : public translation::EngineTurns {
public:
    explicit TestEngineTurns(std::shared_ptr<InferenceEngine> engine)
        : engine_(std::move(engine)) {}

    std::shared_ptr<InferenceEngine> engine() const override { return engine_; }
    bool busy() const { return busy_; }
    int turnsTaken() const { return turns_; }

    QCoro::Task<void> withTurn(Body body) override {
        const auto engine = engine_;
        if (!engine)
            co_return;
        co_await Acquire{this};
        ++turns_;
        std::exception_ptr error;
        try {
            auto work = body(engine);
            co_await std::move(work);
        } catch (...) {
            error = std::current_exception();
        }
        auto unloading = engine->unload();
        co_await std::move(unloading);
        release();
        if (error)
            std::rethrow_exception(error);
    }

    // Holds the gate as another user would, until release().
    void hold() { busy_ = true; }
    void release() {
        if (waiters_.empty()) {
            busy_ = false;
            return;
        }
        auto h = waiters_.front();
        waiters_.pop_front();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [h] { h.resume(); }, Qt::QueuedConnection);
    }

private:
    struct Acquire {
        TestEngineTurns* gate;
        bool await_ready() {
            if (gate->busy_)
                return false;
            gate->busy_ = true;
            return true;
        }
        void await_suspend(std::coroutine_handle<> h) { gate->waiters_.push_back(h); }
        void await_resume() const noexcept {}
    };

    std::shared_ptr<InferenceEngine> engine_;
    bool busy_ = false;
    int turns_ = 0;
    std::deque<std::coroutine_handle<>> waiters_;
};

} // namespace kr::test
