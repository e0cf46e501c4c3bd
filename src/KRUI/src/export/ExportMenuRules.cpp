/*
 * Derives the menu's appearance and the export's contents from the same document, translation flag
 * and toggles. Both results rest on hasBriefing, so a blank briefing counts as none in either.
 */
#include "export/ExportMenuRules.h"

#include "KRCore/TextServices.h"

namespace kr::ui {

bool ExportMenuRules::hasBriefing(const TranscriptExport::Document& document) {
    return document.briefing && !text::trimmed(*document.briefing).isEmpty();
}

ExportMenuRules::Layout ExportMenuRules::layout(const TranscriptExport::Document& document,
                                                bool canExportTranslation, const Toggles& toggles) {
    const bool briefing = hasBriefing(document);
    Layout l;
    l.enabled = !text::trimmed(document.transcript).isEmpty();
    l.showsBriefingToggles = briefing;
    // Each of the two switches works only while the other is on, so the last remaining part cannot
    // be turned off.
    l.briefingToggleEnabled = briefing && toggles.includeTranscript;
    l.transcriptToggleEnabled = briefing && toggles.includeBriefing;
    l.showsTranslationToggle = canExportTranslation;
    l.showsDivider = briefing || canExportTranslation;
    return l;
}

TranscriptExport::Options ExportMenuRules::options(const TranscriptExport::Document& document,
                                                   bool canExportTranslation,
                                                   const Toggles& toggles,
                                                   bool includesDisclaimer) {
    TranscriptExport::Options o;
    // With the transcript switched off and a blank briefing this still yields true, so the export
    // keeps its transcript.
    o.includeTranscript = toggles.includeTranscript || !hasBriefing(document);
    o.includeBriefing = toggles.includeBriefing || !toggles.includeTranscript;
    o.includeTranslation = canExportTranslation && toggles.includeTranslation;
    o.includeDisclaimer = includesDisclaimer;
    return o;
}

} // namespace kr::ui
