#pragma once

#include "KRInference/RecordingType.h"
#include "kit/MarkerSource.h"
#include "kit/Memo.h"
#include "kit/TranscriptSource.h"
#include "live/LiveSourceMeasure.h"
#include "live/LiveTranscriptFormat.h"
#include "text/ParagraphMarkers.h"
#include "translation/RefineControls.h"
#include "translation/TranslationColumns.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <optional>

namespace kr {
class EngineCoordinator;
class UserDefaults;
namespace session {
class SessionClock;
}
namespace translation {
class TranslationSettings;
}
} // namespace kr

namespace kr::ui {

class BriefingPanel;
class CaptureViewModel;
class ConsentView;
class ConsentViewModel;
class InsightViewModel;
class LiveTranslationState;
class PassTimer;
class PermissionsViewModel;
class SessionSectionsWidget;
class TranslatedPanes;

// The Live page: the transcript of the recording in progress (or of the one
// waiting to be saved) above its briefing, each with its search, side by side
// with their translations while translation is active; the capture's last
// error under the transcript; the terms sheet the toolbar asks for.
//
// It also feeds the live translation: the growing transcript and its committed
// part, the finished briefing, the spoken language and the target go to the
// two models of the live translation state; a refresh pass over the recent
// paragraphs runs every interval while the recording runs and the page is on
// screen; a recording that stops with no language model is translated once
// more as a whole; finished translations go to the pending session.
//
// What it shows is worked out in one coalesced refresh on the turn after any
// observed change, and only while the page is on screen; the costly derived
// texts (the paragraphs, their time labels, the search columns) are memoized.
class LivePane : public QWidget {
    Q_OBJECT

public:
    struct Inputs {
        CaptureViewModel* capture = nullptr;
        InsightViewModel* insight = nullptr;
        LiveTranslationState* liveTx = nullptr;
        translation::TranslationSettings* translation = nullptr;
        PermissionsViewModel* permissions = nullptr;
        ConsentViewModel* consent = nullptr;
        EngineCoordinator* engineCoordinator = nullptr;
        // Where the divider's share is kept ("layout.live.transcriptShare").
        std::shared_ptr<UserDefaults> defaults;
        // The refresh loop's time; the system's when absent.
        std::shared_ptr<session::SessionClock> clock;
    };

    explicit LivePane(Inputs inputs, QWidget* parent = nullptr);
    ~LivePane() override;

    bool isTranslationActive() const;
    bool briefingSplitVisible() const;
    // The texts each search runs over: one per column shown.
    QStringList searchTexts(const QString& formatted);
    QStringList briefingSearchTexts() const;
    RefineControls refineControls() const;
    RefineControls briefingRefineControls() const;
    // Ctrl+F: the transcript search field, or from there the briefing one.
    void find();

    // The terms sheet; closing it through its own buttons sets this back.
    bool showConsent() const { return showConsent_; }
    void setShowConsent(bool show);
    ConsentView* consentSheet() const;

    // Works out what the page shows now rather than on the next turn.
    void refreshNow();

    SessionSectionsWidget* sections() const { return sections_; }
    BriefingPanel* briefingPanel() const { return panel_; }
    // The side-by-side panes exist only while translation is active.
    TranslatedPanes* transcriptPanes() const { return transcriptPanes_; }
    TranslatedPanes* briefingPanes() const { return briefingPanes_; }
    std::optional<RecordingType> briefingType() const { return briefingType_; }
    // The refresh loop's timer is armed (a recording runs and the page shows).
    bool isRefreshLoopArmed() const;
    // How often the transcript was formatted into paragraphs.
    int formatComputations() const { return formatComputations_; }
    // How often the paragraphs' time labels were worked out.
    int markerComputations() const { return markerComputations_; }

signals:
    // A refresh pass asked the transcript model to translate its recent
    // paragraphs again.
    void refreshPassStarted();
    void showConsentChanged(bool show);
    // The refresh has painted what it worked out (after each refresh).
    void refreshed();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void connectReactions();
    void transcriptChanged();
    void feedTranscript();
    void followSpokenLanguage();
    void runningChanged();
    void idleChanged();
    void armRefreshLoop();
    void refreshPass();
    void appeared();
    void scheduleRefresh();
    void placeTranslationPanes(bool active);
    void refresh();
    bool wasGrouped() const;
    QList<double> paragraphStarts() const;

    Inputs in_;
    SessionSectionsWidget* sections_;
    BriefingPanel* panel_ = nullptr;
    TranslatedPanes* transcriptPanes_ = nullptr;
    TranslatedPanes* briefingPanes_ = nullptr;
    PassTimer* loop_;
    QTimer refreshTimer_;
    QPointer<ConsentView> sheet_;
    bool showConsent_ = false;
    std::optional<RecordingType> briefingType_;

    // What the reactions last saw.
    struct LiveSource {
        QString text;
        QString committed;
        bool grouped = false;
        friend bool operator==(const LiveSource&, const LiveSource&) = default;
    };
    std::optional<LiveSource> fed_;
    LiveSourceMeasure measure_;
    LiveTranscriptFormat format_;
    bool feedPending_ = false;
    bool running_ = false;
    bool notIdle_ = false;
    bool onScreen_ = false;

    Memo<TranscriptSource, QString> formatted_;
    Memo<MarkerSource, std::optional<ParagraphMarkers>> transcriptMarkers_;
    Memo<ColumnSource, TranslationColumns> searchColumns_;
    int formatComputations_ = 0;
    int markerComputations_ = 0;
};

} // namespace kr::ui
