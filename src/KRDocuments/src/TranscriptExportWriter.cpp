/*
 * Exports a transcript document to a file the user picks, as Markdown, plain text or PDF. Text
 * formats are built and written in one go on the calling thread, while a PDF is laid out there and
 * then rendered, described, signed and checked by a worker that the coroutine awaits. Both routes
 * end in a save file that replaces the destination only once all bytes are in. A set of paths
 * shared by the exports keeps a second save away from a PDF still in progress, and when a later
 * PDF step fails, the last complete version is saved with an outcome that tells the user.
 */
#include "KRDocuments/TranscriptExportWriter.h"

#include "KRCore/SerialExecutor.h"
#include "KRCore/TextServices.h"
#include "KRDocuments/BriefingAttributedText.h"
#include "KRDocuments/ExportSettings.h"
#include "KRDocuments/PaperSize.h"
#include "KRDocuments/PdfDocumentInfo.h"
#include "KRDocuments/PdfFileCheck.h"
#include "KRDocuments/PdfRenderer.h"

#include <QCoroFuture>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QSaveFile>
#include <QSet>
#include <memory>

namespace kr {

namespace {

using Format = TranscriptExport::Format;

// Sorts Qt's file errors into the causes an alert can explain. RenameError belongs with the folder
// because it arises when the temporary file is put in place of the destination; a plain
// WriteError, or NoError after a short write, ends up as unknown.
ExportError::Cause causeOf(QFileDevice::FileError error) {
    switch (error) {
    case QFileDevice::OpenError:
    case QFileDevice::PermissionsError:
    case QFileDevice::RenameError:
        return ExportError::Cause::folderNotWritable;
    case QFileDevice::ResourceError:
        return ExportError::Cause::diskFull;
    default:
        return ExportError::Cause::unknown;
    }
}

// The destination as a temporary file in its folder, renamed over it by
// finish(); dropped unfinished, it leaves the destination as it was.
class Destination {
public:
    explicit Destination(const QString& path) : file_(path) {}

    // As in finish(), an empty result means success and a value is the reason for failure, so
    // callers test for a value to detect an error.
    std::optional<ExportError::Cause> open() {
        if (file_.open(QIODevice::WriteOnly))
            return std::nullopt;
        return causeOf(file_.error());
    }

    std::optional<ExportError::Cause> finish(const QByteArray& bytes) {
        // The buffer is flushed here rather than by commit(), which renames a
        // file whose last writes failed (a full disk would leave a truncated
        // file in place of the user's).
        if (file_.write(bytes) != bytes.size() || !file_.flush() ||
            file_.error() != QFileDevice::NoError) {
            // Read before cancelWriting(), which sets an error of its own; in the other order a
            // full disk would be reported as unknown.
            const auto cause = causeOf(file_.error());
            file_.cancelWriting();
            return cause;
        }
        if (!file_.commit())
            return causeOf(file_.error());
        return std::nullopt;
    }

private:
    QSaveFile file_;
};

// The Markdown with every thematic-break line ("---", "***", "___") escaped,
// so that the renderer prints it as the line of text it is in the document
// (the rule above the closing notice) instead of dropping it.
QString withLiteralRules(const QString& markdown) {
    QStringList lines = markdown.split(u'\n');
    for (QString& line : lines) {
        const QString t = line.trimmed();
        // Fewer than three marks make no rule, so "--" stays as it is. The size test also keeps
        // t[0] off an empty line.
        if (t.size() < 3 || !(t[0] == u'-' || t[0] == u'*' || t[0] == u'_'))
            continue;
        // Only lines made of one repeated mark count: "---" has 3 of 3 and is escaped, "**bold**"
        // has 4 of 8 and keeps its emphasis.
        if (t.count(t[0]) != t.size())
            continue;
        // The backslash goes before the first mark, not at the start of the line, so indentation
        // survives: "  ---" becomes "  \---".
        line.insert(line.indexOf(t[0]), u'\\');
    }
    return lines.join(u'\n');
}

// The stacked document as styled lines: headings, the date line, the notice
// and every text a person or the recognizer wrote exactly as they are; only
// the briefing the model wrote is read as Markdown.
std::vector<BriefingAttributedText::Line>
pdfLines(const std::vector<TranscriptExport::Block>& blocks) {
    using Block = TranscriptExport::Block;
    using Line = BriefingAttributedText::Line;
    std::vector<Line> out;
    for (const Block& block : blocks) {
        switch (block.kind) {
        case Block::heading:
            if (text::trimmed(block.text).isEmpty())
                out.push_back({Line::blank, {}});
            else
                out.push_back({Line::heading, text::trimmed(block.text)});
            break;
        case Block::plain:
            // Each line feed starts a new line and empty lines are kept as blanks: "a\n\nb" gives
            // body, blank, body. Trimming serves only the emptiness test; a body line keeps its
            // own spaces.
            for (QString line : block.text.split(u'\n')) {
                // Splitting at line feeds leaves the carriage return of a CRLF ending on the line.
                if (line.endsWith(u'\r'))
                    line.chop(1);
                if (text::trimmed(line).isEmpty())
                    out.push_back({Line::blank, {}});
                else
                    out.push_back({Line::body, std::move(line), true});
            }
            break;
        case Block::markdown:
            for (Line& line : BriefingAttributedText::lines(withLiteralRules(block.text)))
                out.push_back(std::move(line));
            break;
        case Block::blank:
            out.push_back({Line::blank, {}});
            break;
        }
    }
    return out;
}

// Has no lock, so it must be used from one thread only; renderPDF(), which runs on the worker,
// does not touch it.
QSet<QString>& pathsBeingWritten() {
    static QSet<QString> paths;
    return paths;
}

// Makes a relative and an absolute spelling of one file compare equal. The file need not exist
// yet, which a canonical path would require; symbolic links are therefore not resolved.
QString pathKey(const QString& path) {
    return QFileInfo(path).absoluteFilePath();
}

// Marks a path as being written for as long as it lives.
class WritingPath {
public:
    // The set keeps no count: with two markers for one path, the first to go would unmark it for
    // both. Check isWriting() before starting a write.
    explicit WritingPath(QString path) : key_(pathKey(path)) { pathsBeingWritten().insert(key_); }
    ~WritingPath() { pathsBeingWritten().remove(key_); }
    WritingPath(const WritingPath&) = delete;
    WritingPath& operator=(const WritingPath&) = delete;

private:
    QString key_;
};

} // namespace

// Turns an outcome into the error to show, or nothing for a full success. An error does not imply
// a missing file: after unmarked and noSigningKey a complete PDF is at the destination, after
// failed the destination is unchanged.
std::optional<ExportError> TranscriptExportWriter::error(PDFOutcome outcome) {
    switch (outcome) {
    case PDFOutcome::written:
        return std::nullopt;
    case PDFOutcome::failed:
        return ExportError(ExportError::Kind::pdfNotWritten);
    case PDFOutcome::unmarked:
        return metadataError();
    case PDFOutcome::noSigningKey:
        break;
    }
    return ExportError(ExportError::Kind::noSigningKey);
}

QString TranscriptExportWriter::contentType(Format format) {
    switch (format) {
    case Format::markdown: {
        // Matched by extension alone, since no such file exists to be read. A system without a
        // Markdown entry answers with its default type, which is replaced by plain text.
        const QMimeType type = QMimeDatabase().mimeTypeForFile(QStringLiteral("export.md"),
                                                               QMimeDatabase::MatchExtension);
        return type.isValid() && !type.isDefault() ? type.name() : QStringLiteral("text/plain");
    }
    case Format::plainText:
        return QStringLiteral("text/plain");
    case Format::pdf:
        break;
    }
    return QStringLiteral("application/pdf");
}

bool TranscriptExportWriter::isWriting(const QString& path) {
    return pathsBeingWritten().contains(pathKey(path));
}

// Without a callback the error is dropped here; writePDF() still returns its outcome.
void TranscriptExportWriter::present(const ExportError& error,
                                     const ExportInteraction::ShowAlert& showAlert) {
    if (showAlert)
        showAlert(ExportAlert::of(error));
}

std::optional<ExportError::Cause> TranscriptExportWriter::writeFile(const QString& path,
                                                                    const QByteArray& bytes) {
    Destination destination(path);
    if (const auto cause = destination.open())
        return cause;
    return destination.finish(bytes);
}

// The arguments are taken by value because the coroutine may outlive the caller's objects while a
// PDF is being made.
QCoro::Task<void> TranscriptExportWriter::save(TranscriptExport::Document document, Format format,
                                               TranscriptExport::Options options, qreal bodySize,
                                               QColor printedSecondary,
                                               ExportInteraction interaction) {
    if (!interaction.chooseFile)
        co_return;
    const ExportInteraction::SaveRequest request{
        TranscriptExport::suggestedFileName(document, format), format, contentType(format)};
    const std::optional<QString> chosen = interaction.chooseFile(request);
    if (!chosen || chosen->isEmpty())
        co_return;
    // Two exports into one file would each replace the other's.
    if (isWriting(*chosen)) {
        present(ExportError(ExportError::Kind::destinationBusy), interaction.showAlert);
        co_return;
    }
    if (format == Format::pdf) {
        // The outcome needs no handling here, as writePDF() shows its own alert.
        auto task = writePDF(std::move(document), options, bodySize, printedSecondary, *chosen,
                             interaction.showAlert);
        co_await task;
        co_return;
    }
    const QString text = format == Format::markdown
                             ? TranscriptExport::markdown(document, options,
                                                          TranscriptExport::BilingualLayout::table)
                             : TranscriptExport::plainText(document, options);
    if (const auto cause = writeFile(*chosen, text.toUtf8()))
        present(ExportError(ExportError::Kind::fileNotWritten, *cause), interaction.showAlert);
}

QCoro::Task<TranscriptExportWriter::PDFOutcome> TranscriptExportWriter::writePDF(
    TranscriptExport::Document document, TranscriptExport::Options options, qreal bodySize,
    QColor printedSecondary, QString path, ExportInteraction::ShowAlert showAlert) {
    auto task = writePDF(std::move(document), options, bodySize, printedSecondary,
                         PaperSize::systemDefault(), std::move(path), std::move(showAlert));
    co_return co_await task;
}

QCoro::Task<TranscriptExportWriter::PDFOutcome> TranscriptExportWriter::writePDF(
    TranscriptExport::Document document, TranscriptExport::Options options, qreal bodySize,
    QColor printedSecondary, QSizeF paper, QString path, ExportInteraction::ShowAlert showAlert) {
    // Lives in the coroutine's frame, so the path stays marked across the wait for the worker and
    // until the alert callback has returned.
    const WritingPath writing(path);
    // The renderer decides the look; a size outside the offered ones (a
    // hand-edited setting) never reaches the layout.
    const AttributedText text = BriefingAttributedText::fromLines(
        pdfLines(TranscriptExport::stackedBlocks(document, options)), printedSecondary, true,
        ExportSettings::usableBodySize(bodySize));
    const auto mark = TranscriptExport::mark(document, options);

    // The worker owns every object it makes; it shares only these values.
    const auto executor = std::make_shared<SerialExecutor>(QStringLiteral("PDF export"));
    // Captured by copy, so the worker holds no reference into the coroutine's frame.
    auto job =
        executor->run([text, paper, path, mark] { return renderPDF(text, paper, path, mark); });
    const PDFOutcome outcome = co_await job;
    if (const auto e = error(outcome))
        present(*e, showAlert);
    co_return outcome;
}

std::optional<QByteArray> TranscriptExportWriter::writeMetadata(const QByteArray& pdf,
                                                                bool includesBriefing) {
    return PdfDocumentInfo::withInformation(pdf, includesBriefing);
}

// Replaces the bytes only when signing succeeds; if it throws, pdf keeps what it held. A missing
// key is told apart from other failures because it gets its own message.
TranscriptExportWriter::Signing TranscriptExportWriter::sign(QByteArray& pdf,
                                                             PDFMark::Content content, Date at) {
    try {
        pdf = PDFMark::sign(pdf, content, at);
        return Signing::done;
    } catch (const PDFMark::SigningError& e) {
        return e.failure() == PDFMark::SigningFailure::noSigningKey ? Signing::noSigningKey
                                                                    : Signing::failed;
    } catch (const std::exception&) {
        return Signing::failed;
    }
}

TranscriptExportWriter::PDFOutcome
TranscriptExportWriter::renderPDF(const AttributedText& text, QSizeF paper, const QString& path,
                                  std::optional<PDFMark::Content> mark) {
    // A destination that cannot take a file fails before any work is done.
    Destination destination(path);
    // A value here is an error. Every early return from this function drops the temporary file and
    // leaves the destination untouched.
    if (destination.open())
        return PDFOutcome::failed;

    const auto pages = PdfRenderer::render(text, paper);
    // Checked against the rendered page count, as is each later version, so that a step that
    // damages the file is noticed before saving.
    if (!pages || !PdfFileCheck::isComplete(pages->pdf, pages->count))
        return PDFOutcome::failed;
    // Finishes the destination, which can happen only once, so each call is also the return. A
    // failed write overrides the outcome passed in: an unmarked PDF that cannot be written is
    // reported as failed.
    const auto save = [&](const QByteArray& bytes, PDFOutcome outcome) {
        return destination.finish(bytes) ? PDFOutcome::failed : outcome;
    };

    const auto informed = writeMetadata(pages->pdf, mark.has_value());
    // The information could not be added intact, so the PDF is saved as rendered, and signing is
    // not attempted.
    if (!informed || !PdfFileCheck::isComplete(*informed, pages->count))
        return save(pages->pdf, PDFOutcome::unmarked);
    if (!mark)
        return save(*informed, PDFOutcome::written);

    // Signed as a copy, so that *informed remains as the fallback for each failure below.
    QByteArray signedPdf = *informed;
    switch (sign(signedPdf, *mark, Date::now())) {
    case Signing::done:
        break;
    case Signing::noSigningKey:
        return save(*informed, PDFOutcome::noSigningKey);
    case Signing::failed:
        return save(*informed, PDFOutcome::unmarked);
    }
    // The signature is read back from the finished bytes; signing without an exception is not
    // enough. It must be valid and state the same content as the mark, otherwise the unsigned
    // version is saved as unmarked.
    const auto statement = PDFMark::verify(signedPdf);
    if (!statement || !statement->isValid || statement->content != mark ||
        !PdfFileCheck::isComplete(signedPdf, pages->count))
        return save(*informed, PDFOutcome::unmarked);
    return save(signedPdf, PDFOutcome::written);
}

} // namespace kr
