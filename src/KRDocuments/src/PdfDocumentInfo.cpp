/*
 * Rewrites a finished PDF in memory with its document information filled in. The input is parsed
 * strictly, the entries are set, the document is passed through PdfToUnicode::repair, and the
 * result is written to a new buffer. An exception or a qpdf warning along the way yields no value
 * instead of a doubtful file.
 */
#include "KRDocuments/PdfDocumentInfo.h"

#include "KRDocuments/PdfToUnicode.h"

#include <exception>
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>

namespace kr {

const QStringList& PdfDocumentInfo::keywords() {
    static const QStringList list = {
        QStringLiteral("AI-generated"), QStringLiteral("AI-generated-content"),
        QStringLiteral("synthetic-text"), QStringLiteral("Kestrel Room")};
    return list;
}

QString PdfDocumentInfo::keywordsText() {
    return keywords().join(QStringLiteral(", "));
}

std::optional<QByteArray> PdfDocumentInfo::withInformation(const QByteArray& pdf,
                                                           bool includesBriefing) {
    try {
        QPDF document;
        document.setSuppressWarnings(true);
        // Without recovery, a broken cross-reference table throws here and ends in the catch
        // below, rather than being rebuilt by guesswork.
        document.setAttemptRecovery(false);
        // qpdf reads lazily from this buffer, which outlives the writer below.
        document.processMemoryFile("export", pdf.constData(), static_cast<size_t>(pdf.size()));
        QPDFObjectHandle trailer = document.getTrailer();
        QPDFObjectHandle info = trailer.getKey("/Info");
        // An existing dictionary is edited in place, so its other entries stay. A new one must be
        // hung into the trailer, or the writer would not reach it.
        if (!info.isDictionary()) {
            info = document.makeIndirectObject(QPDFObjectHandle::newDictionary());
            trailer.replaceKey("/Info", info);
        }
        const auto text = [](const QString& s) {
            return QPDFObjectHandle::newUnicodeString(s.toStdString());
        };
        info.replaceKey("/Creator", text(creator()));
        if (includesBriefing) {
            info.replaceKey("/Subject", text(subject()));
            info.replaceKey("/Keywords", text(keywordsText()));
        }
        // Must come before the write, which puts out the document as it stands then.
        PdfToUnicode::repair(document);
        QPDFWriter writer(document);
        writer.setOutputMemory();
        // No object streams: the AI statement's update reads only classic
        // cross-reference tables. Streams are copied, not recompressed.
        writer.setObjectStreamMode(qpdf_o_disable);
        writer.setCompressStreams(false);
        writer.setDecodeLevel(qpdf_dl_none);
        writer.setLinearization(false);
        writer.write();
        // Suppressed warnings are still collected. Asked only after the write, since lazy reading
        // can meet damage as late as that.
        if (document.anyWarnings())
            return std::nullopt;
        const std::shared_ptr<Buffer> out = writer.getBufferSharedPointer();
        return QByteArray(reinterpret_cast<const char*>(out->getBuffer()),
                          static_cast<qsizetype>(out->getSize()));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace kr
