#pragma once

#include "KRCore/UserDefaults.h"
#include "KRDocuments/TranscriptExport.h"
#include "KRInference/RecordingType.h"
#include "KRPersistence/Session.h"
#include "kit/MarkerSource.h"
#include "kit/Memo.h"
#include "kit/TranscriptSource.h"
#include "text/BriefingPanel.h"
#include "text/ParagraphMarkers.h"
#include "translation/TranslationColumns.h"

#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <optional>

class QAction;
class QLabel;
class QStackedWidget;
class QToolBar;
class QVBoxLayout;

namespace kr {
class ExportSettings;
class EngineCoordinator;
class UserDefaults;
namespace translation {
class TranslationSettings;
}
} // namespace kr

namespace kr::ui {

class AudioPlayerModel;
class AudioPlayerView;
class BriefingPanel;
class SessionSectionsWidget;
class TranslatedPanes;
class CaptureViewModel;
class LibraryBriefingState;
class LibraryTranslationState;
class LibraryUpkeep;
class LibraryViewModel;
class PlayerTimers;
class TranscriptExportMenu;

// The right-hand side of the library pane: the selected session's transcript
// over its briefing, the recording player under them while the user wants it
// and the session has a recording, and a bar with the player switch, the
// export menu and the delete button. "Select a session" while none is
// selected, with no bar.
class LibraryDetail : public QWidget {
    Q_OBJECT

public:
    struct Models {
        LibraryViewModel* library = nullptr;
        LibraryBriefingState* briefings = nullptr;
        LibraryTranslationState* libraryTx = nullptr;
        CaptureViewModel* capture = nullptr;
        EngineCoordinator* coordinator = nullptr;
        translation::TranslationSettings* translation = nullptr;
        ExportSettings* exportSettings = nullptr;
        // The folder of the recording files.
        QString recordingsFolder;
        std::shared_ptr<UserDefaults> defaults;
        // The player's waits; real time when absent.
        std::shared_ptr<PlayerTimers> playerTimers;
        // The application's player model; the detail makes its own while it
        // shows a player when none is given.
        AudioPlayerModel* player = nullptr;
    };

    explicit LibraryDetail(Models models, QWidget* parent = nullptr);
    ~LibraryDetail() override;

    // The help of the player switch and of the delete button.
    static QString playerHelp(bool hasRecording, bool shown);
    static QString deleteHelp(qsizetype selected);
    // What the export menu is given for a session.
    static TranscriptExport::Document exportDocument(const Session& session);

    bool showsPlayer() const;
    void setShowsPlayer(bool shows);
    // Reads the player switch's setting again (the main menu writes it too).
    void refreshPlayer();

    // The pieces, for the pane and for tests.
    QToolBar* toolbar() const { return toolbar_; }
    QAction* playerAction() const { return playerAction_; }
    QAction* deleteAction() const { return deleteAction_; }
    TranscriptExportMenu* exportMenu() const { return exportMenu_; }
    AudioPlayerView* playerView() const { return playerView_; }
    AudioPlayerModel* player() const { return player_; }
    QLabel* placeholder() const { return placeholder_; }
    bool showsSession() const;
    LibraryUpkeep* upkeep() const { return upkeep_; }
    SessionSectionsWidget* sections() const { return sections_; }
    // The briefing panel over the shown session's briefing model (a new one
    // whenever that model changes).
    BriefingPanel* briefingPanel() const { return panel_; }
    TranslatedPanes* transcriptPanes() const { return transcriptPanes_; }
    TranslatedPanes* briefingPanes() const { return briefingPanes_; }
    // The recording type chosen in the briefing panel; none lets the model
    // classify.
    const std::optional<RecordingType>& briefingType() const { return briefingType_; }

    // Translation is active: supported and switched on.
    bool translationActive() const;
    // The briefing section shows its translation: translation is active and
    // the shown briefing has finished with text.
    bool briefingSplitVisible() const;
    // What each search runs over: exactly the texts its section shows.
    QStringList searchTexts(const QString& formatted, bool wasGrouped);
    QStringList briefingSearchTexts() const;
    // Lays the shown session out now instead of on the next turn.
    void refreshNow();
    // How often the transcript was formatted (unchanged inputs reuse it).
    int formatComputations() const { return formatComputations_; }

signals:
    // The player switch changed the stored setting.
    void showsPlayerChanged(bool shows);

private:
    void scheduleRefresh();
    void makePanel();
    void refreshSections(const Session& session);
    void refresh();
    void refreshToolbar(const Session& session);
    void syncPlayer(const std::optional<Session>& session);

    Models m_;
    // The player's setting, observed.
    UserDefaults::Observation playerShown_;
    QStackedWidget* stack_;
    QLabel* placeholder_;
    QWidget* page_;
    QVBoxLayout* pageLayout_;
    QToolBar* toolbar_;
    QAction* playerAction_;
    QAction* deleteAction_;
    TranscriptExportMenu* exportMenu_;
    QWidget* playerHost_;
    AudioPlayerModel* player_ = nullptr;
    AudioPlayerView* playerView_ = nullptr;
    LibraryUpkeep* upkeep_ = nullptr;
    SessionSectionsWidget* sections_ = nullptr;
    QPointer<BriefingPanel> panel_;
    TranslatedPanes* transcriptPanes_ = nullptr;
    TranslatedPanes* briefingPanes_ = nullptr;
    std::optional<RecordingType> briefingType_;
    QTimer refreshTimer_;
    Memo<TranscriptSource, QString> formatted_;
    Memo<MarkerSource, std::optional<ParagraphMarkers>> transcriptMarkers_;
    Memo<ColumnSource, TranslationColumns> searchColumns_;
    int formatComputations_ = 0;
    std::optional<TranscriptExport::Document> exported_;
    bool exportedTranslation_ = false;
};

} // namespace kr::ui
