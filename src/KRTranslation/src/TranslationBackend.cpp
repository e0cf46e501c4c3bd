/*
 * Answers a batch by awaiting translate() for one request after another, so responses keep the
 * order of the requests and carry their identifiers.
 */
#include "KRTranslation/TranslationBackend.h"

namespace kr::translation {

QCoro::Task<std::vector<BatchResponse>>
TranslationBackend::translateBatch(std::vector<BatchRequest> requests, TranslationLanguage source,
                                   TranslationLanguage target, std::stop_token stop) {
    std::vector<BatchResponse> responses;
    responses.reserve(requests.size());
    // An exception from one request leaves the loop and ends the whole batch; answers already
    // gathered are lost.
    for (const BatchRequest& request : requests) {
        auto translating = translate(request.sourceText, source, target, stop);
        QString answer = co_await std::move(translating);
        responses.push_back({request.clientIdentifier, std::move(answer)});
    }
    co_return responses;
}

} // namespace kr::translation
