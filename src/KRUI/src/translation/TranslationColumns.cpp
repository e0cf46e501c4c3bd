/*
 * Derives what the side-by-side view shows from plain values: the two column texts, the word and
 * help for the translation's origin, the status over an empty column, and refinement progress as
 * words or a percentage. ColumnSource::columns() does the text work by way of
 * TranscriptParagraphs; the other functions stand alone and can be called in any order.
 */
#include "translation/TranslationColumns.h"

#include "KRCore/Messages.h"
#include "KRDocuments/TranscriptParagraphs.h"

#include <algorithm>
#include <cmath>

namespace kr::ui {

QString refinedText(RefineUnit unit, int done, int total) {
    const QString key =
        unit == RefineUnit::paragraphs
            ? QStringLiteral(QT_TRANSLATE_NOOP("KestrelRoom", "%1 of %2 paragraphs refined"))
            : QStringLiteral(QT_TRANSLATE_NOOP("KestrelRoom", "%1 of %2 lines refined"));
    // Both numbers go in with one arg() call; 3 and 12 give "3 of 12 paragraphs refined" in the
    // untranslated wording.
    return message(key).arg(QString::number(done), QString::number(total));
}

// The original is settled first, because an unaligned translation is laid out against its finished
// text; an aligned one skips facing().
TranslationColumns ColumnSource::columns() const {
    const QString formatted = TranscriptParagraphs::formattedTranscript(source, wasGrouped);
    TranslationColumns out;
    out.original =
        TranscriptParagraphs::carriedParagraphs(formatted).join(TranscriptParagraphs::separator());
    if (isParagraphAligned)
        out.translation = TranscriptParagraphs::displayedAligned(translated);
    else
        out.translation = TranscriptParagraphs::carriedParagraphs(
                              TranscriptParagraphs::facing(out.original, translated))
                              .join(TranscriptParagraphs::separator());
    return out;
}

std::optional<QString> provenanceKey(const QString& translated, bool isRefined) {
    if (translated.isEmpty())
        return std::nullopt;
    return isRefined ? QStringLiteral("Refined") : QStringLiteral("Draft");
}

std::optional<QString> provenanceLabel(const QString& translated, bool isRefined) {
    // Looked up once and kept for the life of the process.
    static const QString refined = KestrelRoom::tr("Refined");
    static const QString draft = KestrelRoom::tr("Draft");
    if (translated.isEmpty())
        return std::nullopt;
    return isRefined ? refined : draft;
}

QString provenanceHelp(bool isRefined) {
    return isRefined ? KestrelRoom::tr("Translated by the on-device language model")
                     : KestrelRoom::tr(
                           "Translated on this computer; refine for a more accurate translation");
}

// The order of the tests sets the priority: an error hides a running translation, and either one
// hides the placeholder.
TranslationStatus translationStatus(const translation::TranslationModel& model,
                                    const QString& emptyPlaceholder) {
    using Kind = TranslationStatus::Kind;
    if (!model.translatedText().isEmpty())
        return {};
    if (model.error())
        return {Kind::error, *model.error()};
    if (model.isTranslating())
        return {Kind::translating, KestrelRoom::tr("Translating…")};
    if (model.sourceText().isEmpty() && !emptyPlaceholder.isEmpty())
        return {Kind::placeholder, emptyPlaceholder};
    return {};
}

std::optional<int>
refinePercent(const std::optional<translation::TranslationModel::RefineProgress>& progress) {
    if (!progress || progress->total < 1)
        return std::nullopt;
    // 199 of 200 gives 99.5 and is rounded down to 99, so 100 appears only once done reaches
    // total; 12 of 10 is held to 100.
    const double fraction = static_cast<double>(progress->done) / progress->total;
    const double percent = std::floor(fraction * 100);
    return static_cast<int>(std::clamp(percent, 0.0, 100.0));
}

qreal columnRuleWidth(qreal devicePixelRatio) {
    // A ratio of 2 gives 0.5; ratios below 1, zero included, count as 1, so the width never
    // exceeds 1.
    return 1.0 / std::max<qreal>(devicePixelRatio, 1.0);
}

} // namespace kr::ui
