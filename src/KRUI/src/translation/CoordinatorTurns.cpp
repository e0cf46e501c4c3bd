#include "translation/CoordinatorTurns.h"

namespace kr::ui {

std::shared_ptr<InferenceEngine> CoordinatorTurns::engine() const {
    return coordinator_ ? coordinator_->engine() : nullptr;
}

QCoro::Task<void> CoordinatorTurns::withTurn(Body body) {
    EngineCoordinator* coordinator = coordinator_.data();
    if (!coordinator)
        co_return;
    // The task is bound before it is awaited, so that no temporary of the call
    // lives across the suspension.
    auto turn = coordinator->withEngine(
        true, [body = std::move(body)](std::shared_ptr<InferenceEngine> engine) {
            return body(std::move(engine));
        });
    co_await std::move(turn);
}

} // namespace kr::ui
