/*
 * Turns the kind of a failed export, and for an unwritten file also its cause, into translated
 * text for the user, fixed English text for what(), and the two strings of an alert. The switches
 * have no default label, so a compiler can warn when a new kind is not handled.
 */
#include "KRDocuments/ExportError.h"

#include "KRCore/Messages.h"

namespace kr {

QString ExportError::localizedDescription() const {
    switch (kind_) {
    case Kind::pdfNotWritten:
        return KestrelRoom::tr("Couldn't write the PDF.");
    case Kind::metadataNotWritten:
        return KestrelRoom::tr(
            "The PDF was saved, but its document information couldn't be written.");
    case Kind::noSigningKey:
        return KestrelRoom::tr(
            "The PDF was saved without the signed AI statement: no signing key is configured.");
    case Kind::fileNotWritten:
        return KestrelRoom::tr("Couldn't write the file.");
    // Leaves the switch for the return at the end, which gives the function a value on every path.
    case Kind::destinationBusy:
        break;
    }
    return KestrelRoom::tr("Another export is still writing this file.");
}

std::optional<QString> ExportError::recoverySuggestion() const {
    switch (kind_) {
    case Kind::metadataNotWritten:
        return KestrelRoom::tr(
            "The pages are correct. Exporting again will produce a complete file.");
    case Kind::fileNotWritten:
        // The cause matters for this kind only; an unknown one yields no suggestion.
        switch (cause_) {
        case Cause::folderNotWritable:
            return KestrelRoom::tr(
                "Check that you can write to this folder, or choose another one.");
        case Cause::diskFull:
            return KestrelRoom::tr("Free some space on the disk, or choose another location.");
        case Cause::unknown:
            break;
        }
        return std::nullopt;
    case Kind::destinationBusy:
        return KestrelRoom::tr("Wait until it has finished, or choose another name.");
    case Kind::pdfNotWritten:
    case Kind::noSigningKey:
        break;
    }
    return std::nullopt;
}

// Returns string literals, so nothing is allocated and the pointer outlives the error object.
const char* ExportError::what() const noexcept {
    switch (kind_) {
    case Kind::pdfNotWritten:
        return "PDF not written";
    case Kind::metadataNotWritten:
        return "PDF document information not written";
    case Kind::noSigningKey:
        return "no signing key configured";
    case Kind::fileNotWritten:
        return "file not written";
    case Kind::destinationBusy:
        break;
    }
    return "destination busy";
}

ExportAlert ExportAlert::of(const ExportError& error) {
    // Here the PDF exists, so the description itself becomes the title and the detail stays empty.
    if (error.kind() == ExportError::Kind::noSigningKey)
        return {error.localizedDescription(), QString()};
    // A missing suggestion becomes an empty detail.
    return {KestrelRoom::tr("Couldn't save the export"),
            error.recoverySuggestion().value_or(QString())};
}

} // namespace kr
