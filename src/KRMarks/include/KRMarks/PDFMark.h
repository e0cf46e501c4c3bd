#pragma once

#include "KRCore/Identifiers.h"
#include "KRMarks/MarkKeys.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <exception>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

namespace kr {

// The machine-readable AI statement of an exported PDF: a signed XMP packet
// appended by an incremental update, and the reader that checks it again.
// Stateless; every operation is a pure function of its arguments (the keys come
// from MarkKeys) and may run on any thread.
class PDFMark {
public:
    PDFMark() = delete;

    enum class Content { briefing, briefingWithTranscript };
    // The IPTC digital source type URI of a content kind.
    static std::string_view rawValue(Content content);
    static std::optional<Content> content(std::string_view rawValue);

    struct Verification {
        std::int64_t version = 0;
        std::optional<Content> content;
        std::optional<Date> date;
        bool isValid = false;
        friend bool operator==(const Verification&, const Verification&) = default;
    };

    enum class Failure { unreadableStructure };
    class StructureError : public std::exception {
    public:
        Failure failure() const { return Failure::unreadableStructure; }
        const char* what() const noexcept override { return "unreadable PDF structure"; }
    };

    // Why a statement could not be signed although the file could be read.
    enum class SigningFailure { noSigningKey, signingFailed };
    class SigningError : public std::exception {
    public:
        explicit SigningError(SigningFailure f) : failure_(f) {}
        SigningFailure failure() const { return failure_; }
        const char* what() const noexcept override {
            return failure_ == SigningFailure::noSigningKey ? "no valid signing key configured"
                                                            : "signing failed";
        }

    private:
        SigningFailure failure_;
    };

    static constexpr std::int64_t version = 1;
    // Published statement keys by version, decoded (a wrong length or bad text
    // leaves an entry that never verifies).
    static std::map<std::int64_t, std::vector<unsigned char>> publicKeys();
    // The configured signing key of `version`, when it is usable (MarkKeys).
    static std::optional<MarkKeys::SigningKey> signingKey();
    static QByteArray domain();
    static constexpr std::string_view signatureOpen = "<krai:Signature>";
    static constexpr std::string_view signatureClose = "</krai:Signature>";
    static constexpr std::string_view namespaceHost = "kestrelroom.app";
    static constexpr qsizetype signatureLength = 88;

    struct Range {
        qsizetype begin = 0;
        qsizetype length = 0;
    };

    // The input with the statement appended and signed in place. Throws
    // StructureError or SigningError; never returns partly signed bytes.
    static QByteArray sign(const QByteArray& pdf, Content content, Date at);
    // Nothing when the file holds no statement; never fails.
    static std::optional<Verification> verify(const QByteArray& file);
    static QByteArray packet(Content content, Date date);
    // The input followed by one incremental update holding the packet as the
    // catalog's Metadata stream. Throws StructureError.
    static QByteArray appending(const QByteArray& packet, const QByteArray& pdf);
    static QByteArray message(QByteArrayView file, Range excluding);
    static std::optional<QString> value(std::string_view element, QByteArrayView file);

    // Readers of the file structure used by appending().
    static std::optional<std::int64_t> integer(qsizetype after, QByteArrayView file);
    static std::optional<QByteArray> dictionary(qsizetype at, QByteArrayView file);
    static std::optional<std::int64_t> integerEntry(std::string_view key, QByteArrayView dict);
    struct Reference {
        std::int64_t number = 0;
        std::int64_t generation = 0;
        friend bool operator==(const Reference&, const Reference&) = default;
    };
    static std::optional<Reference> reference(std::string_view key, QByteArrayView dict);
    static std::optional<QByteArray> rawEntry(std::string_view key, QByteArrayView dict);
    static std::optional<std::int64_t> offset(std::int64_t object, std::int64_t xref,
                                              QByteArrayView file);
    // Where the packet of the newest statement lies, read from the update
    // exactly as appending() writes it: the last startxref, its cross-reference
    // table, the Metadata object it names and the catalog copy after it.
    // Nothing when the file does not end in such an update.
    static std::optional<Range> statementPacket(QByteArrayView file);

    // "YYYY-MM-DDTHH:MM:SSZ" in UTC, whole seconds (fractions dropped).
    static QByteArray internetDateTime(Date date);
    // Whole seconds with "Z" or a "+hh:mm"/"-hh:mm" offset; nothing otherwise.
    static std::optional<Date> parseInternetDateTime(std::string_view text);
};

} // namespace kr
