#pragma once

#include <QString>
#include <exception>
#include <optional>

namespace kr {

// Why an export did not end as a complete file. Errors of the "KestrelRoom"
// domain with stable codes; the view shows them through one alert.
class ExportError : public std::exception {
public:
    enum class Kind {
        // The PDF could not be made or saved; the destination is unchanged.
        pdfNotWritten = 1,
        // The PDF was saved with its pages, without document information or
        // without the AI statement.
        metadataNotWritten = 2,
        // The PDF was saved complete except for the AI statement, which no
        // configured key can sign.
        noSigningKey = 3,
        // A text file could not be saved; the destination is unchanged.
        fileNotWritten = 4,
        // Another export is still writing the chosen file.
        destinationBusy = 5,
    };
    // What stopped a file from being written, as far as the system tells.
    enum class Cause { unknown, folderNotWritable, diskFull };

    explicit ExportError(Kind kind, Cause cause = Cause::unknown) : kind_(kind), cause_(cause) {}

    Kind kind() const { return kind_; }
    Cause cause() const { return cause_; }
    static QString domain() { return QStringLiteral("KestrelRoom"); }
    int code() const { return static_cast<int>(kind_); }

    QString localizedDescription() const;
    std::optional<QString> recoverySuggestion() const;
    const char* what() const noexcept override;

    friend bool operator==(const ExportError& a, const ExportError& b) {
        return a.kind_ == b.kind_ && a.cause_ == b.cause_;
    }

private:
    Kind kind_;
    Cause cause_;
};

// What the alert of an error says: a message and, when there is one, an
// informative text under it.
struct ExportAlert {
    QString messageText;
    QString informativeText;
    friend bool operator==(const ExportAlert&, const ExportAlert&) = default;

    // Failures read "Couldn't save the export" with the recovery suggestion
    // under it; a PDF saved without its AI statement says just that.
    static ExportAlert of(const ExportError& error);
};

} // namespace kr
