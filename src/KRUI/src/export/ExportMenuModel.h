#pragma once

#include "KRDocuments/ExportInteraction.h"
#include "KRDocuments/TranscriptExport.h"
#include "export/ExportMenuRules.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>

namespace kr {
class ExportSettings;
struct Session;
} // namespace kr

namespace kr::ui {

// The export menu's state for one session: the document, whether its
// translation can go along, and the three toggles, which start afresh
// (translation off, briefing and transcript on) for every session and are
// stored nowhere. GUI thread only.
class ExportMenuModel : public QObject {
    Q_OBJECT

public:
    explicit ExportMenuModel(ExportSettings* settings, QObject* parent = nullptr);

    void setSession(const Session& session);
    void setDocument(TranscriptExport::Document document, bool canExportTranslation);
    const TranscriptExport::Document& document() const { return document_; }
    bool canExportTranslation() const { return canExportTranslation_; }

    const ExportMenuRules::Toggles& toggles() const { return toggles_; }
    // A switch that would leave neither briefing nor transcript is refused.
    void setIncludeBriefing(bool on);
    void setIncludeTranscript(bool on);
    void setIncludeTranslation(bool on);

    ExportMenuRules::Layout layout() const;
    // Computed afresh from the toggles and the current export settings.
    TranscriptExport::Options options() const;
    // What "Copy Text" puts on the clipboard.
    QString plainText() const;
    // The save flow of one format with the current options and body size.
    QCoro::Task<void> save(TranscriptExport::Format format, ExportInteraction interaction) const;

signals:
    void changed();

private:
    void setToggles(const ExportMenuRules::Toggles& toggles);

    QPointer<ExportSettings> settings_;
    TranscriptExport::Document document_;
    bool canExportTranslation_ = false;
    ExportMenuRules::Toggles toggles_;
};

} // namespace kr::ui
