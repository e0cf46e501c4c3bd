/*
 * Stands in for the translation side of a live session: it keeps what the session tells it in
 * plain public fields and hands out two real translation models, both aimed at German. Tests
 * preset or read those fields directly. Starting a new recording counts the start and returns the
 * pending ID, the flags and both models to a fresh state.
 */
#pragma once

#include "session/LiveSessionSink.h"
#include "session/LiveSessionTranslation.h"

#include <KRInference/TranslationLanguage.h>
#include <KRTranslation/TranslationModel.h>
#include <memory>

namespace kr::test {

// The live translation side with real translation models, as the application's
// live translation state has them.
class TestLiveTranslation : public ui::LiveSessionTranslation {
public:
    TestLiveTranslation()
        : transcript(TranslationLanguage(), TranslationLanguage(QStringLiteral("de")), true),
          insight(TranslationLanguage(), TranslationLanguage(QStringLiteral("de")), false) {}

    std::optional<QUuid> pendingSessionID() const override { return pendingID; }
    void setPendingSessionID(std::optional<QUuid> id) override { pendingID = id; }
    void setSourceWasGrouped(bool value) override { sourceWasGrouped = value; }
    void setDidPrimeLanguages(bool value) override { didPrimeLanguages = value; }
    void startNewRecording() override {
        ++newRecordings;
        pendingID.reset();
        // The sink hears of the start after the pending ID is cleared but before the flags and
        // models are reset.
        if (sink)
            sink->recordingStarted();
        sourceWasGrouped = false;
        didPrimeLanguages = false;
        transcript.resetForNewSource();
        insight.resetForNewSource();
    }
    // The models are mutable so that this const call can lend a non-const pointer; this object
    // keeps ownership.
    translation::TranslationModel* transcriptModel() const override {
        return withModels ? &transcript : nullptr;
    }
    translation::TranslationModel* insightModel() const override {
        return withModels ? &insight : nullptr;
    }

    std::optional<QUuid> pendingID;
    bool sourceWasGrouped = false;
    bool didPrimeLanguages = false;
    int newRecordings = 0;
    bool withModels = true;
    ui::LiveSessionSink* sink = nullptr;
    mutable translation::TranslationModel transcript;
    mutable translation::TranslationModel insight;
};

} // namespace kr::test
