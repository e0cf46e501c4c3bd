#pragma once

#include "session/LiveSessionTranslation.h"

#include <memory>

namespace kr::ui {

class LiveSessionSink;

// The live translation side of a core that runs no live translation: it keeps
// the pending session's identifier and the two flags, and readies the sink at
// the start of a recording; there are no translation models, so nothing is
// primed and no translation is ever written.
class PendingSessionSlot : public LiveSessionTranslation {
public:
    // The sink is not kept alive: the core owns it.
    void setSink(std::weak_ptr<LiveSessionSink> sink) { sink_ = std::move(sink); }

    std::optional<QUuid> pendingSessionID() const override { return pendingSessionID_; }
    void setPendingSessionID(std::optional<QUuid> id) override { pendingSessionID_ = id; }
    bool sourceWasGrouped() const { return sourceWasGrouped_; }
    void setSourceWasGrouped(bool value) override { sourceWasGrouped_ = value; }
    bool didPrimeLanguages() const { return didPrimeLanguages_; }
    void setDidPrimeLanguages(bool value) override { didPrimeLanguages_ = value; }
    void startNewRecording() override;

    translation::TranslationModel* transcriptModel() const override { return nullptr; }
    translation::TranslationModel* insightModel() const override { return nullptr; }

private:
    std::weak_ptr<LiveSessionSink> sink_;
    std::optional<QUuid> pendingSessionID_;
    bool sourceWasGrouped_ = false;
    bool didPrimeLanguages_ = false;
};

} // namespace kr::ui
