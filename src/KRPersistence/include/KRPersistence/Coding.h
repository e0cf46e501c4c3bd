#pragma once

#include <QString>
#include <stdexcept>

namespace kr {

// A value that could not be read from its stored or exchanged form.
class DecodingError : public std::runtime_error {
public:
    enum class Kind { keyNotFound, valueNotFound, typeMismatch, dataCorrupted };

    DecodingError(Kind kind, const QString& member, const QString& detail)
        : std::runtime_error((member + QStringLiteral(": ") + detail).toStdString()), kind_(kind),
          member_(member) {}

    Kind kind() const { return kind_; }
    // The member (JSON key) at which decoding stopped; empty for a single value.
    const QString& member() const { return member_; }

private:
    Kind kind_;
    QString member_;
};

// A value that has no form in the target format (a number that is not finite).
class EncodingError : public std::runtime_error {
public:
    EncodingError(const QString& member, const QString& detail)
        : std::runtime_error((member + QStringLiteral(": ") + detail).toStdString()),
          member_(member) {}

    const QString& member() const { return member_; }

private:
    QString member_;
};

} // namespace kr
