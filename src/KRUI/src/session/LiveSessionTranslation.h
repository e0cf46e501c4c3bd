#pragma once

#include <QUuid>
#include <optional>

namespace kr::translation {
class TranslationModel;
}

namespace kr::ui {

// What the live session sink and the session flow use of the live translation
// side: the identifier of the pending session (the one place it is kept), the
// two flags a restored session sets, the start of a new recording, and the two
// live translation models, whose languages and refined flags go into the
// stored session. Implemented over the application's live translation state;
// where none runs, the models are absent and nothing is translated.
class LiveSessionTranslation {
public:
    virtual ~LiveSessionTranslation() = default;

    virtual std::optional<QUuid> pendingSessionID() const = 0;
    virtual void setPendingSessionID(std::optional<QUuid> id) = 0;
    // Whether the shown transcript came in paragraphs.
    virtual void setSourceWasGrouped(bool value) = 0;
    // Whether the languages of this recording's translation were given.
    virtual void setDidPrimeLanguages(bool value) = 0;
    // Forgets the pending session, readies the sink for a new recording (it
    // holds nothing and is in recording state) and empties both live
    // translation models.
    virtual void startNewRecording() = 0;

    // The live translation of the transcript and of the briefing; null where
    // no translation runs.
    virtual translation::TranslationModel* transcriptModel() const = 0;
    virtual translation::TranslationModel* insightModel() const = 0;
};

} // namespace kr::ui
