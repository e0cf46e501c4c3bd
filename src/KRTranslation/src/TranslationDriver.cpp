/*
 * Feeds a TranslationModel's pending text to the TranslationService, one pass at a time. A new
 * revision, a newly installed pair or activation sets dirty_ and schedules a check; reconfigure()
 * then takes the pending chunk and starts runPass(), which hands the answer or failure back to the
 * model and calls passDidEnd(). Changes that come during a pass leave dirty_ set, so another check
 * follows its end. The model's pass number serves as token and shows when the running pass is
 * outdated.
 */
#include "KRTranslation/TranslationDriver.h"

#include "KRCore/Cancellation.h"
#include "KRTranslation/TranslationError.h"

#include <QTimer>
#include <algorithm>

namespace kr::translation {

TranslationDriver::TranslationDriver(TranslationModel* model,
                                     std::shared_ptr<TranslationService> service,
                                     TranslationTexts texts, QObject* parent)
    : QObject(parent), model_(model), service_(std::move(service)), texts_(std::move(texts)) {
    if (model_)
        connect(model_, &TranslationModel::revisionChanged, this, &TranslationDriver::retry);
    // The service may call from wherever a pair was installed; the driver
    // looks on its own thread's next turn.
    if (service_) {
        QPointer<TranslationDriver> self(this);
        pairsListener_ = service_->addPairsListener([self] {
            if (self)
                QMetaObject::invokeMethod(
                    self, [self] { self->retry(); }, Qt::QueuedConnection);
        });
    }
    scheduleCheck();
}

// The listener is removed and the running pass asked to stop. The pass may still finish later; it
// works on its own copies and reaches the driver only through a QPointer.
TranslationDriver::~TranslationDriver() {
    if (service_)
        service_->removePairsListener(pairsListener_);
    if (running_)
        running_->stop.request_stop();
}

// dirty_ records that the model deserves a look, even if a running pass puts that look off until
// passDidEnd().
void TranslationDriver::retry() {
    dirty_ = true;
    scheduleCheck();
}

void TranslationDriver::setActive(bool active) {
    if (active == active_)
        return;
    active_ = active;
    // Turning off only asks the pass to stop; running_ stays set until passDidEnd(), so turning on
    // again at once doesn't start a second pass beside it.
    if (!active_) {
        if (running_)
            running_->stop.request_stop();
        return;
    }
    dirty_ = true;
    scheduleCheck();
}

// Changes arrive in bursts (a feed, a reset, an apply that finds more work):
// one look at the model after the burst is enough.
void TranslationDriver::scheduleCheck() {
    if (checkScheduled_)
        return;
    checkScheduled_ = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the look, so that a change made during reconfigure() can schedule the
        // next one.
        checkScheduled_ = false;
        reconfigure();
    });
}

void TranslationDriver::reconfigure() {
    if (!active_ || !model_ || !service_)
        return;
    // This returns before dirty_ is cleared, so the pending look survives until the pass ends. A
    // pass whose token no longer matches is stopped early, as the model would refuse its answer.
    if (running_) {
        if (running_->token != model_->pass())
            running_->stop.request_stop();
        return;
    }
    if (!dirty_)
        return;
    dirty_ = false;
    const std::optional<QString> chunk = model_->pendingChunk();
    if (!chunk || chunk->isEmpty())
        return;
    // Chunk and paragraphs are both read before beginTranslating(), from the same state of the
    // model. An empty list makes runPass() translate the chunk as one text.
    const QStringList paragraphs = model_->pendingParagraphs().value_or(QStringList{});
    const int token = model_->beginTranslating();
    // running_ must be filled before runPass() is called: its stop token is passed along, and
    // passDidEnd() clears it.
    running_.emplace();
    running_->token = token;
    ++passesStarted_;
    runPass(this, model_, service_, texts_, *chunk, paragraphs, model_->source(), model_->target(),
            token, running_->stop.get_token());
}

// Puts each answer at the position its identifier names, whatever order the answers come in. With
// count 3 and identifiers "2" and "0", position 1 stays empty and applyParagraphTranslations fills
// the hole. For a repeated identifier the last answer stands.
QStringList TranslationDriver::placeResponses(const std::vector<BatchResponse>& responses,
                                              qsizetype count) {
    QStringList results(count);
    for (const BatchResponse& r : responses) {
        if (!r.clientIdentifier || r.clientIdentifier->isEmpty())
            continue;
        const QString& id = *r.clientIdentifier;
        // toLongLong would also take a sign, so only the digits 0 to 9 are let through; the
        // position can't be negative then. A number too large for qlonglong clears ok.
        if (!std::all_of(id.begin(), id.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
            continue;
        bool ok = false;
        const qlonglong position = id.toLongLong(&ok);
        if (!ok || position >= count)
            continue;
        results[position] = r.targetText;
    }
    return results;
}

QCoro::Task<void>
TranslationDriver::runPass(QPointer<TranslationDriver> self, QPointer<TranslationModel> model,
                           std::shared_ptr<TranslationService> service, TranslationTexts texts,
                           QString chunk, QStringList paragraphs, TranslationLanguage source,
                           TranslationLanguage target, int token, std::stop_token stop) {
    try {
        if (!paragraphs.isEmpty()) {
            std::vector<BatchRequest> requests;
            // The identifier is the paragraph's index, which placeResponses() reads back.
            for (qsizetype i = 0; i < paragraphs.size(); ++i)
                requests.push_back({paragraphs[i], QString::number(i)});
            auto translating = service->translateBatch(std::move(requests), source, target, stop);
            const std::vector<BatchResponse> responses = co_await std::move(translating);
            // The service may still deliver an answer after a stop was requested; such an answer
            // is dropped here before it reaches the model.
            throwIfCancelled(stop);
            if (model)
                model->applyParagraphTranslations(
                    chunk, placeResponses(responses, paragraphs.size()), token);
        } else {
            auto translating = service->translate(chunk, source, target, stop);
            const QString result = co_await std::move(translating);
            throwIfCancelled(stop);
            if (model)
                model->applyTranslation(chunk, result, token);
        }
    } catch (const CancellationError&) {
        if (model)
            model->abandonTranslating(token);
    } catch (const TranslationError& error) {
        if (model) {
            // The chunk stands as its own translation, so the model moves past it and doesn't
            // offer the same text again.
            if (error.code() == TranslationError::Code::nothingToTranslate)
                model->applyTranslation(chunk, chunk, token);
            else
                model->fail(texts.passFailed(error), token);
        }
    } catch (...) {
        if (model)
            model->fail(texts.passFailed(TranslationError(TranslationError::Code::programFailed)),
                        token);
    }
    if (self)
        self->passDidEnd();
}

// running_ is cleared before the signal and the check, since reconfigure() starts nothing while it
// is set.
void TranslationDriver::passDidEnd() {
    running_.reset();
    emit passEnded();
    if (dirty_)
        scheduleCheck();
}

} // namespace kr::translation
