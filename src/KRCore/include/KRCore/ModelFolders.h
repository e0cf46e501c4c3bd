#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace kr {

// Where the application's models ("asr" for speech, "insight" for the language
// model) are looked for, in this order of preference:
//   1. the installation's "Models" folder: for an installed executable
//      <prefix>/share/kestrel-room/Models, found from the executable's folder
//      as ../share/kestrel-room/Models; for an executable in a build tree, the
//      folder the build puts beside it, share/kestrel-room/Models;
//   2. the user's: "KestrelRoom/Models" in the application's data folder
//      ($XDG_DATA_HOME), where scripts/models installs when the
//      installation's folder is not writable.
// A model is taken from the first place where its folder is complete. Only
// the places that can apply to the running executable are looked at (and
// named when nothing is found).
class ModelFolders {
public:
    enum class Problem {
        none,       // a complete folder was found
        missing,    // no place has the model's folder
        incomplete, // the first folder found lacks files
        unreadable, // the first folder found has files that cannot be read
    };

    struct Lookup {
        QString name;
        // The complete folder to load; absent when none was found.
        std::optional<QString> folder;
        // <place>/<name> for every place looked at, in order.
        QStringList searched;
        Problem problem = Problem::missing;
        // For incomplete and unreadable: that folder, and the files it lacks or
        // cannot read.
        QString problemFolder;
        QStringList problemFiles;
    };

    // The places, in order of preference (whether they exist or not), for the
    // running executable. Only the user's before the application object
    // exists.
    static QStringList places();
    // The same for an executable in `executableFolder`, with `dataHome` as
    // the application's data folder (none: no user's place).
    static QStringList places(const QString& executableFolder,
                              const std::optional<QString>& dataHome);
    // Whether `executableFolder` is a folder of a build tree (one that CMake
    // made: it holds the build's "CMakeFiles") rather than an installation's.
    static bool isBuildTree(const QString& executableFolder);

    static Lookup find(const QString& name);
    static Lookup find(const QString& name, const QStringList& places);

    // The command that installs the models: the installed one beside the
    // executable ("kestrel-room-models") when there is one, else the source
    // tree's "scripts/models".
    static QString installCommand();
};

} // namespace kr
