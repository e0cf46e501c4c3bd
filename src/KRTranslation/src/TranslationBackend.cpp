#include "KRTranslation/TranslationBackend.h"

namespace kr::translation {

QCoro::Task<std::vector<BatchResponse>>
TranslationBackend::translateBatch(std::vector<BatchRequest> requests, TranslationLanguage source,
                                   TranslationLanguage target, std::stop_token stop) {
    std::vector<BatchResponse> responses;
    responses.reserve(requests.size());
    for (const BatchRequest& request : requests)
        responses.push_back({request.clientIdentifier,
                             co_await translate(request.sourceText, source, target, stop)});
    co_return responses;
}

} // namespace kr::translation
