#include "librarypane/LibraryDetail.h"

#include "KRCore/Messages.h"
#include "KRCore/Settings.h"
#include "KRCore/UserDefaults.h"
#include "KRDocuments/BriefingAttributedText.h"
#include "KRDocuments/SearchHighlights.h"
#include "KRDocuments/TranscriptParagraphs.h"
#include "KRInference/EngineCoordinator.h"
#include "KRPersistence/RecordingFiles.h"
#include "KRTranslation/TranslationModel.h"
#include "KRTranslation/TranslationSettings.h"
#include "KRUI/InsightViewModel.h"
#include "export/TranscriptExportMenu.h"
#include "kit/Icons.h"
#include "library/LibraryBriefingState.h"
#include "library/LibraryViewModel.h"
#include "librarypane/LibraryUpkeep.h"
#include "player/AudioPlayerModel.h"
#include "player/AudioPlayerView.h"
#include "player/LibraryPlayer.h"
#include "sections/SessionSectionsWidget.h"
#include "text/BriefingPanel.h"
#include "text/ParagraphColumn.h"
#include "text/SectionSplit.h"
#include "text/TranscriptSearchModel.h"
#include "translation/LibraryTranslationState.h"
#include "translation/LiveTranslationState.h"
#include "translation/TranslatedPanes.h"

#include <QAction>
#include <QLabel>
#include <QStackedWidget>
#include <QToolBar>
#include <QVBoxLayout>
#include <cmath>
#include <limits>

namespace kr::ui {

namespace {

QList<double> startsOf(const Session& session) {
    QList<double> out;
    out.reserve(qsizetype(session.paragraphStarts.size()));
    // A NaN never equals itself and would defeat the memo of the time labels.
    for (double s : session.paragraphStarts)
        out.push_back(std::isnan(s) ? std::numeric_limits<double>::infinity() : s);
    return out;
}

} // namespace

QString LibraryDetail::playerHelp(bool hasRecording, bool shown) {
    if (!hasRecording)
        return KestrelRoom::tr("This session has no recording to play");
    return message(shown ? QStringLiteral(QT_TRANSLATE_NOOP("KestrelRoom", "Hide the player"))
                         : QStringLiteral(QT_TRANSLATE_NOOP("KestrelRoom", "Show the player")));
}

QString LibraryDetail::deleteHelp(qsizetype selected) {
    if (selected < 2)
        return KestrelRoom::tr("Move this session to Recently Deleted");
    const long long n = selected;
    return KestrelRoom::tr("Move the %n selected sessions to Recently Deleted", nullptr, n);
}

TranscriptExport::Document LibraryDetail::exportDocument(const Session& session) {
    return TranscriptExport::document(session);
}

LibraryDetail::LibraryDetail(Models models, QWidget* parent)
    : QWidget(parent), m_(std::move(models)), stack_(new QStackedWidget(this)),
      placeholder_(new QLabel(KestrelRoom::tr("Select a session"))), page_(new QWidget),
      pageLayout_(new QVBoxLayout(page_)), toolbar_(new QToolBar),
      exportMenu_(new TranscriptExportMenu(m_.exportSettings)), playerHost_(new QWidget) {
    placeholder_->setAlignment(Qt::AlignCenter);
    placeholder_->setForegroundRole(QPalette::PlaceholderText);

    // The bar: the player switch, the export menu, the delete button.
    toolbar_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toolbar_->setMovable(false);
    auto* spacer = new QWidget;
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolbar_->addWidget(spacer);
    playerAction_ =
        toolbar_->addAction(Icons::get(QStringLiteral("rectangle.bottomthird.inset.filled")),
                            KestrelRoom::tr("Player"));
    playerAction_->setCheckable(true);
    connect(playerAction_, &QAction::toggled, this, [this](bool on) {
        if (on != showsPlayer())
            setShowsPlayer(on);
    });
    // Whoever shows or hides the player, the detail follows the setting.
    if (m_.defaults)
        playerShown_ = settings::showsPlayer.observe(*m_.defaults, [self = QPointer(this)] {
            if (!self)
                return;
            self->refresh();
            emit self->showsPlayerChanged(self->showsPlayer());
        });
    toolbar_->addWidget(exportMenu_);
    deleteAction_ =
        toolbar_->addAction(Icons::get(QStringLiteral("trash")), KestrelRoom::tr("Delete"));
    connect(deleteAction_, &QAction::triggered, this, [this] {
        if (m_.library)
            m_.library->deleteSelected();
    });

    sections_ = new SessionSectionsWidget(m_.defaults, settings::libraryTranscriptShare.key());
    if (m_.libraryTx) {
        transcriptPanes_ = new TranslatedPanes(&m_.libraryTx->transcript(), false);
        briefingPanes_ = new TranslatedPanes(&m_.libraryTx->insight(), true);
        sections_->setTranscriptTranslation(transcriptPanes_);
        sections_->setBriefingTranslation(briefingPanes_);
    }
    makePanel();

    pageLayout_->setContentsMargins(0, 0, 0, 0);
    pageLayout_->setSpacing(0);
    auto* sectionsHost = new QWidget;
    auto* sectionsLayout = new QVBoxLayout(sectionsHost);
    sectionsLayout->setContentsMargins(10, 10, 10, 10);
    sectionsLayout->addWidget(sections_);
    auto* playerLayout = new QVBoxLayout(playerHost_);
    playerLayout->setContentsMargins(8, 0, 8, 8);
    pageLayout_->addWidget(sectionsHost, 1);
    pageLayout_->addWidget(playerHost_);
    playerHost_->hide();

    stack_->addWidget(placeholder_);
    stack_->addWidget(page_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolbar_);
    layout->addWidget(stack_, 1);

    LibraryUpkeep::Models upkeep;
    upkeep.library = m_.library;
    upkeep.briefings = m_.briefings;
    upkeep.libraryTx = m_.libraryTx;
    upkeep.translation = m_.translation;
    upkeep.coordinator = m_.coordinator;
    upkeep.capture = m_.capture;
    upkeep.search = sections_->transcriptSearch();
    upkeep.briefingSearch = sections_->briefingSearch();
    upkeep.clearBriefingType = [this] {
        briefingType_.reset();
        if (panel_)
            panel_->setTypeSelection(std::nullopt);
    };
    upkeep_ = new LibraryUpkeep(std::move(upkeep), this);

    // Every change lays the session out again on the next turn, all changes
    // of one turn together.
    refreshTimer_.setSingleShot(true);
    refreshTimer_.setInterval(0);
    connect(&refreshTimer_, &QTimer::timeout, this, &LibraryDetail::refresh);
    if (m_.library) {
        connect(m_.library, &LibraryViewModel::selectedChanged, this, &LibraryDetail::refresh);
        connect(m_.library, &LibraryViewModel::selectedIDsChanged, this, &LibraryDetail::refresh);
    }
    if (m_.briefings)
        connect(m_.briefings, &LibraryBriefingState::shownChanged, this, [this] {
            makePanel();
            scheduleRefresh();
        });
    if (m_.libraryTx)
        for (auto* model : {&m_.libraryTx->transcript(), &m_.libraryTx->insight()})
            for (auto signal : {&translation::TranslationModel::sourceTextChanged,
                                &translation::TranslationModel::translatedTextChanged,
                                &translation::TranslationModel::isParagraphAlignedChanged,
                                &translation::TranslationModel::isRefiningChanged})
                connect(model, signal, this, &LibraryDetail::scheduleRefresh);
    if (m_.translation)
        connect(m_.translation, &translation::TranslationSettings::isEnabledChanged, this,
                &LibraryDetail::scheduleRefresh);
    if (m_.coordinator) {
        connect(m_.coordinator, &EngineCoordinator::busyChanged, this,
                &LibraryDetail::scheduleRefresh);
        connect(m_.coordinator, &EngineCoordinator::refinesInFlightChanged, this,
                &LibraryDetail::scheduleRefresh);
    }
    connect(upkeep_, &LibraryUpkeep::refineStateChanged, this, &LibraryDetail::scheduleRefresh);
    connect(sections_, &SessionSectionsWidget::searchChanged, this,
            &LibraryDetail::scheduleRefresh);
    refresh();
}

void LibraryDetail::makePanel() {
    InsightViewModel* shown = m_.briefings ? m_.briefings->shown() : nullptr;
    auto* panel = new BriefingPanel(shown);
    panel->setTypeSelection(briefingType_);
    connect(panel, &BriefingPanel::typeSelectionChanged, this,
            [this](std::optional<RecordingType> type) { briefingType_ = type; });
    if (shown)
        for (auto signal :
             {&InsightViewModel::outputChanged, &InsightViewModel::isGeneratingChanged})
            connect(shown, signal, panel, [this] { scheduleRefresh(); });
    // The widget deletes the panel it replaces.
    panel_ = panel;
    sections_->setBriefingPanel(panel);
}

void LibraryDetail::scheduleRefresh() {
    if (!refreshTimer_.isActive())
        refreshTimer_.start();
}

void LibraryDetail::refreshNow() {
    refresh();
}

bool LibraryDetail::translationActive() const {
    return m_.translation && m_.translation->isSupported() && m_.translation->isEnabled();
}

bool LibraryDetail::briefingSplitVisible() const {
    if (!translationActive() || !m_.briefings)
        return false;
    const InsightViewModel* shown = m_.briefings->shown();
    return !shown->isGenerating() && !shown->output().isEmpty();
}

QStringList LibraryDetail::searchTexts(const QString& formatted, bool wasGrouped) {
    if (!translationActive() || !m_.libraryTx)
        return {formatted};
    const translation::TranslationModel& transcript = m_.libraryTx->transcript();
    const ColumnSource source{transcript.sourceText(), transcript.translatedText(),
                              transcript.isParagraphAligned(), wasGrouped};
    const TranslationColumns& columns =
        searchColumns_.output(source, [](const ColumnSource& s) { return s.columns(); });
    return {columns.original, columns.translation};
}

QStringList LibraryDetail::briefingSearchTexts() const {
    if (briefingSplitVisible() && m_.libraryTx) {
        const translation::TranslationModel& briefing = m_.libraryTx->insight();
        return {BriefingAttributedText::searchText(briefing.sourceText()),
                BriefingAttributedText::searchText(briefing.translatedText())};
    }
    return {BriefingAttributedText::searchText(m_.briefings ? m_.briefings->shown()->output()
                                                            : QString())};
}

void LibraryDetail::refreshSections(const Session& session) {
    const bool active = translationActive();
    const bool grouped = !session.paragraphStarts.empty();
    const QList<double> starts = startsOf(session);
    const std::optional<QString> spoken = session.spokenLanguageOrSource();
    // A stored session is a document: it opens at its top and never scrolls
    // by itself (only a briefing being drafted follows its newest line).
    const QString document = session.id.toString(QUuid::WithoutBraces);

    const QString& formatted = formatted_.output(
        TranscriptSource{session.transcript, grouped}, [this](const TranscriptSource& s) {
            ++formatComputations_;
            return TranscriptParagraphs::formattedTranscript(s.text, s.wasGrouped);
        });
    TranscriptSearchModel* search = sections_->transcriptSearch();
    TranscriptSearchModel* briefingSearch = sections_->briefingSearch();
    const TranscriptSearchResults results = search->isEmpty()
                                                ? TranscriptSearchResults::none()
                                                : search->results(searchTexts(formatted, grouped));
    const TranscriptSearchResults briefingResults =
        briefingSearch->isEmpty() ? TranscriptSearchResults::none()
                                  : briefingSearch->results(briefingSearchTexts());

    sections_->setTranslationActive(active);
    sections_->setSpokenLanguage(spoken);
    sections_->setError(std::nullopt);
    sections_->setTranscriptResults(results);
    sections_->setBriefingResults(briefingResults);

    if (active && transcriptPanes_) {
        TranslatedPanes::Fields f;
        f.showLanguagePickers = true;
        f.originalHighlights = SearchHighlights::of(results, 0);
        f.translationHighlights = SearchHighlights::of(results, 1);
        f.isSearching = !search->isEmpty();
        f.paragraphStarts = starts;
        f.refine = upkeep_->refineControls();
        f.spokenLanguage = spoken;
        f.followsRevisions = false;
        f.followsNewest = false;
        f.document = document;
        transcriptPanes_->apply(std::move(f));
    } else {
        ParagraphColumn::Fields f;
        f.text = formatted;
        f.markers =
            transcriptMarkers_.output(MarkerSource{starts, formatted}, [](const MarkerSource& s) {
                return ParagraphMarkers::timed(s.starts, s.text);
            });
        f.highlights = SearchHighlights::of(results, 0);
        f.isSearching = !search->isEmpty();
        f.followsRevisions = false;
        f.followsNewest = false;
        f.document = document;
        sections_->transcriptColumn()->apply(f);
    }

    const bool split = briefingSplitVisible();
    // A stored briefing shows whether or not a new one could be drafted.
    const InsightViewModel* shownBriefing = m_.briefings ? m_.briefings->shown() : nullptr;
    sections_->setBriefingAvailable(
        shownBriefing && (shownBriefing->isAvailable() || !shownBriefing->output().isEmpty()));
    if (panel_) {
        panel_->setTranscript(session.transcript);
        panel_->setShowsOutput(!split);
        panel_->setBlocked(m_.coordinator &&
                           (m_.coordinator->busy() || m_.coordinator->refinesInFlight() > 0));
        panel_->setSpokenLanguage(spoken);
        panel_->setHighlights(SearchHighlights::of(briefingResults, 0));
        panel_->setSearching(!briefingSearch->isEmpty());
    }
    sections_->setBriefingSplitVisible(split);
    if (split && briefingPanes_) {
        TranslatedPanes::Fields f;
        f.originalHighlights = SearchHighlights::of(briefingResults, 0);
        f.translationHighlights = SearchHighlights::of(briefingResults, 1);
        f.isSearching = !briefingSearch->isEmpty();
        f.refine = upkeep_->briefingRefineControls();
        f.followsNewest = false;
        f.document = document;
        briefingPanes_->apply(std::move(f));
    }
}

LibraryDetail::~LibraryDetail() {
    upkeep_->setActive(false);
}

bool LibraryDetail::showsSession() const {
    return stack_->currentWidget() == page_;
}

bool LibraryDetail::showsPlayer() const {
    return m_.defaults ? LibraryPlayer::isVisible(*m_.defaults) : true;
}

void LibraryDetail::setShowsPlayer(bool shows) {
    // The detail follows as the setting's observer, as for the View menu.
    if (m_.defaults)
        LibraryPlayer::setVisible(*m_.defaults, shows);
}

void LibraryDetail::refreshPlayer() {
    refresh();
}

void LibraryDetail::refresh() {
    refreshTimer_.stop();
    const std::optional<Session> session =
        m_.library ? m_.library->selected() : std::optional<Session>();
    const bool shown = session.has_value();
    stack_->setCurrentWidget(shown ? page_ : placeholder_);
    toolbar_->setVisible(shown);
    upkeep_->setActive(shown);
    if (session) {
        refreshToolbar(*session);
        refreshSections(*session);
    }
    syncPlayer(session);
}

void LibraryDetail::refreshToolbar(const Session& session) {
    const bool hasRecording =
        recordings::pathInFolder(m_.recordingsFolder, session.audioFileName).has_value();
    const bool shows = showsPlayer();
    {
        const QSignalBlocker block(playerAction_);
        playerAction_->setChecked(shows);
    }
    playerAction_->setEnabled(hasRecording);
    playerAction_->setToolTip(playerHelp(hasRecording, shows));
    deleteAction_->setToolTip(deleteHelp(m_.library ? m_.library->selectedIDs().size() : 0));
    // The menu's switches start over only for another document.
    TranscriptExport::Document document = exportDocument(session);
    const bool canTranslate = TranscriptExport::canExportTranslation(session);
    if (!exported_ || *exported_ != document || exportedTranslation_ != canTranslate) {
        exported_ = document;
        exportedTranslation_ = canTranslate;
        exportMenu_->setDocument(std::move(document), canTranslate);
    }
}

void LibraryDetail::syncPlayer(const std::optional<Session>& session) {
    const std::optional<QString> path =
        session ? recordings::pathInFolder(m_.recordingsFolder, session->audioFileName)
                : std::nullopt;
    const bool wanted = path.has_value() && showsPlayer();
    if (!wanted) {
        if (playerView_) {
            playerHost_->hide();
            delete playerView_;
            playerView_ = nullptr;
        }
        if (player_ && player_ == m_.player) {
            player_->setRecording(std::nullopt);
        } else if (player_) {
            delete player_;
        }
        player_ = nullptr;
        return;
    }
    if (!player_)
        player_ = m_.player ? m_.player : new AudioPlayerModel(m_.defaults, m_.playerTimers, this);
    if (player_->title() != session->title)
        player_->setTitle(session->title);
    if (player_->recording() != path)
        player_->setRecording(path);
    if (!playerView_) {
        playerView_ = new AudioPlayerView(player_);
        playerHost_->layout()->addWidget(playerView_);
    }
    playerHost_->show();
}

} // namespace kr::ui
