/*
 * Maps each vertical to its stored text, its display name and an optional disclaimer. The raw
 * value is the identity here: fromRawValue() finds a case by it and qHash() hashes it, so changing
 * one makes text saved earlier unreadable.
 */
#include "KRCore/Vertical.h"

#include <QHash>

namespace kr {

// Compares with each case's rawValue(), so the two directions cannot drift apart. The match is
// exact: "Legal" gives nothing.
std::optional<Vertical> Vertical::fromRawValue(const QString& raw) {
    for (auto c : allCases()) {
        if (Vertical(c).rawValue() == raw)
            return Vertical(c);
    }
    return std::nullopt;
}

QString Vertical::rawValue() const {
    switch (case_) {
    case corporate:
        return QStringLiteral("corporate");
    case medical:
        return QStringLiteral("medical");
    case legal:
        return QStringLiteral("legal");
    case custom:
        return QStringLiteral("custom");
    }
    // Reached only if case_ holds none of the listed values.
    return {};
}

QString Vertical::displayName() const {
    switch (case_) {
    case corporate:
        return QStringLiteral("Executive / PM");
    case medical:
        return QStringLiteral("Medical");
    case legal:
        return QStringLiteral("Legal");
    case custom:
        return QStringLiteral("Custom");
    }
    return {};
}

std::optional<QString> Vertical::disclaimer() const {
    switch (case_) {
    case medical:
        return QStringLiteral(
            "Assistive draft \u2014 not medical advice. Verify before any clinical "
            "use.");
    case legal:
        return QStringLiteral("Assistive leads for attorney review \u2014 not legal advice or an "
                              "authoritative finding.");
    // A new case lands here and gets no disclaimer unless one is added above.
    default:
        return std::nullopt;
    }
}

size_t qHash(Vertical v, size_t seed) {
    return ::qHash(v.rawValue(), seed);
}

} // namespace kr
