#pragma once

#include "KRDocuments/SearchHighlights.h"
#include "KRInference/RecordingType.h"
#include "text/TextKit.h"

#include <QFrame>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

class QComboBox;
class QLabel;
class QPropertyAnimation;
class QPushButton;
class QScrollArea;

namespace kr::ui {

class BriefingText;
class InsightViewModel;

// The briefing column of the live pane and of a library session: choose the
// recording type (or leave it to classification), start and stop the draft,
// copy the result, and read the briefing as it streams, with search matches
// tinted and the active one scrolled into view. It keeps no state of its own
// beyond what the host sets: everything else is the briefing model's.
//
// A briefing model without a language-model engine cannot draft: in the
// header, in place of the type picker and Generate, the panel says that the
// model is not installed (ModelAdvice), and a stored briefing still reads as
// ever.
class BriefingPanel : public QWidget {
    Q_OBJECT

public:
    explicit BriefingPanel(InsightViewModel* insight, QWidget* parent = nullptr);

    // The name of the active-match anchor, which facing panes scroll to as well.
    static QString matchID() { return QStringLiteral("briefing-active-match"); }

    void setTranscript(const QString& transcript);
    void setShowsOutput(bool shows);
    void setBlocked(bool blocked);
    void setSpokenLanguage(const std::optional<QString>& language);
    std::optional<RecordingType> typeSelection() const { return typeSelection_; }
    void setTypeSelection(std::optional<RecordingType> type);
    void setHighlights(const SearchHighlights& highlights);
    void setSearching(bool searching);

    QComboBox* typePicker() const { return picker_; }
    QPushButton* generateButton() const { return generate_; }
    QPushButton* stopButton() const { return stop_; }
    QPushButton* copyButton() const { return copy_; }
    QLabel* badge() const { return badge_; }
    // The notice that stands in for the draft controls without an engine.
    QLabel* noModelNotice() const { return noModel_; }
    QWidget* progressRow() const { return progressRow_; }
    QLabel* progressLabel() const { return progressLabel_; }
    QWidget* notice() const { return notice_; }
    QWidget* outputBox() const { return outputBox_; }
    QScrollArea* outputArea() const { return area_; }
    BriefingText* briefingText() const { return text_; }
    QLabel* thinkingLabel() const { return thinking_; }
    QLabel* errorLabel() const { return error_; }
    // Where the last scroll to the active match is headed.
    std::optional<int> scrollTarget() const { return scrollTarget_; }

signals:
    // The user chose another type in the picker.
    void typeSelectionChanged(std::optional<RecordingType> type);

protected:
    void changeEvent(QEvent* event) override;

private:
    void refresh();
    void showOutput();
    // No following: a search is open or no draft is being written.
    bool holdsPlace() const;
    void scrollToActiveMatch();
    void restyle();

    QPointer<InsightViewModel> insight_;
    QString transcript_;
    bool showsOutput_ = true;
    bool blocked_ = false;
    std::optional<QString> spokenLanguage_;
    std::optional<RecordingType> typeSelection_;
    SearchHighlights highlights_;
    bool searching_ = false;
    std::optional<int> scrollTarget_;

    QComboBox* picker_;
    QPushButton* generate_;
    QPushButton* stop_;
    QPushButton* copy_;
    QLabel* badge_;
    QLabel* noModel_;
    QWidget* progressRow_;
    QLabel* progressLabel_;
    QFrame* notice_;
    QLabel* noticeIcon_;
    QLabel* noticeText_;
    QFrame* outputBox_;
    QScrollArea* area_;
    BriefingText* text_;
    QLabel* thinking_;
    QLabel* error_;
    QPropertyAnimation* scroll_;
    textkit::NewestTextUpdate followNewest_;
};

} // namespace kr::ui
