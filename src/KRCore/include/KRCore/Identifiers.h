#pragma once

#include <QDateTime>
#include <QString>
#include <QTimeZone>
#include <QUuid>
#include <compare>
#include <optional>

namespace kr {

// UUIDs travel as upper-case hyphenated text (8-4-4-4-12); either case is read.
QString uuidText(const QUuid& id);
std::optional<QUuid> uuidFromText(const QString& text);
QUuid newUuid();

// A point in time as seconds since 2001-01-01 00:00:00 UTC, the form every
// stored date of the system takes.
struct Date {
    double secondsSinceReference = 0;

    static constexpr double referenceUnixSeconds = 978307200.0;

    static Date now();
    static Date fromUnixSeconds(double unix) { return {unix - referenceUnixSeconds}; }
    static Date fromQDateTime(const QDateTime& dt);

    double unixSeconds() const { return secondsSinceReference + referenceUnixSeconds; }
    QDateTime toQDateTime() const;
    Date addingSeconds(double s) const { return {secondsSinceReference + s}; }

    friend bool operator==(const Date&, const Date&) = default;
    friend auto operator<=>(const Date& a, const Date& b) {
        return a.secondsSinceReference <=> b.secondsSinceReference;
    }
};

} // namespace kr
