/*
 * Builds a recording's file name from its start time in UTC and the first eight characters of its
 * id.
 */
#include "KRSession/RecordingFileName.h"

#include <KRCore/Identifiers.h>

namespace kr::session {

QString recordingFileName(const QDateTime& startTime, const QUuid& id) {
    const QDateTime utc = startTime.toUTC();
    QString stamp = utc.toString(Qt::ISODate);
    // Some file systems forbid colons: 09:30:00 becomes 09-30-00.
    stamp.replace(QLatin1Char(':'), QLatin1Char('-'));
    return QStringLiteral("capture-") + stamp + QLatin1Char('-') + uuidText(id).left(8) +
           QStringLiteral(".wav");
}

} // namespace kr::session
