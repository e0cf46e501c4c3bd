#include "KRPersistence/RecordingFiles.h"

#include "KRCore/AppFolders.h"

#include <QFile>
#include <unistd.h>

namespace kr::recordings {

QString defaultFolder() {
    return AppFolders::appSubfolder(QStringLiteral("KestrelRoom/Recordings"));
}

std::optional<QString> pathInFolder(const QString& folder, const QString& fileName) {
    if (folder.isEmpty() || fileName.isEmpty() || fileName == u"." || fileName == u"..")
        return std::nullopt;
    if (fileName.contains(u'/') || fileName.contains(QChar(u'\0')))
        return std::nullopt;
    return folder + u'/' + fileName;
}

std::optional<QString> pathInFolder(const QString& folder, const std::optional<QString>& fileName) {
    return fileName ? pathInFolder(folder, *fileName) : std::nullopt;
}

void removeRecording(const std::optional<QString>& folder, const QString& fileName) {
    if (!folder)
        return;
    if (const auto path = pathInFolder(*folder, fileName))
        ::unlink(QFile::encodeName(*path).constData());
}

} // namespace kr::recordings
