#include "KRInference/InferenceEngine.h"

namespace kr {

TextStream TextStream::failed(std::exception_ptr error) {
    Queue q;
    if (error)
        q.finish(std::move(error));
    else
        q.finish();
    return TextStream(std::move(q));
}

QCoro::Task<QString> collect(TextStream stream) {
    QString text;
    // The stream handle lives in this coroutine's frame, so a reader destroyed
    // mid-way drops it and the generation is cancelled.
    while (auto piece = co_await stream.next())
        text += *piece;
    co_return text;
}

TextStream InferenceEngine::generate(const QString& system, const QString& user, int) {
    return generate(system, user);
}

QCoro::Task<QString> InferenceEngine::generateText(const QString& system, const QString& user,
                                                   int) {
    return generateText(system, user);
}

TextStream InferenceEngine::generate(const QString& system, const QString& context,
                                     const QString& task) {
    return generate(system, ContextMessage::joined(context, task));
}

QCoro::Task<QString> InferenceEngine::generateLabel(const QString& system, const QString& user) {
    return generateText(system, user);
}

QCoro::Task<QString> InferenceEngine::generateText(const QString& system, const QString& user) {
    return collect(generate(system, user));
}

QCoro::Task<QString> InferenceEngine::generateText(const QString& system, const QString& context,
                                                   const QString& task) {
    return collect(generate(system, context, task));
}

} // namespace kr
