/*
 * Turns the build date text in a build-information map into a UTC instant, or into nothing when
 * the text does not fit exactly. parse() tries the full date-time first and the bare date second,
 * both built on the same digit and calendar helpers. current() runs this once on the process's own
 * map and keeps the result, even an empty one.
 */
#include "updates/AppBuildDate.h"

#include "updates/AppInfo.h"

#include <QDate>
#include <QTime>
#include <QTimeZone>

namespace kr::ui::AppBuildDate {

namespace {

// Reads exactly `count` ASCII digits at `pos`; -1 when any is not a digit.
int digits(QStringView s, qsizetype pos, int count) {
    // Checked before any indexing, so a short text gives -1 and not a read past the end.
    if (pos + count > s.size())
        return -1;
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const QChar c = s[pos + i];
        // Compares with the ASCII range because QChar::isDigit() would also accept the digits of
        // other scripts.
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

// "yyyy-MM-dd" at the start of s, as a valid calendar date.
std::optional<QDate> calendarDate(QStringView s) {
    // Looks at the first ten characters only; what may follow them is for the caller to check.
    if (s.size() < 10 || s[4] != u'-' || s[7] != u'-')
        return std::nullopt;
    const int y = digits(s, 0, 4), m = digits(s, 5, 2), d = digits(s, 8, 2);
    // QDate::isValid() rejects days the calendar lacks, such as 2023-02-29.
    if (y < 0 || m < 0 || d < 0 || !QDate::isValid(y, m, d))
        return std::nullopt;
    return QDate(y, m, d);
}

// The internet date-time form: yyyy-MM-ddTHH:mm:ss followed by Z or ±hh:mm.
std::optional<QDateTime> internetDateTime(QStringView s) {
    const auto date = calendarDate(s);
    // The shortest full form, ending in Z, has 10 + 1 + 8 + 1 = 20 characters, which also makes
    // the indexes up to 16 valid.
    if (!date || s.size() < 20 || s[10] != u'T' || s[13] != u':' || s[16] != u':')
        return std::nullopt;
    const int h = digits(s, 11, 2), mi = digits(s, 14, 2), sec = digits(s, 17, 2);
    if (h < 0 || mi < 0 || sec < 0 || !QTime::isValid(h, mi, sec))
        return std::nullopt;
    // Everything after the seconds must be the zone, so a fraction such as ".5Z" matches neither
    // form and is refused.
    const QStringView zone = s.mid(19);
    int offsetSeconds = 0;
    if (zone == u"Z") {
        offsetSeconds = 0;
    } else if (zone.size() == 6 && (zone[0] == u'+' || zone[0] == u'-') && zone[3] == u':') {
        const int oh = digits(zone, 1, 2), om = digits(zone, 4, 2);
        if (oh < 0 || om < 0 || oh > 23 || om > 59)
            return std::nullopt;
        // The offset is local time minus UTC: "+02:00" gives 7200, and 12:30:45 with it becomes
        // 10:30:45 UTC.
        offsetSeconds = (oh * 3600 + om * 60) * (zone[0] == u'-' ? -1 : 1);
    } else {
        return std::nullopt;
    }
    const QDateTime local(*date, QTime(h, mi, sec), QTimeZone(offsetSeconds));
    return local.toUTC();
}

} // namespace

std::optional<QDateTime> parse(const QString& text) {
    const QString trimmed = text.trimmed();
    if (auto instant = internetDateTime(trimmed))
        return instant;
    // The exact length keeps a faulty date-time from passing as its date part:
    // "2024-05-01T99:00:00Z" fails above and is not read as the first of May.
    if (trimmed.size() == 10) {
        if (auto day = calendarDate(trimmed))
            return QDateTime(*day, QTime(0, 0), Qt::UTC);
    }
    return std::nullopt;
}

std::optional<QDateTime> value(const QVariantMap& info) {
    const QVariant stamp = info.value(QString::fromLatin1(infoKey));
    // A missing key gives an invalid variant and leaves here too. A number is refused, not
    // converted to text.
    if (stamp.typeId() != QMetaType::QString)
        return std::nullopt;
    return parse(stamp.toString());
}

const std::optional<QDateTime>& current() {
    static const std::optional<QDateTime> date = value(AppInfo::main());
    return date;
}

} // namespace kr::ui::AppBuildDate
