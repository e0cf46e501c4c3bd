// Where the models are looked for, and what a lookup says when none is found.
#include "KRCore/AppFolders.h"
#include "KRCore/ModelFolders.h"
#include "Unprivileged.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

using kr::ModelFolders;

namespace {

// Creates the parent folders first, since opening a file does not. A failed ASSERT leaves only
// this helper; the calling test is marked as failed but runs on.
void write(const QString& path, const QByteArray& bytes = "{}") {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A folder counts as complete with the three JSON files plus weights, which are either one file or
// an index of shards. Only names matter here: each file holds just {}, and the shards themselves
// are not written.
void writeComplete(const QString& folder, bool shards = false) {
    for (const char* name : {"config.json", "tokenizer.json", "tokenizer_config.json"})
        write(folder + "/" + name);
    write(folder + (shards ? "/model.safetensors.index.json" : "/model.safetensors"));
}

} // namespace

TEST(ModelFolders, OnlyThePlacesOfTheExecutablesKindAreLookedAt) {
    QTemporaryDir dir;
    const QString root = dir.path();
    // An installation's bin, and a build tree's executable folder (CMake
    // leaves its CMakeFiles there).
    QDir().mkpath(root + "/prefix/bin");
    QDir().mkpath(root + "/build/src/Kestrel_Room/CMakeFiles");
    // A share folder the other kind would use, there to be ignored.
    QDir().mkpath(root + "/build/src/share/kestrel-room/Models");
    QDir().mkpath(root + "/prefix/bin/share/kestrel-room/Models");
    const QString data = root + "/data";
    struct Case {
        const char* name;
        QString executableFolder;
        std::optional<QString> dataHome;
        QStringList places;
    };
    // An installed executable looks in the share folder next to its bin, a build tree's in a share
    // folder inside the executable's own folder. The data folder comes second in both. It drops
    // out when there is none, and it is the only place left when the executable folder is empty.
    const Case cases[] = {
        {"installed",
         root + "/prefix/bin",
         data,
         {root + "/prefix/share/kestrel-room/Models", data + "/KestrelRoom/Models"}},
        {"build tree",
         root + "/build/src/Kestrel_Room",
         data,
         {root + "/build/src/Kestrel_Room/share/kestrel-room/Models",
          data + "/KestrelRoom/Models"}},
        {"installed, no data folder",
         root + "/prefix/bin",
         std::nullopt,
         {root + "/prefix/share/kestrel-room/Models"}},
        {"no executable", QString(), data, {data + "/KestrelRoom/Models"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ModelFolders::places(c.executableFolder, c.dataHome), c.places) << c.name;
    // The CMakeFiles folder created above is what tells the two apart.
    EXPECT_FALSE(ModelFolders::isBuildTree(root + "/prefix/bin"));
    EXPECT_TRUE(ModelFolders::isBuildTree(root + "/build/src/Kestrel_Room"));
}

TEST(ModelFolders, TheRunningExecutablesPlacesAreWhereTheLookupLooks) {
    // These tests run from the build tree.
    const QStringList places = ModelFolders::places();
    const QDir app(QCoreApplication::applicationDirPath());
    // An ASSERT, because the lines below index both entries.
    ASSERT_EQ(places.size(), 2);
    EXPECT_EQ(places[0], QDir::cleanPath(app.filePath("share/kestrel-room/Models")));
    EXPECT_EQ(places[1], *kr::AppFolders::dataHome() + "/KestrelRoom/Models");
    // Nothing beside the tests: the lookup says where it looked.
    const auto lookup = ModelFolders::find("asr");
    EXPECT_FALSE(lookup.folder);
    EXPECT_EQ(lookup.problem, ModelFolders::Problem::missing);
    EXPECT_EQ(lookup.searched, QStringList({places[0] + "/asr", places[1] + "/asr"}));
}

TEST(ModelFolders, TheFirstCompleteFolderIsTakenAndAnEarlierIncompleteOneIsReported) {
    QTemporaryDir dir;
    const QString a = dir.filePath("a"), b = dir.filePath("b"), c = dir.filePath("c");
    // Both b and c are complete, one with sharded weights and one with a single file, so only
    // their order in the list can decide for b.
    writeComplete(b + "/insight", true);
    writeComplete(c + "/insight");
    // a's folder lacks its weights and its tokenizer.
    write(a + "/insight/config.json");
    write(a + "/insight/tokenizer_config.json");
    auto lookup = ModelFolders::find("insight", {a, b, c});
    ASSERT_TRUE(lookup.folder);
    // The folder found comes back in canonical form, with symbolic links resolved, while
    // `searched` keeps the paths as they were given. The two can differ when the temporary folder
    // is reached through a link.
    EXPECT_EQ(*lookup.folder, QDir(b + "/insight").canonicalPath());
    EXPECT_EQ(lookup.problem, ModelFolders::Problem::none);
    // The search stops at the first complete folder, so c does not appear.
    EXPECT_EQ(lookup.searched, QStringList({a + "/insight", b + "/insight"}));

    // With b and c gone, a is the only folder that exists. Its incompleteness is reported in
    // preference to the other two being missing.
    QDir(b).removeRecursively();
    QDir(c).removeRecursively();
    lookup = ModelFolders::find("insight", {a, b, c});
    EXPECT_FALSE(lookup.folder);
    EXPECT_EQ(lookup.problem, ModelFolders::Problem::incomplete);
    EXPECT_EQ(lookup.problemFolder, a + "/insight");
    // Missing weights are reported under the single-file name, although an index of shards would
    // have served as well.
    EXPECT_EQ(lookup.problemFiles, QStringList({"tokenizer.json", "model.safetensors"}));
    EXPECT_EQ(lookup.searched.size(), 3);
}

TEST(ModelFolders, AFileThatCannotBeReadMakesTheFolderUnreadable) {
    // Root can read a file whatever its mode, so the missing read permission would have no effect
    // when the tests run as root.
    KR_RUN_UNPRIVILEGED();
    QTemporaryDir dir;
    const QString folder = dir.filePath("m/asr");
    writeComplete(folder);
    // setPermissions replaces the whole mode, so the file stays in place but loses its read
    // permission. The lookup must then say unreadable and not incomplete.
    QFile::setPermissions(folder + "/model.safetensors", QFile::WriteOwner);
    const auto lookup = ModelFolders::find("asr", {dir.filePath("m")});
    EXPECT_FALSE(lookup.folder);
    EXPECT_EQ(lookup.problem, ModelFolders::Problem::unreadable);
    EXPECT_EQ(lookup.problemFiles, QStringList({"model.safetensors"}));
}

TEST(ModelFolders, TheInstallCommandIsTheSourceTreesWithoutAnInstalledOne) {
    // The command comes back as a relative path, not resolved against the executable's folder.
    EXPECT_EQ(ModelFolders::installCommand(), "scripts/models");
}
