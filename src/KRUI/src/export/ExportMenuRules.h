#pragma once

#include "KRDocuments/TranscriptExport.h"

namespace kr::ui {

// What the export menu shows and what an export holds, from the menu's three
// toggles and what the session offers. Pure rules: a document always keeps at
// least one of briefing and transcript, the transcript is always exported when
// there is no briefing, and the closing notice follows the export setting.
struct ExportMenuRules {
    struct Toggles {
        bool includeTranslation = false;
        bool includeBriefing = true;
        bool includeTranscript = true;
        friend bool operator==(const Toggles&, const Toggles&) = default;
    };

    struct Layout {
        bool enabled = false;                 // the whole menu
        bool showsBriefingToggles = false;    // "Include Briefing", "Include Transcript"
        bool briefingToggleEnabled = false;   // off while the transcript is off
        bool transcriptToggleEnabled = false; // off while the briefing is off
        bool showsTranslationToggle = false;
        bool showsDivider = false; // after the toggles
        friend bool operator==(const Layout&, const Layout&) = default;
    };

    // A briefing that is present and not blank.
    static bool hasBriefing(const TranscriptExport::Document& document);
    // The menu is disabled while the transcript is blank, even with a briefing.
    static Layout layout(const TranscriptExport::Document& document, bool canExportTranslation,
                         const Toggles& toggles);
    static TranscriptExport::Options options(const TranscriptExport::Document& document,
                                             bool canExportTranslation, const Toggles& toggles,
                                             bool includesDisclaimer);
};

} // namespace kr::ui
