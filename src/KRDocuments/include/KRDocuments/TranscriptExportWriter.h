#pragma once

#include "KRCore/Identifiers.h"
#include "KRDocuments/AttributedText.h"
#include "KRDocuments/ExportError.h"
#include "KRDocuments/ExportInteraction.h"
#include "KRDocuments/TranscriptExport.h"
#include "KRMarks/PDFMark.h"

#include <QByteArray>
#include <QColor>
#include <QCoroTask>
#include <QSizeF>
#include <QString>
#include <optional>

namespace kr {

// Writes exports to disk: the save flow behind the export menu's formats, the
// PDF road (layout, pages, document information, signed AI statement) and the
// alert of what went wrong.
//
// An export never harms the file it replaces: every stage works on the
// document in memory, the finished document is checked (it parses, its end is
// where it belongs), and only then written to a temporary file in the
// destination's folder that is renamed over the destination. Whatever fails,
// the old file stays as it was.
//
// Layout, drawing, the document-information rewrite and signing run on a
// thread of their own; the GUI thread builds the Markdown and styled text and
// presents the outcome.
class TranscriptExportWriter {
public:
    TranscriptExportWriter() = delete;

    enum class PDFOutcome {
        // Pages, document information and, when due, the AI statement.
        written,
        // No PDF could be made or saved.
        failed,
        // The pages were saved without document information or statement.
        unmarked,
        // Saved complete, but no configured key signs the AI statement.
        noSigningKey,
    };
    static std::optional<ExportError> error(PDFOutcome outcome);

    // The one MIME type the save dialog offers for a format.
    static QString contentType(TranscriptExport::Format format);

    // Asks for the file, then writes Markdown or plain text at once, or starts
    // the PDF export and returns while it runs (the returned task ends with
    // it). Failures are shown through the interaction's alert. A PDF prints
    // its secondary text (bullet marks) in `printedSecondary`, the colour the
    // interface gives paper.
    static QCoro::Task<void> save(TranscriptExport::Document document,
                                  TranscriptExport::Format format,
                                  TranscriptExport::Options options, qreal bodySize,
                                  QColor printedSecondary, ExportInteraction interaction);

    // The PDF export to a chosen path: the stacked Markdown as styled text at
    // the body size (clamped to the offered sizes), typeset off the GUI thread
    // on the user's default paper. Presents a failure and returns the outcome.
    static QCoro::Task<PDFOutcome> writePDF(TranscriptExport::Document document,
                                            TranscriptExport::Options options, qreal bodySize,
                                            QColor printedSecondary, QString path,
                                            ExportInteraction::ShowAlert showAlert);
    // The same with the paper given; GUI thread.
    static QCoro::Task<PDFOutcome> writePDF(TranscriptExport::Document document,
                                            TranscriptExport::Options options, qreal bodySize,
                                            QColor printedSecondary, QSizeF paper, QString path,
                                            ExportInteraction::ShowAlert showAlert);

    // The worker's part: pages, document information, statement and the
    // checked write. Any thread; touches no object of another thread.
    static PDFOutcome renderPDF(const AttributedText& text, QSizeF paper, const QString& path,
                                std::optional<PDFMark::Content> mark);
    // The document with its information set; nothing when it cannot be done.
    static std::optional<QByteArray> writeMetadata(const QByteArray& pdf, bool includesBriefing);
    enum class Signing { done, noSigningKey, failed };
    // Appends the signed statement to `pdf` (unchanged unless `done`).
    static Signing sign(QByteArray& pdf, PDFMark::Content content, Date at);

    // Writes the bytes to `path` through a temporary file in its folder;
    // nothing on success, else what stopped it.
    static std::optional<ExportError::Cause> writeFile(const QString& path,
                                                       const QByteArray& bytes);

    static ExportError metadataError() {
        return ExportError(ExportError::Kind::metadataNotWritten);
    }
    static void present(const ExportError& error, const ExportInteraction::ShowAlert& showAlert);

    // Whether an export is still writing to the path (GUI thread).
    static bool isWriting(const QString& path);
};

} // namespace kr
