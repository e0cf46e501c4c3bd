#pragma once

#include "session/LiveSessionTranslation.h"
#include "translation/LiveTranslationState.h"

namespace kr::ui {

// The live translation side of the application: what the sink and the session
// flow use, read from and written into the live translation state (the one
// place the pending session's identifier and the two flags are kept), with the
// state's two models.
class LiveStateSession final : public LiveSessionTranslation {
public:
    // The state is not kept alive: it outlives this.
    explicit LiveStateSession(LiveTranslationState& state) : state_(state) {}

    std::optional<QUuid> pendingSessionID() const override { return state_.pendingSessionID(); }
    void setPendingSessionID(std::optional<QUuid> id) override { state_.setPendingSessionID(id); }
    void setSourceWasGrouped(bool value) override { state_.setSourceWasGrouped(value); }
    void setDidPrimeLanguages(bool value) override { state_.setDidPrimeLanguages(value); }
    void startNewRecording() override { state_.startNewRecording(); }

    translation::TranslationModel* transcriptModel() const override { return &state_.transcript(); }
    translation::TranslationModel* insightModel() const override { return &state_.insight(); }

private:
    LiveTranslationState& state_;
};

} // namespace kr::ui
