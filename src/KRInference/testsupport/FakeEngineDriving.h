#pragma once

#include "EngineCoordinatorTestSupport.h"
#include "FakeInferenceEngine.h"

#include <functional>
#include <initializer_list>
#include <utility>

namespace kr::test {

// A reply whose pieces arrive at the given ticks of the fake engine's clock.
inline FakeInferenceEngine::Reply timed(std::initializer_list<std::pair<const char*, int>> pieces,
                                        bool endless = false) {
    FakeInferenceEngine::Reply r;
    for (const auto& [text, tick] : pieces)
        r.pieces.push_back({QString::fromUtf8(text), tick});
    r.endless = endless;
    return r;
}

// Lets all GUI-thread work settle, waiting until `done` or until a request
// reaches the engine, so the next tick finds the request there.
inline void settleEngine(FakeInferenceEngine& engine, const std::function<bool()>& done) {
    processEventsUntil([&] { return done() || engine.activeCount() > 0; });
    settle();
}

inline void tickEngine(FakeInferenceEngine& engine) {
    engine.advance(1);
    settle();
}

// Ticks the engine until `done`, letting the event loop settle between ticks.
inline bool driveEngineUntil(FakeInferenceEngine& engine, const std::function<bool()>& done,
                             int maxTicks = 400) {
    for (int i = 0; i < maxTicks; ++i) {
        settleEngine(engine, done);
        if (done())
            return true;
        engine.advance(1);
    }
    return done();
}

} // namespace kr::test
