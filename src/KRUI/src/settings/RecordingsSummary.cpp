#include "settings/RecordingsSummary.h"

#include "KRCore/InterfaceLanguage.h"
#include "KRCore/Messages.h"

#include <QDirIterator>
#include <QFileInfo>
#include <algorithm>

namespace kr::ui {

RecordingsSummary RecordingsSummary::measure(const QString& folder) {
    RecordingsSummary summary;
    if (folder.isEmpty())
        return summary;
    // Files only: a folder that happens to be called "x.wav" is not a
    // recording. A link counts when it leads to a regular file; hidden entries
    // are left out by the filter.
    QDirIterator entries(folder, QDir::Files | QDir::NoDotAndDotDot);
    while (entries.hasNext()) {
        entries.next();
        const QFileInfo info = entries.fileInfo();
        if (!info.isFile() || info.suffix().toLower() != u"wav")
            continue;
        ++summary.count;
        summary.bytes += std::max<qint64>(info.size(), 0);
    }
    return summary;
}

QString RecordingsSummary::text() const {
    if (count == 0)
        return KestrelRoom::tr("No recordings");
    const QString counted = KestrelRoom::tr("%n recordings", nullptr, count);
    const QString size =
        InterfaceLanguage::locale().qlocale.formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat);
    return counted + QStringLiteral(" \u00b7 ") + size;
}

} // namespace kr::ui
