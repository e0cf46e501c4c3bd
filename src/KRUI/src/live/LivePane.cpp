#include "live/LivePane.h"

#include "KRCore/Messages.h"
#include "KRCore/Settings.h"
#include "KRDocuments/BriefingAttributedText.h"
#include "KRDocuments/SearchHighlights.h"
#include "KRDocuments/TranscriptParagraphs.h"
#include "KRInference/EngineCoordinator.h"
#include "KRTranslation/TranslationSettings.h"
#include "KRUI/InsightViewModel.h"
#include "capture/CaptureViewModel.h"
#include "legal/ConsentView.h"
#include "live/LivePaneRules.h"
#include "live/PassTimer.h"
#include "sections/SessionSectionsWidget.h"
#include "shell/PermissionsViewModel.h"
#include "text/BriefingPanel.h"
#include "text/ParagraphColumn.h"
#include "text/SectionSplit.h"
#include "text/TranscriptSearchModel.h"
#include "translation/LiveTranslationState.h"
#include "translation/TranslatedPanes.h"

#include <QHideEvent>
#include <QShowEvent>
#include <QVBoxLayout>
#include <chrono>
#include <cmath>
#include <limits>

namespace kr::ui {

namespace {

// The stop action of a refine control: a task of its own that waits until the
// refine has ended; the control follows the state, not the task.
QCoro::Task<void> awaitCancel(QPointer<LiveTranslationState> live, bool briefing) {
    if (!live)
        co_return;
    auto cancelling = briefing ? live->cancelBriefingRefine() : live->cancelFinalTranslation();
    co_await cancelling;
}

void stopRefine(QPointer<LiveTranslationState> live, bool briefing) {
    CancellableTask<void>::start(
        [live, briefing](std::stop_token) { return awaitCancel(live, briefing); });
}

} // namespace

LivePane::LivePane(Inputs inputs, QWidget* parent)
    : QWidget(parent), in_(std::move(inputs)),
      sections_(new SessionSectionsWidget(in_.defaults, settings::liveTranscriptShare.key())),
      loop_(new PassTimer(in_.clock, this)) {
    Q_ASSERT(in_.capture && in_.insight && in_.liveTx && in_.translation && in_.engineCoordinator);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(sections_);

    panel_ = new BriefingPanel(in_.insight);
    sections_->setBriefingPanel(panel_);
    connect(panel_, &BriefingPanel::typeSelectionChanged, this,
            [this](std::optional<RecordingType> type) { briefingType_ = type; });

    refreshTimer_.setSingleShot(true);
    refreshTimer_.setInterval(0);
    connect(&refreshTimer_, &QTimer::timeout, this, &LivePane::refresh);
    connect(loop_, &PassTimer::timeout, this, &LivePane::refreshPass);

    running_ = in_.capture->state() == CaptureState::running;
    notIdle_ = in_.capture->state() != CaptureState::idle;
    connectReactions();

    // Everything the page shows is worked out again on the next turn.
    CaptureViewModel* capture = in_.capture;
    using Field = CaptureViewModel::Field;
    onCapture(capture, this,
              {Field::transcript, Field::paragraphStarts, Field::detectedLanguage, Field::state,
               Field::isWrappingUp, Field::transcriptLag},
              [this] { scheduleRefresh(); });
    connect(capture, &CaptureViewModel::lastErrorChanged, this, &LivePane::scheduleRefresh);
    connect(in_.insight, &InsightViewModel::outputChanged, this, &LivePane::scheduleRefresh);
    connect(in_.insight, &InsightViewModel::isGeneratingChanged, this, &LivePane::scheduleRefresh);
    connect(in_.engineCoordinator, &EngineCoordinator::busyChanged, this,
            &LivePane::scheduleRefresh);
    connect(in_.engineCoordinator, &EngineCoordinator::refinesInFlightChanged, this,
            &LivePane::scheduleRefresh);
    connect(in_.translation, &translation::TranslationSettings::isEnabledChanged, this,
            &LivePane::scheduleRefresh);
    connect(in_.liveTx, &LiveTranslationState::refiningChanged, this, &LivePane::scheduleRefresh);
    for (auto* model : {&in_.liveTx->transcript(), &in_.liveTx->insight()}) {
        using translation::TranslationModel;
        for (auto signal :
             {&TranslationModel::sourceTextChanged, &TranslationModel::translatedTextChanged,
              &TranslationModel::isParagraphAlignedChanged, &TranslationModel::isRefiningChanged})
            connect(model, signal, this, &LivePane::scheduleRefresh);
    }
    connect(sections_, &SessionSectionsWidget::searchChanged, this, &LivePane::scheduleRefresh);
}

LivePane::~LivePane() {
    if (sheet_)
        sheet_->deleteLater();
}

// The translation feed, in the order the reactions were designed in: each
// runs for every change of what it watches, whether or not the page shows.
void LivePane::connectReactions() {
    CaptureViewModel* capture = in_.capture;
    InsightViewModel* insight = in_.insight;
    LiveTranslationState* live = in_.liveTx;
    translation::TranslationModel* transcript = &live->transcript();
    translation::TranslationModel* briefing = &live->insight();

    // The transcript and its committed part. The paragraph flag is an input
    // of the feed too: starts that arrive after their text (a restored
    // session) must still re-cut the paragraphs.
    using Field = CaptureViewModel::Field;
    onCapture(capture, this,
              {Field::transcript, Field::committedTranscript, Field::paragraphStarts},
              [this] { emit transcriptChanged(); });
    // A briefing is handed on only once it is complete.
    connect(insight, &InsightViewModel::outputChanged, this, [insight, briefing] {
        if (!insight->isGenerating())
            briefing->setSourceText(insight->output());
    });
    connect(insight, &InsightViewModel::isGeneratingChanged, this, [insight, briefing] {
        if (!insight->isGenerating())
            briefing->setSourceText(insight->output());
    });
    onCapture(capture, this, {Field::detectedLanguage}, [this] { followSpokenLanguage(); });
    // The briefing follows the transcript's languages.
    connect(transcript, &translation::TranslationModel::targetChanged, this,
            [transcript, briefing] { briefing->adopt(*transcript); });
    onCapture(capture, this, {Field::state}, [this] {
        emit runningChanged();
        emit idleChanged();
    });
    // Finished translations go to the pending session, while translation is on.
    connect(transcript, &translation::TranslationModel::translatedTextChanged, this, [this, live] {
        if (isTranslationActive())
            live->storeTranscriptTranslation();
    });
    connect(briefing, &translation::TranslationModel::translatedTextChanged, this, [this, live] {
        if (isTranslationActive())
            live->storeBriefingTranslation();
    });
}

bool LivePane::wasGrouped() const {
    return !in_.capture->paragraphStarts().empty();
}

QList<double> LivePane::paragraphStarts() const {
    const auto& starts = in_.capture->paragraphStarts();
    QList<double> out;
    out.reserve(qsizetype(starts.size()));
    // A NaN would never equal itself and defeat the memo of the time labels;
    // as infinity it still shows as the paragraph's number.
    for (double s : starts)
        out.push_back(std::isnan(s) ? std::numeric_limits<double>::infinity() : s);
    return out;
}

// One update of the capture changes the text, its committed part and the
// starts one after another; each feed costs a pass over the whole transcript
// (characters and paragraph ends), so they are fed once, after the update, on
// the next turn. Whatever reads the transcript model in between (a stop, a
// refresh pass, an explicit refresh) feeds first.
void LivePane::transcriptChanged() {
    if (feedPending_)
        return;
    feedPending_ = true;
    QMetaObject::invokeMethod(this, &LivePane::feedTranscript, Qt::QueuedConnection);
}

void LivePane::feedTranscript() {
    feedPending_ = false;
    LiveSource now{in_.capture->transcript(), in_.capture->committedTranscript(), wasGrouped()};
    if (fed_ && *fed_ == now)
        return;
    const bool grouped = now.grouped;
    in_.liveTx->setSourceWasGrouped(grouped);
    in_.liveTx->transcript().setLiveSource(now.text, measure_.committedCharacters(now.committed),
                                           measure_.paragraphEnds(now.text, grouped));
    fed_ = std::move(now);
}

void LivePane::followSpokenLanguage() {
    const TranslationLanguage language =
        TranslationLanguage::matching(in_.capture->detectedLanguage());
    translation::TranslationModel& transcript = in_.liveTx->transcript();
    if (language == transcript.source())
        return;
    transcript.setSource(language);
    in_.liveTx->insight().adopt(transcript);
}

void LivePane::runningChanged() {
    const bool running = in_.capture->state() == CaptureState::running;
    if (running == running_)
        return;
    running_ = running;
    // A recording that starts or resumes waits a full interval for its first
    // pass; one that pauses or stops drops the pending pass.
    if (running && onScreen_)
        armRefreshLoop();
    else
        loop_->stop();
}

void LivePane::idleChanged() {
    if (feedPending_)
        feedTranscript();
    const bool notIdle = in_.capture->state() != CaptureState::idle;
    const bool stopped = notIdle_ && !notIdle;
    notIdle_ = notIdle;
    // Without a language model there is no final translation to refine it,
    // so the system translation goes over the whole text once more.
    if (stopped && isTranslationActive() && !in_.engineCoordinator->engine())
        in_.liveTx->transcript().retranslateWhole();
}

void LivePane::armRefreshLoop() {
    const double seconds = livepane::heldInterval(in_.translation->retranslateInterval());
    loop_->start(std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::duration<double>(seconds)));
}

void LivePane::refreshPass() {
    if (!onScreen_ || in_.capture->state() != CaptureState::running)
        return;
    if (feedPending_)
        feedTranscript();
    translation::TranslationModel& transcript = in_.liveTx->transcript();
    // A pass never starts over a running one or over nothing; a skipped pass
    // is not made up, the next comes one interval on.
    if (isTranslationActive() && !transcript.isTranslating() &&
        !transcript.sourceText().isEmpty()) {
        transcript.retranslateRecentInBackground();
        emit refreshPassStarted();
    }
    armRefreshLoop();
}

bool LivePane::isRefreshLoopArmed() const {
    return loop_->isActive();
}

void LivePane::appeared() {
    fed_.reset();
    feedTranscript();
    if (!in_.insight->isGenerating())
        in_.liveTx->insight().setSourceText(in_.insight->output());
    followSpokenLanguage();
    running_ = in_.capture->state() == CaptureState::running;
    if (running_)
        armRefreshLoop();
    if (in_.permissions)
        in_.permissions->recheck();
    in_.liveTx->adoptStoredTranslations();
    // Once per recording: a second showing leaves the languages as they are.
    in_.liveTx->primeLanguages(in_.translation->lastTarget());
}

void LivePane::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A window coming back from the task bar is not a new showing of the page.
    if (event->spontaneous() || onScreen_)
        return;
    onScreen_ = true;
    appeared();
    refresh();
}

void LivePane::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (event->spontaneous())
        return;
    onScreen_ = false;
    loop_->stop();
    refreshTimer_.stop();
}

bool LivePane::isTranslationActive() const {
    return livepane::isTranslationActive(*in_.translation);
}

bool LivePane::briefingSplitVisible() const {
    return livepane::briefingSplitVisible(isTranslationActive(), in_.insight->isGenerating(),
                                          in_.insight->output());
}

QStringList LivePane::searchTexts(const QString& formatted) {
    if (!isTranslationActive())
        return {formatted};
    const translation::TranslationModel& transcript = in_.liveTx->transcript();
    const ColumnSource source{transcript.sourceText(), transcript.translatedText(),
                              transcript.isParagraphAligned(), wasGrouped()};
    const TranslationColumns& columns =
        searchColumns_.output(source, [](const ColumnSource& s) { return s.columns(); });
    return {columns.original, columns.translation};
}

QStringList LivePane::briefingSearchTexts() const {
    if (briefingSplitVisible()) {
        const translation::TranslationModel& briefing = in_.liveTx->insight();
        return {BriefingAttributedText::searchText(briefing.sourceText()),
                BriefingAttributedText::searchText(briefing.translatedText())};
    }
    return {BriefingAttributedText::searchText(in_.insight->output())};
}

RefineControls LivePane::refineControls() const {
    LiveTranslationState* live = in_.liveTx;
    RefineControls c;
    c.isRunning = live->transcript().isRefining() || live->hasFinalTranslationTask();
    c.isAvailable = translation::isReady(livepane::refineGate(
        *in_.capture, *in_.insight, *in_.engineCoordinator, live->transcript().sourceText()));
    c.help = KestrelRoom::tr("Re-translate the whole transcript with the on-device "
                             "language model — more accurate, and takes a few minutes");
    c.progressUnit = RefineUnit::paragraphs;
    QPointer<LiveTranslationState> state(live);
    QPointer<EngineCoordinator> coordinator(in_.engineCoordinator);
    c.start = [state, coordinator] {
        if (state)
            state->startFinalTranslation(coordinator);
    };
    c.stop = [state] { stopRefine(state, false); };
    return c;
}

RefineControls LivePane::briefingRefineControls() const {
    LiveTranslationState* live = in_.liveTx;
    RefineControls c;
    c.isRunning = live->insight().isRefining() || live->hasBriefingRefineTask();
    c.isAvailable = translation::isReady(livepane::refineGate(
        *in_.capture, *in_.insight, *in_.engineCoordinator, live->insight().sourceText()));
    c.help = KestrelRoom::tr(
        "Re-translate the briefing with the on-device language model — more accurate with "
        "figures and formatting, and takes up to a minute");
    c.progressUnit = RefineUnit::lines;
    QPointer<LiveTranslationState> state(live);
    QPointer<EngineCoordinator> coordinator(in_.engineCoordinator);
    c.start = [state, coordinator] {
        if (state)
            state->startBriefingRefine(coordinator);
    };
    c.stop = [state] { stopRefine(state, true); };
    return c;
}

void LivePane::find() {
    sections_->find();
}

ConsentView* LivePane::consentSheet() const {
    return sheet_;
}

void LivePane::setShowConsent(bool show) {
    if (show == showConsent_)
        return;
    showConsent_ = show;
    if (show && in_.consent && !sheet_) {
        QPointer<LivePane> self(this);
        // Only the sheet's own buttons end it; it ignores Escape and the
        // window's close button.
        sheet_ = ConsentView::present(window(), in_.consent, [self] {
            if (!self)
                return;
            self->sheet_ = nullptr;
            self->showConsent_ = false;
            emit self->showConsentChanged(false);
        });
    } else if (!show && sheet_) {
        ConsentView* sheet = sheet_;
        sheet_ = nullptr;
        sheet->hide();
        sheet->deleteLater();
    }
    emit showConsentChanged(show);
}

// The translation panes follow their models on their own, whether shown or
// not; while translation is off they would lay out columns nobody sees on
// every change of the transcript, so they exist only while it is on.
void LivePane::placeTranslationPanes(bool active) {
    if (active && !transcriptPanes_) {
        transcriptPanes_ = new TranslatedPanes(&in_.liveTx->transcript(), false);
        sections_->setTranscriptTranslation(transcriptPanes_);
        briefingPanes_ = new TranslatedPanes(&in_.liveTx->insight(), true);
        sections_->setBriefingTranslation(briefingPanes_);
    } else if (!active && transcriptPanes_) {
        transcriptPanes_ = nullptr;
        briefingPanes_ = nullptr;
        sections_->setTranscriptTranslation(nullptr);
        sections_->setBriefingTranslation(nullptr);
    }
}

void LivePane::scheduleRefresh() {
    if (onScreen_ && !refreshTimer_.isActive())
        refreshTimer_.start();
}

void LivePane::refreshNow() {
    if (feedPending_)
        feedTranscript();
    refreshTimer_.stop();
    refresh();
}

void LivePane::refresh() {
    CaptureViewModel& capture = *in_.capture;
    InsightViewModel& insight = *in_.insight;
    const bool active = isTranslationActive();
    const bool grouped = wasGrouped();
    const QList<double> starts = paragraphStarts();

    const QString& formatted = formatted_.output(TranscriptSource{capture.transcript(), grouped},
                                                 [this](const TranscriptSource& s) {
                                                     ++formatComputations_;
                                                     return format_.formatted(s.text, s.wasGrouped);
                                                 });
    TranscriptSearchModel* search = sections_->transcriptSearch();
    TranscriptSearchModel* briefingSearch = sections_->briefingSearch();
    const TranscriptSearchResults results = search->isEmpty()
                                                ? TranscriptSearchResults::none()
                                                : search->results(searchTexts(formatted));
    const TranscriptSearchResults briefingResults =
        briefingSearch->isEmpty() ? TranscriptSearchResults::none()
                                  : briefingSearch->results(briefingSearchTexts());

    placeTranslationPanes(active);
    sections_->setTranslationActive(active);
    sections_->setSpokenLanguage(capture.detectedLanguage());
    sections_->setLag(capture.transcriptLagText());
    sections_->setError(capture.lastError());
    sections_->setTranscriptResults(results);
    sections_->setBriefingResults(briefingResults);

    if (active) {
        TranslatedPanes::Fields f;
        f.showLanguagePickers = true;
        f.originalHighlights = SearchHighlights::of(results, 0);
        f.translationHighlights = SearchHighlights::of(results, 1);
        f.isSearching = !search->isEmpty();
        f.paragraphStarts = starts;
        f.refine = refineControls();
        QPointer<translation::TranslationSettings> settings(in_.translation);
        f.onTargetPicked = [settings](const TranslationLanguage& language) {
            if (settings)
                settings->setLastTarget(language);
        };
        f.spokenLanguage = capture.detectedLanguage();
        f.followsRevisions = true;
        transcriptPanes_->apply(std::move(f));
    } else {
        ParagraphColumn::Fields f;
        f.text = formatted;
        f.markers = transcriptMarkers_.output(MarkerSource{starts, formatted},
                                              [this](const MarkerSource& s) {
                                                  ++markerComputations_;
                                                  return ParagraphMarkers::timed(s.starts, s.text);
                                              });
        f.highlights = SearchHighlights::of(results, 0);
        f.isSearching = !search->isEmpty();
        f.followsRevisions = true;
        sections_->transcriptColumn()->apply(f);
    }

    const bool split = briefingSplitVisible();
    sections_->setBriefingAvailable(insight.isAvailable());
    panel_->setTranscript(capture.transcript());
    panel_->setShowsOutput(!split);
    panel_->setBlocked(in_.engineCoordinator->busy() ||
                       in_.engineCoordinator->refinesInFlight() > 0);
    panel_->setSpokenLanguage(capture.detectedLanguage());
    panel_->setHighlights(SearchHighlights::of(briefingResults, 0));
    panel_->setSearching(!briefingSearch->isEmpty());
    sections_->setBriefingSplitVisible(split);
    if (split) {
        TranslatedPanes::Fields f;
        f.originalHighlights = SearchHighlights::of(briefingResults, 0);
        f.translationHighlights = SearchHighlights::of(briefingResults, 1);
        f.isSearching = !briefingSearch->isEmpty();
        f.refine = briefingRefineControls();
        briefingPanes_->apply(std::move(f));
    }
    emit refreshed();
}

} // namespace kr::ui
