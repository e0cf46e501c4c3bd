#pragma once

#include "KRDocuments/TranscriptSearchResults.h"

#include <QString>
#include <QWidget>
#include <memory>
#include <optional>

class QFrame;
class QLabel;
class QStackedWidget;

namespace kr {
class UserDefaults;
} // namespace kr

namespace kr::ui {

class ParagraphColumn;
class SectionSplit;
class TranscriptSearchModel;
class SpokenLanguageTag;
class TranscriptSearchBar;

// The two sections a session is read in, in the live pane and in the library's
// detail alike: the transcript box above the briefing box on a draggable
// divider, each headed by its title and its own search bar. The transcript box
// shows a paragraph column, or the host's side-by-side translation panes while
// translation is active, with the capture's last error in red beneath it. The
// briefing box shows the host's briefing panel, with the host's briefing
// translation under a divider once there is a finished briefing to translate,
// or, with no language model and no briefing to show, the notice that no
// language model is installed (which, where it was looked for, and the
// command that installs it: ModelAdvice).
//
// The widget owns the two search models and the focus of their fields; the
// host owns what the sections show. It computes nothing from the session: the
// host hands it the column's fields, the search results and the flags, and
// recomputes them when searchChanged() is emitted.
class SessionSectionsWidget : public QWidget {
    Q_OBJECT

public:
    static constexpr double minimumShare = 0.1;
    static constexpr double maximumShare = 0.9;

    // The divider's share is read from and written to defaults under shareKey
    // ("layout.live.transcriptShare", "layout.library.transcriptShare"); without
    // defaults it starts at the default and is kept nowhere.
    SessionSectionsWidget(std::shared_ptr<UserDefaults> defaults, const QString& shareKey,
                          QWidget* parent = nullptr);
    ~SessionSectionsWidget() override;

    // A share as the divider may hold it: a number that is not finite is the
    // default (0.6), any other is held to 0.1…0.9, so a hand-edited 0, 1 or
    // negative value can neither collapse a section nor break the layout.
    static double heldShare(double share);
    // The stored share under key, held as above; the default when none is stored.
    static double storedShare(const UserDefaults& defaults, const QString& key);

    // Translation is active: the transcript box shows the host's panes instead
    // of the paragraph column, and the heading no longer shows the spoken
    // language (the panes do).
    void setTranslationActive(bool active);
    bool isTranslationActive() const { return translationActive_; }
    // The spoken language's code for the heading's tag; none or empty hides it.
    void setSpokenLanguage(const std::optional<QString>& code);
    // The message under the transcript box; none or empty hides the line.
    void setError(const std::optional<QString>& message);
    void setTranscriptResults(const TranscriptSearchResults& results);
    void setBriefingResults(const TranscriptSearchResults& results);

    // The host's transcript translation panes, shown while translation is
    // active. The widget takes ownership and deletes one it replaces.
    void setTranscriptTranslation(QWidget* panes);
    QWidget* transcriptTranslation() const { return transcriptTranslation_; }
    // The host's briefing panel; taken over like the panes. A host whose shown
    // briefing model changes hands in a new panel.
    void setBriefingPanel(QWidget* panel);
    QWidget* briefingPanel() const { return briefingPanel_; }
    // The host's briefing translation panes, shown under the panel while the
    // split is visible.
    void setBriefingTranslation(QWidget* panes);
    QWidget* briefingTranslation() const { return briefingTranslation_; }
    // The briefing panel has something to offer: a language-model engine that
    // drafts, or a stored briefing to read (the panel itself then says that no
    // new one can be drafted). Without either the briefing box holds only the
    // notice.
    void setBriefingAvailable(bool available);
    bool isBriefingAvailable() const { return briefingAvailable_; }
    void setBriefingSplitVisible(bool visible);
    bool isBriefingSplitVisible() const { return briefingSplitVisible_; }

    // The transcript field's find action (Ctrl+F): focus moves to the briefing
    // field when the transcript field has it, else to the transcript field.
    void find();

    TranscriptSearchModel* transcriptSearch() const { return transcriptSearch_; }
    TranscriptSearchModel* briefingSearch() const { return briefingSearch_; }
    TranscriptSearchBar* transcriptSearchBar() const { return transcriptBar_; }
    TranscriptSearchBar* briefingSearchBar() const { return briefingBar_; }
    SectionSplit* split() const { return split_; }
    QLabel* transcriptHeading() const { return transcriptHeading_; }
    QLabel* briefingHeading() const { return briefingHeading_; }
    SpokenLanguageTag* spokenTag() const { return spokenTag_; }
    ParagraphColumn* transcriptColumn() const { return column_; }
    QLabel* errorLabel() const { return error_; }
    // How far the transcript trails the recording; none hides the line.
    void setLag(const std::optional<QString>& text);
    QLabel* lagLabel() const { return lag_; }
    QFrame* transcriptBox() const { return transcriptBox_; }
    QFrame* briefingBox() const { return briefingBox_; }
    QLabel* noBriefingNotice() const { return notice_; }
    QFrame* briefingDivider() const { return divider_; }

    // The heading style: title size, semibold.
    static QFont headingFont(const QFont& base);

signals:
    // A query or the active match of either search changed: the host computes
    // its results again.
    void searchChanged();

protected:
    void changeEvent(QEvent* event) override;

private:
    void showTranscriptPage();
    void showBriefingPage();
    void refreshTag();
    void restyle();

    std::shared_ptr<UserDefaults> defaults_;
    QString shareKey_;
    bool translationActive_ = false;
    bool briefingAvailable_ = true;
    bool briefingSplitVisible_ = false;
    std::optional<QString> spokenLanguage_;

    TranscriptSearchModel* transcriptSearch_;
    TranscriptSearchModel* briefingSearch_;
    SectionSplit* split_ = nullptr;
    QFrame* transcriptBox_ = nullptr;
    QLabel* transcriptHeading_ = nullptr;
    SpokenLanguageTag* spokenTag_ = nullptr;
    TranscriptSearchBar* transcriptBar_ = nullptr;
    QStackedWidget* transcriptStack_ = nullptr;
    ParagraphColumn* column_ = nullptr;
    QWidget* translationHost_ = nullptr;
    QWidget* transcriptTranslation_ = nullptr;
    QLabel* error_ = nullptr;
    QLabel* lag_ = nullptr;
    QFrame* briefingBox_ = nullptr;
    QLabel* briefingHeading_ = nullptr;
    TranscriptSearchBar* briefingBar_ = nullptr;
    QStackedWidget* briefingStack_ = nullptr;
    QWidget* briefingBody_ = nullptr;
    QWidget* briefingPanel_ = nullptr;
    QFrame* divider_ = nullptr;
    QWidget* briefingTranslation_ = nullptr;
    QLabel* notice_ = nullptr;
};

} // namespace kr::ui
