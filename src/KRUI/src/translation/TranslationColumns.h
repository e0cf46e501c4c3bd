#pragma once

#include "KRTranslation/TranslationModel.h"
#include "translation/RefineControls.h"

#include <QString>
#include <optional>

namespace kr::ui {

// The two texts of the side-by-side transcript layout, and what they are made
// from.
struct TranslationColumns {
    QString original;
    QString translation;
    friend bool operator==(const TranslationColumns&, const TranslationColumns&) = default;
};

struct ColumnSource {
    QString source;
    QString translated;
    // The translation has one paragraph per paragraph of the source.
    bool isParagraphAligned = false;
    // The recording produced paragraph starts.
    bool wasGrouped = false;

    // The original's paragraphs, and the translation laid out to face them.
    TranslationColumns columns() const;
    friend bool operator==(const ColumnSource&, const ColumnSource&) = default;
};

// Where a translation came from, as its badge says: none without a
// translation, the local model's "Refined", else "Draft". The keys; the badge
// shows them in the interface language.
std::optional<QString> provenanceKey(const QString& translated, bool isRefined);
// The badge's word in the interface language, looked up once.
std::optional<QString> provenanceLabel(const QString& translated, bool isRefined);
// The badge's help text in the interface language.
QString provenanceHelp(bool isRefined);

// What stands over an empty translation column: nothing once there is a
// translation; else the model's error, a running translation, or, for an empty
// source, the placeholder.
struct TranslationStatus {
    enum class Kind { none, error, translating, placeholder };
    Kind kind = Kind::none;
    QString text;
    friend bool operator==(const TranslationStatus&, const TranslationStatus&) = default;
};
TranslationStatus translationStatus(const translation::TranslationModel& model,
                                    const QString& emptyPlaceholder);

// The refine percentage for a progress: none while the total is unknown (below
// one), else the whole percent done, held to 0...100.
std::optional<int>
refinePercent(const std::optional<translation::TranslationModel::RefineProgress>& progress);

// The width of the rule between the columns: one device pixel, in points.
qreal columnRuleWidth(qreal devicePixelRatio);

} // namespace kr::ui
