#pragma once

#include "KRInference/EngineCoordinator.h"
#include "KRTranslation/EngineTurns.h"

#include <QPointer>

namespace kr::ui {

// The engine coordinator as the translation refine passes use it: one turn,
// first come first served, with the engine unloaded before the turn is handed
// on. The translation module lies below the interface and cannot name the
// coordinator itself.
class CoordinatorTurns final : public translation::EngineTurns {
public:
    explicit CoordinatorTurns(EngineCoordinator* coordinator) : coordinator_(coordinator) {}

    std::shared_ptr<InferenceEngine> engine() const override;
    QCoro::Task<void> withTurn(Body body) override;

private:
    QPointer<EngineCoordinator> coordinator_;
};

} // namespace kr::ui
