/*
 * Searches an ordered list of places for a model's folder and explains the outcome when none is
 * usable. places puts the folder belonging to the executable before the one in the user's data
 * home, and find returns the first complete folder in that order. A flawed folder does not end the
 * search; its details are kept in case no later place does better. The overloads that take the
 * places or paths as arguments do the work, and the shorter ones supply the running application's
 * values.
 */
#include "KRCore/ModelFolders.h"

#include "KRCore/AppFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace kr {

namespace {

// What every model folder holds besides its weights.
const QStringList& requiredFiles() {
    static const QStringList files{QStringLiteral("config.json"), QStringLiteral("tokenizer.json"),
                                   QStringLiteral("tokenizer_config.json")};
    return files;
}

// The files of the folder that are missing (name) or unreadable (name, then
// unreadable set).
void checkFolder(const QDir& folder, QStringList& missing, QStringList& unreadable) {
    const auto check = [&](const QString& name) {
        const QFileInfo info(folder.filePath(name));
        if (!info.isFile())
            missing << name;
        else if (!info.isReadable())
            unreadable << name;
    };
    for (const QString& name : requiredFiles())
        check(name);
    // The weights: one file, or shards named by an index.
    const QString single = QStringLiteral("model.safetensors");
    const QString index = QStringLiteral("model.safetensors.index.json");
    // An index takes precedence, and then model.safetensors is not asked for. The shards it names
    // are not checked here.
    if (QFileInfo(folder.filePath(index)).exists())
        check(index);
    else
        check(single);
}

} // namespace

QStringList ModelFolders::places() {
    // applicationDirPath needs an application object; without one the empty path leaves out the
    // executable's place.
    return places(QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString(),
                  AppFolders::dataHome());
}

QStringList ModelFolders::places(const QString& executableFolder,
                                 const std::optional<QString>& dataHome) {
    QStringList out;
    if (!executableFolder.isEmpty()) {
        const QDir app(executableFolder);
        // In a build tree share lies beside the executable; once installed it is a sibling of the
        // executable's folder, hence the "..".
        out << QDir::cleanPath(app.filePath(isBuildTree(executableFolder)
                                                ? QStringLiteral("share/kestrel-room/Models")
                                                : QStringLiteral("../share/kestrel-room/Models")));
    }
    if (dataHome && !dataHome->isEmpty())
        out << QDir::cleanPath(*dataHome + QStringLiteral("/KestrelRoom/Models"));
    out.removeDuplicates();
    return out;
}

bool ModelFolders::isBuildTree(const QString& executableFolder) {
    return QFileInfo(QDir(executableFolder).filePath(QStringLiteral("CMakeFiles"))).isDir();
}

ModelFolders::Lookup ModelFolders::find(const QString& name) {
    return find(name, places());
}

ModelFolders::Lookup ModelFolders::find(const QString& name, const QStringList& places) {
    Lookup lookup;
    lookup.name = name;
    for (const QString& place : places) {
        const QString path = QDir::cleanPath(place + u'/' + name);
        lookup.searched << path;
        const QFileInfo info(path);
        if (!info.isDir())
            continue;
        // A folder needs the execute permission as well, since without it the files inside cannot
        // be reached.
        if (!info.isReadable() || !info.isExecutable()) {
            // Recorded only while the problem is still missing, so the report describes the first
            // flawed folder and later ones do not replace it.
            if (lookup.problem == Problem::missing) {
                lookup.problem = Problem::unreadable;
                lookup.problemFolder = path;
                lookup.problemFiles = {};
            }
            continue;
        }
        QStringList missing, unreadable;
        checkFolder(QDir(path), missing, unreadable);
        if (missing.isEmpty() && unreadable.isEmpty()) {
            // A success clears whatever an earlier place recorded. The canonical path has its
            // symbolic links resolved.
            lookup.folder = info.canonicalFilePath();
            lookup.problem = Problem::none;
            lookup.problemFolder.clear();
            lookup.problemFiles.clear();
            // The places after this one are not looked at.
            return lookup;
        }
        if (lookup.problem == Problem::missing) {
            // Unreadable files outrank missing ones: with config.json missing and tokenizer.json
            // unreadable, the problem is unreadable and only tokenizer.json is listed.
            lookup.problem = unreadable.isEmpty() ? Problem::incomplete : Problem::unreadable;
            lookup.problemFolder = path;
            lookup.problemFiles = unreadable.isEmpty() ? missing : unreadable;
        }
    }
    return lookup;
}

QString ModelFolders::installCommand() {
    if (QCoreApplication::instance()) {
        // The bare command name is given only when that program sits beside the executable;
        // otherwise the answer is the script's relative path.
        const QFileInfo installed(QDir(QCoreApplication::applicationDirPath())
                                      .filePath(QStringLiteral("kestrel-room-models")));
        if (installed.isFile() && installed.isExecutable())
            return QStringLiteral("kestrel-room-models");
    }
    return QStringLiteral("scripts/models");
}

} // namespace kr
