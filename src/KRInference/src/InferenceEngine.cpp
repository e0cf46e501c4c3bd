/*
 * Supplies default forms of the engine's calls, so that a concrete engine can start from the plain
 * two-text generate. The text variants gather a stream into one string through collect, and the
 * variants with a number or a separate context reduce to simpler overloads.
 */
#include "KRInference/InferenceEngine.h"

#include "KRCore/Cancellation.h"

namespace kr {

QCoro::Task<QString> collect(TextStream stream, std::stop_token stop) {
    // Cancelling wakes a reader that waits for the next piece.
    std::stop_callback onStop(stop, [queue = stream.queue()] { queue.cancel(); });
    QString text;
    // An empty optional ends the loop. A cancelled queue can end it too, so the stop is checked
    // afterwards to keep partial text from passing as a full reply.
    while (auto piece = co_await stream.next())
        text += *piece;
    throwIfCancelled(stop);
    co_return text;
}

// The number is ignored here; an engine that can use it overrides this.
TextStream InferenceEngine::generate(const QString& system, const QString& user, int) {
    return generate(system, user);
}

QCoro::Task<QString> InferenceEngine::generateText(const QString& system, const QString& user,
                                                   int) {
    return generateText(system, user);
}

TextStream InferenceEngine::generate(const QString& system, const QString& context,
                                     const QString& task) {
    // Without a prefix to reuse, context and task are sent as one user message.
    return generate(system, ContextMessage::joined(context, task));
}

QCoro::Task<QString> InferenceEngine::generateLabel(const QString& system, const QString& user,
                                                    std::stop_token stop) {
    return collect(generate(system, user), std::move(stop));
}

QCoro::Task<QString> InferenceEngine::generateText(const QString& system, const QString& user) {
    return collect(generate(system, user));
}

QCoro::Task<QString> InferenceEngine::generateText(const QString& system, const QString& context,
                                                   const QString& task) {
    return collect(generate(system, context, task));
}

} // namespace kr
