/*
 * Holds what the user has picked in the export menu and turns it into menu state, clipboard text
 * or a save. A new document replaces the old one and resets the toggles; each setter edits a copy
 * of the toggles and passes it through setToggles, which decides whether it counts. Layout and
 * options are worked out from these fields at the time of the call, so whoever listens to
 * changed() has to ask for them again.
 */
#include "export/ExportMenuModel.h"

#include "KRDocuments/ExportSettings.h"
#include "KRDocuments/TranscriptExportWriter.h"
#include "KRPersistence/Session.h"
#include "kit/Palette.h"

namespace kr::ui {

ExportMenuModel::ExportMenuModel(ExportSettings* settings, QObject* parent)
    : QObject(parent), settings_(settings) {}

void ExportMenuModel::setSession(const Session& session) {
    setDocument(TranscriptExport::document(session),
                TranscriptExport::canExportTranslation(session));
}

void ExportMenuModel::setDocument(TranscriptExport::Document document, bool canExportTranslation) {
    document_ = std::move(document);
    canExportTranslation_ = canExportTranslation;
    toggles_ = {};
    emit changed();
}

// Both guards return before the signal: a set with briefing and transcript off leaves the old
// toggles standing, and an equal set causes no needless changed().
void ExportMenuModel::setToggles(const ExportMenuRules::Toggles& toggles) {
    if (!toggles.includeBriefing && !toggles.includeTranscript)
        return;
    if (toggles == toggles_)
        return;
    toggles_ = toggles;
    emit changed();
}

void ExportMenuModel::setIncludeBriefing(bool on) {
    auto t = toggles_;
    t.includeBriefing = on;
    setToggles(t);
}

void ExportMenuModel::setIncludeTranscript(bool on) {
    auto t = toggles_;
    t.includeTranscript = on;
    setToggles(t);
}

void ExportMenuModel::setIncludeTranslation(bool on) {
    auto t = toggles_;
    t.includeTranslation = on;
    setToggles(t);
}

ExportMenuRules::Layout ExportMenuModel::layout() const {
    return ExportMenuRules::layout(document_, canExportTranslation_, toggles_);
}

TranscriptExport::Options ExportMenuModel::options() const {
    // settings_ turns null when the settings object is destroyed; the disclaimer is then included.
    return ExportMenuRules::options(document_, canExportTranslation_, toggles_,
                                    settings_ ? settings_->includesDisclaimer() : true);
}

QString ExportMenuModel::plainText() const {
    return TranscriptExport::plainText(document_, options());
}

QCoro::Task<void> ExportMenuModel::save(TranscriptExport::Format format,
                                        ExportInteraction interaction) const {
    const double bodySize = settings_ ? settings_->pdfBodySize() : ExportSettings::defaultBodySize;
    return TranscriptExportWriter::save(document_, format, options(), bodySize,
                                        Palette::printedSecondaryLabel(), std::move(interaction));
}

} // namespace kr::ui
