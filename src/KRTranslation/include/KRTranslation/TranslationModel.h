#pragma once

#include "KRInference/TranslationLanguage.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

namespace kr::translation {

class GraphemeIndex;

// The translation of one text into one language: the text, the translation
// shown beside it, and the bookkeeping that lets a translation service fill the
// translation in piece by piece while the text still grows. Lives on the GUI
// thread; every observable field has a change signal that fires only when the
// value really changes.
//
// The model never translates. A driver watches revision(), asks pendingChunk()
// (and pendingParagraphs()) what to translate, opens a pass with
// beginTranslating() and hands the answer back with the pass's token; refine
// passes replace the whole translation under a token of their own. A result
// whose token is no longer pass() is dropped.
//
// Positions and counts are in user-perceived characters (grapheme clusters).
class TranslationModel : public QObject {
    Q_OBJECT

public:
    struct RefineProgress {
        int done = 0;
        int total = 0;
        std::optional<double> fraction() const {
            if (total <= 0)
                return std::nullopt;
            return static_cast<double>(done) / total;
        }
        friend bool operator==(const RefineProgress&, const RefineProgress&) = default;
    };

    static constexpr qsizetype unlimited = std::numeric_limits<qsizetype>::max();

    TranslationModel(TranslationLanguage source, TranslationLanguage target, bool incremental,
                     QObject* parent = nullptr);
    ~TranslationModel() override;

    // The first supported language that is not the system's own ("ar" on every
    // system whose language is not Arabic).
    static TranslationLanguage defaultTarget();

    const TranslationLanguage& source() const { return source_; }
    const TranslationLanguage& target() const { return target_; }
    bool incremental() const { return incremental_; }
    const QString& sourceText() const;
    const QString& translatedText() const { return translatedText_; }
    bool isTranslating() const { return isTranslating_; }
    const std::optional<QString>& error() const { return error_; }
    int revision() const { return revision_; }
    bool isRefining() const { return isRefining_; }
    const std::optional<RefineProgress>& refineProgress() const { return refineProgress_; }
    int pass() const { return pass_; }
    bool isParagraphAligned() const { return isParagraphAligned_; }
    bool isRefined() const { return isRefined_; }
    bool isFullyTranslated() const;

    // The translated mark and the committed limit, read by tests and the
    // end-of-recording wait.
    qsizetype translatedUpTo() const { return translatedUpTo_; }
    qsizetype committedPrefixLength() const { return committedPrefixLength_; }

    // Feeding. A whole-text model starts over on every change of its text; an
    // incremental one keeps its translation while the text only grows.
    void setSourceText(const QString& text);
    void setLiveSource(const QString& text, qsizetype committedCharacters,
                       std::vector<qsizetype> paragraphEnds);
    void setSource(const TranslationLanguage& language);
    void setTarget(const TranslationLanguage& language);
    void adopt(const TranslationModel& other);
    void prime(const TranslationLanguage& source, const TranslationLanguage& target,
               const QString& sourceText, const QString& translated, bool refined);
    void resetForNewSource();
    void flushIncrementalTail();

    // The text the next pass should translate, or none.
    std::optional<QString> pendingChunk() const;
    // In a forced whole pass over text with known paragraph ends: that text cut
    // into its trimmed, non-empty paragraphs.
    std::optional<QStringList> pendingParagraphs() const;

    // System-translation passes. At most one pass is open at a time: a result is
    // taken only for the pass begun last, only while its token is current and
    // only when its chunk is still what the text holds where the pass began.
    // A result without a token applies whatever the current pass is.
    int beginTranslating();
    void applyTranslation(const QString& chunk, const QString& result, std::optional<int> token);
    void applyParagraphTranslations(const QString& chunk, const QStringList& results,
                                    std::optional<int> token);
    void fail(const QString& message, std::optional<int> token);
    // Ends the open pass of that token without a result (it was cancelled).
    void abandonTranslating(int token);

    // Re-translation with more context.
    void retranslateWhole();
    void retranslateWholeInBackground();
    void retranslateRecentInBackground();

    // Refine passes and adoption of a stored translation.
    int beginRefining(int totalUnits);
    void reportRefineProgress(int done, int token);
    // Takes a non-blank text as the refined translation while the token is
    // current; a blank text is refused (false), so a refine that produced
    // nothing never replaces the translation shown.
    bool setFinalTranslation(const QString& text, int token, bool paragraphAligned);
    void failRefining(const QString& message, int token);
    void adoptTranslation(const QString& text, bool refined, bool paragraphAligned);

signals:
    void sourceChanged();
    void targetChanged();
    void sourceTextChanged();
    void translatedTextChanged();
    void isTranslatingChanged();
    void errorChanged();
    void revisionChanged(int revision);
    void isRefiningChanged();
    void refineProgressChanged();
    void passChanged();
    void isParagraphAlignedChanged();
    void isRefinedChanged();

private:
    // The pass opened by beginTranslating() and not yet ended.
    struct OpenPass {
        int token = 0;
        bool forced = false;
        qsizetype start = 0; // the mark, or passStart for a forced pass
    };

    qsizetype count() const;
    bool assignSourceText(const QString& text);
    void sourceTextDidChange();
    void resetAll();
    bool sourceHasPrefix() const;
    std::optional<qsizetype> endOfParagraph(qsizetype after) const;
    std::optional<QString> chunk(qsizetype end) const;
    bool isParagraphStart(qsizetype x) const;
    qsizetype paragraphsThrough(qsizetype x) const;
    bool isAtEndOfParagraph(qsizetype x) const;
    // Decides whether a pass result may be applied; false ends or ignores it.
    bool acceptsResult(std::optional<int> token, const QString& chunk);
    bool applyAccepted(const QString& chunk, const QString& result);
    void endPass();
    void offerNextChunk();

    void setSourceLanguage(const TranslationLanguage& language);
    void setTargetLanguage(const TranslationLanguage& language);
    void setTranslatedText(const QString& text);
    void setIsTranslating(bool value);
    void setError(const std::optional<QString>& value);
    void bumpRevision();
    void setIsRefining(bool value);
    void setRefineProgress(const std::optional<RefineProgress>& value);
    void bumpPass();
    void setIsParagraphAligned(bool value);
    void setIsRefined(bool value);

    TranslationLanguage source_;
    TranslationLanguage target_;
    const bool incremental_;
    std::unique_ptr<GraphemeIndex> index_;
    QString translatedText_;
    bool isTranslating_ = false;
    std::optional<QString> error_;
    int revision_ = 0;
    bool isRefining_ = false;
    std::optional<RefineProgress> refineProgress_;
    int pass_ = 0;
    qsizetype translatedUpTo_ = 0;
    QString translatedPrefix_;
    std::vector<qsizetype> paragraphEnds_;
    bool isParagraphAligned_ = false;
    bool isRefined_ = false;
    qsizetype committedPrefixLength_ = unlimited;
    qsizetype passStart_ = 0;
    qsizetype refreshedThrough_ = 0;
    bool forceWholePass_ = false;
    bool flushTail_ = false;
    std::optional<OpenPass> openPass_;
};

} // namespace kr::translation
