/*
 * Answers translation calls from scripted settings and logs them. Both translate and
 * translateBatch append a record to calls_, then hand its index to wait, which spends the delay,
 * counts active calls and throws for a stop or a scripted failure. The responder is asked only
 * when wait returns normally, so a cancelled or failed call gives no answer. Neither of them
 * consults the availability table.
 */
#include "FakeTranslationBackend.h"

#include "KRCore/Cancellation.h"
#include "KRTranslation/Translator.h"

#include <QCoroTimer>
#include <algorithm>

namespace kr::test {

using translation::BatchRequest;
using translation::BatchResponse;
using translation::PairAvailability;

FakeTranslationBackend::FakeTranslationBackend()
    : responder_(
          [](const QString& text, const TranslationLanguage&, const TranslationLanguage& target) {
              return translation::EchoTranslator::echo(text, target);
          }) {}

void FakeTranslationBackend::setAvailability(const QString& source, const QString& target,
                                             PairAvailability a) {
    // The key has a direction: "en>de" says nothing about "de>en". Both parts must be spelt as
    // identifier() returns them, or the lookup in availability falls back to the default.
    availability_.insert(source + u'>' + target, a);
}

PairAvailability FakeTranslationBackend::availability(const TranslationLanguage& source,
                                                      const TranslationLanguage& target) const {
    return availability_.value(source.identifier() + u'>' + target.identifier(),
                               defaultAvailability_);
}

bool FakeTranslationBackend::isUsable() const {
    if (defaultAvailability_ == PairAvailability::installed)
        return true;
    // With another default, one pair set to installed is enough.
    return std::any_of(availability_.begin(), availability_.end(),
                       [](PairAvailability a) { return a == PairAvailability::installed; });
}

QCoro::Task<void> FakeTranslationBackend::wait(size_t call, const QString& text,
                                               std::stop_token stop) {
    ++active_;
    // The peak is taken on entry, before the first suspension, so calls that overlap are counted
    // together.
    maxActive_ = std::max(maxActive_, active_);
    const auto delay = delay_ ? delay_(static_cast<int>(call), text) : std::chrono::milliseconds(0);
    // Waits in small steps so that a stop is noticed soon.
    auto left = delay;
    while (left.count() > 0 && !stop.stop_requested()) {
        // A delay of 5 ms is slept as 2, 2 and 1.
        const auto step = std::min(left, std::chrono::milliseconds(2));
        co_await QCoro::sleepFor(step);
        left -= step;
    }
    // A call without a delay still suspends once, so calls started together overlap and the caller
    // never gets its answer synchronously.
    if (delay.count() == 0)
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    // Lowered before either throw below, so cancelled and failed calls leave the count too. A stop
    // is tested first and wins over a scripted failure.
    --active_;
    if (stop.stop_requested()) {
        calls_[call].cancelled = true;
        throw CancellationError();
    }
    if (failure_)
        if (auto error = failure_(text))
            throw *error;
}

QCoro::Task<QString> FakeTranslationBackend::translate(QString text, TranslationLanguage source,
                                                       TranslationLanguage target,
                                                       std::stop_token stop) {
    // The record is found again by index, since calls_ may grow and move its elements while this
    // call waits.
    const size_t call = calls_.size();
    calls_.push_back({text, source, target, false, false});
    auto waiting = wait(call, text, stop);
    co_await std::move(waiting);
    co_return responder_(text, source, target);
}

QCoro::Task<std::vector<BatchResponse>>
FakeTranslationBackend::translateBatch(std::vector<BatchRequest> requests,
                                       TranslationLanguage source, TranslationLanguage target,
                                       std::stop_token stop) {
    QStringList texts;
    for (const auto& r : requests)
        texts << r.sourceText;
    const size_t call = calls_.size();
    // A batch is one record with one wait, however many texts it holds.
    calls_.push_back({texts.join(QStringLiteral("\n\n")), source, target, true, false});
    auto waiting = wait(call, calls_[call].text, stop);
    co_await std::move(waiting);
    std::vector<BatchResponse> out;
    for (size_t i = 0; i < requests.size(); ++i) {
        // Reversed, three requests are answered in the order 2, 1, 0.
        const auto& r = requests[batchReversed_ ? requests.size() - 1 - i : i];
        BatchResponse response{r.clientIdentifier, responder_(r.sourceText, source, target)};
        // A dropped identifier leaves the answer in place with its text.
        if (batchDropped_.contains(r.clientIdentifier))
            response.clientIdentifier.reset();
        out.push_back(std::move(response));
    }
    // Extra answers come last, in reversed batches too.
    out.insert(out.end(), batchExtra_.begin(), batchExtra_.end());
    co_return out;
}

} // namespace kr::test
