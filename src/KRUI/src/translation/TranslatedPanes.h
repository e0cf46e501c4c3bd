#pragma once

#include "KRDocuments/SearchHighlights.h"
#include "KRTranslation/TranslationModel.h"
#include "kit/MarkerSource.h"
#include "kit/Memo.h"
#include "text/ParagraphMarkers.h"
#include "text/ParagraphPick.h"
#include "translation/RefineControls.h"
#include "translation/TranslationColumns.h"

#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QPropertyAnimation;
class QScrollArea;

namespace kr::ui {

class BriefingText;
class CapsuleLabel;
class LanguagePicker;
class ParagraphColumn;
class RefineControlView;
class SpokenLanguageTag;

// A text beside its translation, both kept by one translation model: the
// original on the left, the translation on the right, with a header naming
// both sides, a badge saying whether the translation is a draft or refined by
// the local model, a refine control, and for transcripts a target-language
// picker. Transcripts show as two facing paragraph columns with time labels
// (a click on a paragraph marks it in both); briefings as two scrolling panes
// of rendered Markdown.
//
// The view only shows the model and forwards the user's choices; the model is
// translated by the drivers of the state that owns it. The header follows the
// model at once; the texts on the next turn of the event loop, all changes of
// one turn together. Column texts and time labels are computed again only when
// their inputs change.
class TranslatedPanes : public QWidget {
    Q_OBJECT

public:
    struct Fields {
        // Shown where there is nothing to translate; empty shows nothing.
        QString emptyPlaceholder;
        // Transcript layout: a target-language picker instead of the target's name.
        bool showLanguagePickers = false;
        SearchHighlights originalHighlights;
        SearchHighlights translationHighlights;
        bool isSearching = false;
        // Start of each transcript paragraph in seconds; empty for briefings.
        QList<double> paragraphStarts;
        std::optional<RefineControls> refine;
        std::function<void(const TranslationLanguage&)> onTargetPicked;
        // The language the recognizer heard.
        std::optional<QString> spokenLanguage;
        bool followsRevisions = false;
        // Live text keeps to its newest line while the reader stays at the
        // end; a stored document never moves by itself.
        bool followsNewest = true;
        // Which document is shown (a stored session's identifier); another
        // document opens at its top.
        QString document;
    };

    // rendersMarkdown: the briefing layout; otherwise the transcript layout.
    TranslatedPanes(translation::TranslationModel* model, bool rendersMarkdown,
                    QWidget* parent = nullptr);
    ~TranslatedPanes() override;

    void apply(Fields fields);
    const Fields& fields() const { return fields_; }
    translation::TranslationModel* model() const { return model_; }
    bool rendersMarkdown() const { return rendersMarkdown_; }

    // The pieces, for the hosting panes and for tests. Those of the other
    // layout are null.
    QLabel* originalTitle() const { return originalTitle_; }
    QLabel* translationTitle() const { return translationTitle_; }
    CapsuleLabel* badge() const { return badge_; }
    RefineControlView* refineControl() const { return refineControl_; }
    LanguagePicker* languagePicker() const { return picker_; }
    QLabel* targetName() const { return targetName_; }
    SpokenLanguageTag* spokenTag() const { return spokenTag_; }
    ParagraphColumn* originalColumn() const { return originalColumn_; }
    ParagraphColumn* translationColumn() const { return translationColumn_; }
    QWidget* columnRule() const { return rule_; }
    // The status over an empty translation column (hidden when there is none).
    QWidget* statusView() const { return statusView_; }
    QLabel* statusLabel() const { return statusLabel_; }
    BriefingText* originalBriefing() const { return originalBriefing_; }
    BriefingText* translatedBriefing() const { return translatedBriefing_; }
    QLabel* originalPlaceholder() const { return originalPlaceholder_; }
    QLabel* translatedPlaceholder() const { return translatedPlaceholder_; }
    QScrollArea* translatedArea() const { return translatedArea_; }

    const std::optional<ParagraphPick>& pick() const { return pick_; }
    int pickCount() const { return pickCount_; }
    // How often the column texts and the time labels were computed.
    int columnComputations() const { return columnComputations_; }
    int markerComputations() const { return markerComputations_; }

protected:
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct BriefingPane {
        QScrollArea* area = nullptr;
        BriefingText* text = nullptr;
        QLabel* placeholder = nullptr;
        std::function<void(const QString&, bool)> followNewest;
        QPropertyAnimation* scroll = nullptr;
        SearchHighlights highlights;
        QString document;
    };

    void buildRows();
    void buildSplit();
    QWidget* briefingPane(const QString& titleKey, bool showsRefine, BriefingPane& pane);
    void modelChanged();
    void scheduleRefresh();
    void refresh();
    void refreshHeader();
    void refreshRows();
    void refreshSplit();
    void showBriefing(BriefingPane& pane, const QString& text, const QString& placeholder,
                      const SearchHighlights& highlights);
    void picked(int side, int row);
    void placeStatus();
    void restyle();

    QPointer<translation::TranslationModel> model_;
    const bool rendersMarkdown_;
    Fields fields_;

    QLabel* originalTitle_ = nullptr;
    QLabel* translationTitle_ = nullptr;
    CapsuleLabel* badge_ = nullptr;
    RefineControlView* refineControl_ = nullptr;
    LanguagePicker* picker_ = nullptr;
    QLabel* targetName_ = nullptr;
    SpokenLanguageTag* spokenTag_ = nullptr;
    ParagraphColumn* originalColumn_ = nullptr;
    ParagraphColumn* translationColumn_ = nullptr;
    QWidget* rule_ = nullptr;
    QWidget* statusView_ = nullptr;
    QLabel* statusLabel_ = nullptr;
    QWidget* statusBusy_ = nullptr;
    BriefingText* originalBriefing_ = nullptr;
    BriefingText* translatedBriefing_ = nullptr;
    QLabel* originalPlaceholder_ = nullptr;
    QLabel* translatedPlaceholder_ = nullptr;
    QScrollArea* translatedArea_ = nullptr;
    BriefingPane left_;
    BriefingPane right_;

    std::optional<ParagraphPick> pick_;
    int pickCount_ = 0;
    Memo<ColumnSource, TranslationColumns> columnMemo_;
    Memo<MarkerSource, ParagraphMarkers> markerMemo_;
    int columnComputations_ = 0;
    int markerComputations_ = 0;
    bool refreshPending_ = false;
    TranslationStatus status_;
};

} // namespace kr::ui
