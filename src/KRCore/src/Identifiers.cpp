/*
 * Converts UUIDs to and from upper-case text, and dates to and from QDateTime by way of Unix
 * seconds held as a double. Parsing is stricter than QUuid's own, while either letter case is
 * accepted.
 */
#include "KRCore/Identifiers.h"

#include <chrono>
#include <cmath>

namespace kr {

QString uuidText(const QUuid& id) {
    return id.toString(QUuid::WithoutBraces).toUpper();
}

std::optional<QUuid> uuidFromText(const QString& text) {
    // Only the bare 36-character form is accepted; QUuid alone also takes braces.
    if (text.size() != 36)
        return std::nullopt;
    auto isHex = [](char16_t c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    };
    for (int i = 0; i < 36; ++i) {
        const char16_t c = text[i].unicode();
        const bool dash = (i == 8 || i == 13 || i == 18 || i == 23);
        if (dash ? c != u'-' : !isHex(c))
            return std::nullopt;
    }
    QUuid id = QUuid::fromString(text);
    // fromString gives the null UUID for a failed parse and for the all-zero text alike, so the
    // text itself decides which it was.
    if (id.isNull() && text != QStringLiteral("00000000-0000-0000-0000-000000000000"))
        return std::nullopt;
    return id;
}

QUuid newUuid() {
    return QUuid::createUuid();
}

Date Date::now() {
    using namespace std::chrono;
    const auto us = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    return fromUnixSeconds(static_cast<double>(us) / 1e6);
}

Date Date::fromQDateTime(const QDateTime& dt) {
    return fromUnixSeconds(static_cast<double>(dt.toMSecsSinceEpoch()) / 1000.0);
}

QDateTime Date::toQDateTime() const {
    // Rounds to the nearest millisecond: 1.0006 s becomes 1001 ms, where a plain cast would give
    // 1000.
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::llround(unixSeconds() * 1000.0)),
                                          Qt::UTC);
}

} // namespace kr
