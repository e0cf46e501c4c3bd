/*
 * Gathers the build's constants into one map, made on first use and shared afterwards, and words
 * the version shown to the user from such a map. The date is written in the form
 * AppBuildDate::parse() reads.
 */
#include "updates/AppInfo.h"

#include "updates/AppBuildDate.h"

#include <KRBuildInfo.h>
#include <QDateTime>

namespace kr::ui::AppInfo {

const QVariantMap& main() {
    static const QVariantMap info = [] {
        // Being in UTC, the time is written with a final Z: zero seconds would give
        // 1970-01-01T00:00:00Z.
        const QDateTime built =
            QDateTime::fromSecsSinceEpoch(kr::build::buildEpochSeconds, Qt::UTC);
        return QVariantMap{
            {QString::fromLatin1(AppBuildDate::infoKey), built.toString(Qt::ISODate)},
            {QString::fromLatin1(shortVersionKey), QString::fromLatin1(kr::build::version)},
            {QString::fromLatin1(buildVersionKey), QString::fromLatin1(kr::build::buildNumber)},
        };
    }();
    return info;
}

QString runningVersion(const QVariantMap& info) {
    const QString dash(QChar(0x2014));
    if (info.isEmpty())
        return dash;
    const QVariant shortValue = info.value(QString::fromLatin1(shortVersionKey));
    const QVariant buildValue = info.value(QString::fromLatin1(buildVersionKey));
    const QString shortVersion =
        shortValue.typeId() == QMetaType::QString ? shortValue.toString() : dash;
    // "1.2" with build "34" gives "1.2 (34)", equal texts give just one, and a missing version
    // with build "34" gives "— (34)".
    if (buildValue.typeId() == QMetaType::QString && buildValue.toString() != shortVersion)
        return shortVersion + QStringLiteral(" (") + buildValue.toString() + QLatin1Char(')');
    return shortVersion;
}

QString runningVersion() {
    return runningVersion(main());
}

} // namespace kr::ui::AppInfo
