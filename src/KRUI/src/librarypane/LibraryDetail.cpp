#include "librarypane/LibraryDetail.h"

#include "KRCore/UserDefaults.h"
#include "KRUI/Messages.h"
#include "export/TranscriptExportMenu.h"
#include "kit/Icons.h"
#include "library/LibraryViewModel.h"
#include "librarypane/LibraryUpkeep.h"
#include "player/AudioPlayerModel.h"
#include "player/AudioPlayerView.h"
#include "player/LibraryPlayer.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QStackedWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace kr::ui {

QString LibraryDetail::playerHelp(bool hasRecording, bool shown) {
    if (!hasRecording)
        return message(QStringLiteral("This session has no recording to play"));
    return message(shown ? QStringLiteral("Hide the player") : QStringLiteral("Show the player"));
}

QString LibraryDetail::deleteHelp(qsizetype selected) {
    if (selected < 2)
        return message(QStringLiteral("Move this session to Recently Deleted"));
    const long long n = selected;
    return formatted(
        message(QStringLiteral("Move the %lld selected sessions to Recently Deleted"), n),
        {QString::number(n)});
}

std::optional<QString> LibraryDetail::recordingPath(const QString& folder,
                                                    const std::optional<QString>& audioFileName) {
    if (!audioFileName)
        return std::nullopt;
    const QString& name = *audioFileName;
    // A session file is outside input: a name with a folder part, an absolute
    // path or a step up would point the player anywhere on the disk.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") ||
        name.contains(QLatin1Char('/')) || name.contains(QChar(0)))
        return std::nullopt;
    return QDir(folder).filePath(name);
}

TranscriptExport::Document LibraryDetail::exportDocument(const Session& session) {
    return TranscriptExport::document(session);
}

LibraryDetail::LibraryDetail(Models models, QWidget* parent)
    : QWidget(parent), m_(std::move(models)), stack_(new QStackedWidget(this)),
      placeholder_(new QLabel(message(QStringLiteral("Select a session")))), page_(new QWidget),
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
                            message(QStringLiteral("Player")));
    playerAction_->setCheckable(true);
    connect(playerAction_, &QAction::toggled, this, [this](bool on) {
        if (on != showsPlayer())
            setShowsPlayer(on);
    });
    toolbar_->addWidget(exportMenu_);
    deleteAction_ =
        toolbar_->addAction(Icons::get(QStringLiteral("trash")), message(QStringLiteral("Delete")));
    connect(deleteAction_, &QAction::triggered, this, [this] {
        if (m_.library)
            m_.library->deleteSelected();
    });

    pageLayout_->setContentsMargins(0, 0, 0, 0);
    pageLayout_->setSpacing(0);
    auto* playerLayout = new QVBoxLayout(playerHost_);
    playerLayout->setContentsMargins(8, 0, 8, 8);
    pageLayout_->addStretch(1);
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
    upkeep_ = new LibraryUpkeep(std::move(upkeep), this);

    if (m_.library) {
        connect(m_.library, &LibraryViewModel::selectedChanged, this, &LibraryDetail::refresh);
        connect(m_.library, &LibraryViewModel::selectedIDsChanged, this, &LibraryDetail::refresh);
    }
    refresh();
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
    if (m_.defaults)
        m_.defaults->set(LibraryPlayer::visibilityKey, shows);
    refresh();
    emit showsPlayerChanged(shows);
}

void LibraryDetail::refreshPlayer() {
    refresh();
}

void LibraryDetail::refresh() {
    const std::optional<Session> session =
        m_.library ? m_.library->selected() : std::optional<Session>();
    const bool shown = session.has_value();
    stack_->setCurrentWidget(shown ? page_ : placeholder_);
    toolbar_->setVisible(shown);
    upkeep_->setActive(shown);
    if (session)
        refreshToolbar(*session);
    syncPlayer(session);
}

void LibraryDetail::refreshToolbar(const Session& session) {
    const bool hasRecording = recordingPath(m_.recordingsFolder, session.audioFileName).has_value();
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
        session ? recordingPath(m_.recordingsFolder, session->audioFileName) : std::nullopt;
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
