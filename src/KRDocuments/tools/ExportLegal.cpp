// Writes the English legal documents as Markdown, the form their translations
// are made from: `kr-export-legal <folder>` writes Terms.md, Privacy.md and
// ThirdPartyNotices.md into the folder. The build target "export-legal" runs it
// on resources/legal/en.
#include "KRCore/AppFolders.h"
#include "KRDocuments/LegalDocument.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 2) {
        std::fprintf(stderr, "usage: kr-export-legal <folder>\n");
        return 2;
    }
    const QDir folder(arguments.at(1));
    if (!QDir().mkpath(folder.absolutePath())) {
        std::fprintf(stderr, "kr-export-legal: cannot create %s\n",
                     qPrintable(folder.absolutePath()));
        return 1;
    }
    for (kr::LegalDocument document : kr::LegalDocument::published()) {
        const QString path = folder.filePath(document.markdownFilename());
        if (!kr::AppFolders::writeFileAtomically(path, document.markdown().toUtf8())) {
            std::fprintf(stderr, "kr-export-legal: cannot write %s\n", qPrintable(path));
            return 1;
        }
        // Source files, readable by everyone like the rest of the checkout.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                        QFile::ReadOther);
        std::printf("%s\n", qPrintable(path));
    }
    return 0;
}
