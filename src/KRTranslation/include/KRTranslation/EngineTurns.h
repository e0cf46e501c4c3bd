#pragma once

#include "KRInference/InferenceEngine.h"

#include <QCoroTask>
#include <functional>
#include <memory>

namespace kr::translation {

// What a refine pass needs of the gate in front of the one language-model
// engine: the engine, and one turn at it. The application's gate (its engine
// coordinator) lives in the interface module above this one and is handed in
// through this interface.
class EngineTurns {
public:
    using Body = std::function<QCoro::Task<void>(std::shared_ptr<InferenceEngine>)>;

    virtual ~EngineTurns() = default;

    // None when the application has no language model.
    virtual std::shared_ptr<InferenceEngine> engine() const = 0;
    // Waits for a turn (first come, first served; a caller asked to stop keeps
    // its place), runs body with the engine, unloads the engine and hands the
    // turn on, also when body throws; body's error is then rethrown. Without an
    // engine, body does not run.
    virtual QCoro::Task<void> withTurn(Body body) = 0;
};

} // namespace kr::translation
