// The committed legal files: the English Markdown written by the export step,
// and the third-party table with its licence texts.
#include "KRCore/InterfaceLanguage.h"
#include "KRCore/Messages.h"
#include "KRDocuments/LegalDocument.h"
#include "KRDocuments/ThirdPartyNotices.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using kr::LegalDocument;
using kr::ThirdPartyNotices;
using kr::ThirdPartyNoticesError;

namespace {

// KR_SOURCE_DIR must expand to a string literal, as QStringLiteral takes nothing else. With the
// source folder fixed at compile time, these tests read the checkout whatever the working
// directory is.
const QString sourceDir = QStringLiteral(KR_SOURCE_DIR);
// Built from sourceDir, so it has to stay below it: constants of one file are initialized in the
// order they are written.
const QString legalDir = sourceDir + QStringLiteral("/resources/legal");

// A file that cannot be opened gives an empty string, the same as an empty file, so callers that
// care must check for it. The file is opened without the Text flag, so carriage returns stay in
// the result.
QString readText(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// The text of one "License:" paragraph of a Debian machine-readable copyright
// file: its continuation lines with their first space removed and "." lines
// as empty lines.
QString copyrightParagraph(const QString& path, const QString& name) {
    const QStringList lines = readText(path).split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // The whole line has to match after trimming, so a search for "MIT" does not stop at
        // "License: MIT or GPL".
        if (lines[i].trimmed() != "License: " + name)
            continue;
        QStringList out;
        for (qsizetype j = i + 1; j < lines.size(); ++j) {
            const QString& line = lines[j];
            // A continuation line starts with a space or tab. The first line without one, an empty
            // line included, ends the paragraph.
            if (!line.startsWith(' ') && !line.startsWith('\t'))
                break;
            // Only one space goes, so deeper indentation inside the licence survives. A line that
            // starts with a tab is kept whole.
            const QString text = line.startsWith(' ') ? line.mid(1) : line;
            out.append(text.trimmed() == "." ? QString() : text);
        }
        // The same "License:" line can also stand without text under a "Files:" entry. That gives
        // no lines here, so the search goes on to a later paragraph that holds the text.
        if (!out.isEmpty())
            return out.join('\n');
    }
    // An empty result means that no paragraph of that name has any text; the caller asserts
    // against it, since every text ends with the empty string.
    return {};
}

// Evens out layout that does not change the wording: spaces and tabs at each line's end, then all
// white space around the whole text, which includes the indentation of its first line.
QString withoutTrailingSpaces(const QString& text) {
    QStringList lines = text.split('\n');
    for (QString& line : lines) {
        while (line.endsWith(' ') || line.endsWith('\t'))
            line.chop(1);
    }
    return lines.join('\n').trimmed();
}

// What the build files find: find_package names, pkg-config modules and
// find_library names of every CMake file of the project.
QSet<QString> dependenciesOfTheBuild() {
    QStringList files = {sourceDir + "/CMakeLists.txt"};
    for (const QString& folder : {QString("/src"), QString("/cmake"), QString("/bench")}) {
        // The name filters apply in every subfolder, so a new CMakeLists.txt or .cmake file below
        // these three folders is read without a change here.
        QDirIterator it(sourceDir + folder, {"CMakeLists.txt", "*.cmake"}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            files.append(it.next());
    }
    static const QRegularExpression findPackage(R"(find_package\s*\(\s*([A-Za-z0-9_]+))");
    // The capture runs to the first closing parenthesis and may span several lines, because a
    // negated character class also matches line breaks.
    static const QRegularExpression pkgModules(R"(pkg_check_modules\s*\(([^)]*)\))");
    static const QRegularExpression findLibrary(
        R"(find_library\s*\(\s*\w+\s+(?:NAMES\s+)?([^)]*)\))");
    // Option words that can stand among the names. They are skipped in a pkg_check_modules call,
    // but end the list of names in a find_library call.
    static const QSet<QString> keywords = {"REQUIRED",        "QUIET",
                                           "IMPORTED_TARGET", "GLOBAL",
                                           "NO_CMAKE_PATH",   "NO_CMAKE_ENVIRONMENT_PATH",
                                           "NAMES",           "PATHS",
                                           "HINTS",           "NO_DEFAULT_PATH"};
    QSet<QString> found;
    for (const QString& file : files) {
        const QString text = readText(file);
        for (auto m = findPackage.globalMatch(text); m.hasNext();)
            found.insert(m.next().captured(1));
        for (auto m = pkgModules.globalMatch(text); m.hasNext();) {
            // The first word is the variable prefix; the rest are modules,
            // possibly with a version condition.
            QStringList words = m.next().captured(1).simplified().split(' ', Qt::SkipEmptyParts);
            if (!words.isEmpty())
                words.removeFirst();
            for (QString word : words) {
                // Cuts a version condition off the module: for "SODIUM REQUIRED libsodium>=1.0"
                // the prefix SODIUM is already gone, REQUIRED is a keyword, and "libsodium>=1.0"
                // becomes "libsodium".
                word = word.section(QRegularExpression("[<>=]"), 0, 0);
                if (!keywords.contains(word) && !word.isEmpty())
                    found.insert(word);
            }
        }
        for (auto m = findLibrary.globalMatch(text); m.hasNext();) {
            for (const QString& word : m.next().captured(1).simplified().split(' ')) {
                // Names come before the first option, and what follows may be folders. "FOO_LIB
                // NAMES foo foo2 PATHS /opt" yields foo and foo2; the pattern has already consumed
                // FOO_LIB and NAMES.
                if (keywords.contains(word))
                    break;
                found.insert(word);
            }
        }
    }
    return found;
}

} // namespace

TEST(LegalResources, CommittedEnglishFilesAreTheExportStepsOutput) {
    for (LegalDocument document : LegalDocument::published()) {
        const QString path = legalDir + "/en/" + document.markdownFilename();
        SCOPED_TRACE(path.toStdString());
        QFile file(path);
        // A missing file ends the whole test here, so later documents are not compared until it
        // exists.
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "run the export-legal build target";
        // Compares bytes, so line endings and the final newline count too. EXPECT_TRUE around ==
        // keeps a failure from printing two whole documents.
        EXPECT_TRUE(file.readAll() == document.markdown().toUtf8())
            << "out of date: run the export-legal build target";
    }
}

TEST(LegalResources, ThirdPartyTableLoadsAndResolves) {
    const ThirdPartyNotices notices = ThirdPartyNotices::load(legalDir);
    EXPECT_FALSE(notices.libraries().isEmpty());
    // A fixed number on purpose of the check: adding or removing a model in the table means
    // changing it here as well.
    EXPECT_EQ(notices.models().size(), 3);
    // The embedded table is the committed one.
    EXPECT_EQ(ThirdPartyNotices::builtIn().libraries().size(), notices.libraries().size());
    EXPECT_EQ(ThirdPartyNotices::builtIn().requiredTexts(), notices.requiredTexts());
    // Every text the table holds is one some component needs.
    QStringList all;
    for (const auto& text : notices.texts())
        all.append(text.id);
    QStringList required = notices.requiredTexts();
    // The order in the table and the order of need may differ, so both are sorted. Comparing lists
    // rather than sets also notices an id that one side holds twice.
    std::sort(all.begin(), all.end());
    std::sort(required.begin(), required.end());
    EXPECT_EQ(all, required);
}

TEST(LegalResources, EveryLibraryTheBuildFindsHasANotice) {
    // Found by the build but not part of what ships: test and build tools, the
    // system's own C library threads, and xcb, which only the whole-application
    // tests link (to close a window as a window manager does).
    const QSet<QString> buildOnly = {"GTest",   "GMock",   "Git",       "PkgConfig",
                                     "Threads", "Python3", "benchmark", "xcb"};
    QSet<QString> listed;
    const ThirdPartyNotices notices = ThirdPartyNotices::load(legalDir);
    for (const auto& library : notices.libraries()) {
        // The links are names as the build files spell them. One entry may carry several, so one
        // notice can cover several build names.
        for (const QString& name : library.links)
            listed.insert(name);
    }
    const QSet<QString> found = dependenciesOfTheBuild();
    // Two names known to be in the build. If the patterns or the source folder stopped matching,
    // the set would be empty and the loop below would pass without checking anything.
    EXPECT_TRUE(found.contains("Qt6"));
    EXPECT_TRUE(found.contains("libsodium"));
    for (const QString& name : found) {
        if (buildOnly.contains(name))
            continue;
        // The check runs one way: a name in the table that the build does not find is no failure.
        EXPECT_TRUE(listed.contains(name))
            << name.toStdString() << " is linked but missing from resources/legal/third-party.json";
    }
}

TEST(LegalResources, LicenceTextsAreDebiansWhereThisSystemHasThem) {
    int compared = 0;
    const ThirdPartyNotices notices = ThirdPartyNotices::load(legalDir);
    for (const auto& text : notices.texts()) {
        SCOPED_TRACE(text.id.toStdString());
        // Each text must name its source even on a system that lacks the file; only the comparison
        // below depends on the file being there.
        EXPECT_FALSE(text.source.isEmpty());
        if (!QFile::exists(text.source))
            continue;
        if (text.paragraph.isEmpty()) {
            EXPECT_EQ(text.content, readText(text.source));
        } else {
            const QString paragraph = copyrightParagraph(text.source, text.paragraph);
            ASSERT_FALSE(paragraph.isEmpty());
            // Only the end has to match, so a committed text may open with lines of its own ahead
            // of Debian's paragraph.
            EXPECT_TRUE(
                withoutTrailingSpaces(text.content).endsWith(withoutTrailingSpaces(paragraph)));
        }
        ++compared;
    }
    // Without this, a system that has none of the sources would report a pass although nothing was
    // compared.
    if (compared == 0)
        GTEST_SKIP() << "no Debian licence files on this system";
}

TEST(LegalResources, NoticesClausesFollowTheTable) {
    const ThirdPartyNotices notices = ThirdPartyNotices::load(legalDir);
    const auto clauses = notices.clauses();
    // The checks below index the first three clauses directly: introduction, models, libraries.
    // Five leaves room for at least two licence texts after them.
    ASSERT_GE(clauses.size(), 5);
    EXPECT_EQ(clauses[0].title, "About these notices");
    EXPECT_EQ(clauses[1].title, "Bundled models");
    EXPECT_TRUE(clauses[1].body.startsWith("Model weights shipped inside the app:\n\n• "));
    // The first bullet also follows an empty line, after the introductory sentence, so the count
    // equals the number of models rather than one less.
    EXPECT_EQ(clauses[1].body.count("\n\n• "), notices.models().size());
    EXPECT_TRUE(clauses[1].body.contains("quantized to 4 bits"));
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(clauses[i].monospaced);

    // Libraries grouped under their licence's name, one bullet line each.
    const QString& libraries = clauses[2].body;
    for (const auto& library : notices.libraries())
        EXPECT_TRUE(libraries.contains("• " + library.name + " — " + library.copyright))
            << library.name.toStdString();
    // The first group has nothing before it, hence startsWith; the groups checked next must each
    // follow an empty line.
    EXPECT_TRUE(libraries.startsWith("GNU Lesser General Public License, version 3:\n• Qt 6"));
    EXPECT_TRUE(libraries.contains("\n\nApache License, Version 2.0:\n• "));
    EXPECT_TRUE(libraries.contains("\n\nMIT License:\n• "));
    EXPECT_FALSE(libraries.contains("GoogleTest"));

    // Then every needed licence text, whole and monospaced.
    QStringList titles;
    for (qsizetype i = 3; i < clauses.size(); ++i) {
        EXPECT_TRUE(clauses[i].monospaced) << clauses[i].title.toStdString();
        titles.append(clauses[i].title);
    }
    for (const char* title :
         {"GNU Lesser General Public License, version 3", "GNU General Public License, version 3",
          "Apache License, Version 2.0", "MIT License", "ISC License (libsodium)",
          "GNU Lesser General Public License, version 2.1", "Unicode License (ICU)"})
        EXPECT_TRUE(titles.contains(title)) << title;
    // LGPL 3 is read together with the GPL 3 it amends, which follows it.
    EXPECT_EQ(titles.indexOf("GNU General Public License, version 3"),
              titles.indexOf("GNU Lesser General Public License, version 3") + 1);
    const auto mit = std::find_if(clauses.begin(), clauses.end(),
                                  [](const auto& c) { return c.title == "MIT License"; });
    // Has to be an assertion, because the iterator is dereferenced right after it.
    ASSERT_NE(mit, clauses.end());
    EXPECT_TRUE(mit->body.startsWith("The components listed above under this licence are covered "
                                     "by the following text."));
    EXPECT_TRUE(mit->body.contains("\n\nPermission is hereby granted, free of charge"));
    EXPECT_FALSE(mit->body.endsWith('\n'));
}

TEST(LegalResources, BrokenTablesAreRefusedWithTheirReason) {
    struct Case {
        const char* name;
        const char* table;
        ThirdPartyNoticesError::Kind kind;
    };
    using Kind = ThirdPartyNoticesError::Kind;
    // Each table is meant to break one thing. The second lacks "models", the third uses a licence
    // id that "licences" does not hold, the fourth a text id that "texts" does not hold, and the
    // fifth names a file that the temporary folder does not contain.
    const Case cases[] = {
        {"not JSON", "{", Kind::unreadableTable},
        {"missing list", R"({"licences": [], "texts": [], "libraries": []})",
         Kind::unreadableTable},
        {"unknown licence",
         R"({"licences": [], "texts": [], "models": [],
             "libraries": [{"name": "x", "copyright": "c", "licence": "MIT"}]})",
         Kind::unknownLicence},
        {"unknown text",
         R"({"licences": [{"id": "MIT", "name": "MIT License", "texts": ["MIT"]}], "texts": [],
             "libraries": [], "models": []})",
         Kind::unknownText},
        {"missing text file",
         R"({"licences": [], "libraries": [], "models": [],
             "texts": [{"id": "MIT", "title": "MIT License", "file": "licenses/none.txt"}]})",
         Kind::unreadableText},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        QFile file(dir.filePath("third-party.json"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.table);
        // Closing writes out the buffered bytes; load opens the file by its path and could
        // otherwise see an empty table.
        file.close();
        // A try block instead of EXPECT_THROW, because the kind inside the error is checked too.
        // The failure line is reached only if load returns.
        try {
            ThirdPartyNotices::load(dir.path());
            ADD_FAILURE() << c.name << ": accepted";
        } catch (const ThirdPartyNoticesError& error) {
            EXPECT_EQ(error.kind(), c.kind) << c.name;
        }
    }
    // A folder with no table at all must be refused as well, not read as an empty table.
    QTemporaryDir empty;
    EXPECT_THROW(ThirdPartyNotices::load(empty.path()), ThirdPartyNoticesError);
}

TEST(LegalResources, InterfaceTextsAreTranslatedAndNameTheDocumentsAsTheyAreTitled) {
    const QStringList keys = {
        "Welcome to Kestrel Room",
        "Review the Terms of Use and Privacy Policy.",
        "By clicking Agree, you accept the Terms of Use and Privacy Policy.",
        "Agree",
        "Decline",
        "Legal",
        "Terms of Use",
        "Privacy Policy",
        "Third-Party Notices",
    };
    for (const QString& code : kr::InterfaceLanguage::shippedCodes()) {
        SCOPED_TRACE(code.toStdString());
        const kr::MessageTable table(code);
        for (const QString& key : keys) {
            // The English text is itself the key. In other languages it must differ, so a
            // translation that happens to be spelled like the English also fails here.
            if (code == "en")
                EXPECT_EQ(table.lookup(key), key);
            else
                EXPECT_NE(table.lookup(key), key) << key.toStdString();
        }
        // The menu items and buttons that open a document use the document's
        // own translated title.
        EXPECT_EQ(table.lookup("Terms of Use"),
                  LegalDocument(LegalDocument::terms).contentsFor(code).title);
        EXPECT_EQ(table.lookup("Privacy Policy"),
                  LegalDocument(LegalDocument::privacy).contentsFor(code).title);
    }
}
