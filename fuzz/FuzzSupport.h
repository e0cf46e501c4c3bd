#pragma once

// What the fuzz targets share: the input as the types the readers take, a
// scratch folder for readers of files, splitting one input into several
// files, and a stop that libFuzzer reports as a finding when a reader breaks
// a promise without crashing.
#include "KRCore/JsonNesting.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace kr::fuzz {

inline QByteArray bytes(const std::uint8_t* data, std::size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

inline std::string text(const std::uint8_t* data, std::size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

// A promise broken on this input: libFuzzer keeps the input as a crasher.
[[noreturn]] inline void broken(const char* what) {
    std::fprintf(stderr, "fuzz target: %s\n", what);
    std::abort();
}

inline void expect(bool holds, const char* what) {
    if (!holds)
        broken(what);
}

// For a reader of JSON that took `text`: what nests deeper than every such
// reader's limit is refused, never read.
inline void expectWithinNesting(std::string_view text, const char* what) {
    expect(!json_nesting::nestsDeeperThan(text), what);
}

// The parts of an input separated by lines "--8<--": lets one input carry
// several files whose bytes the mutations reach alike. Always `count` parts,
// the missing ones empty.
inline std::vector<std::string> parts(const std::uint8_t* data, std::size_t size,
                                      std::size_t count) {
    static constexpr std::string_view separator = "\n--8<--\n";
    std::vector<std::string> out;
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    while (out.size() + 1 < count) {
        const auto at = rest.find(separator);
        if (at == std::string_view::npos)
            break;
        out.emplace_back(rest.substr(0, at));
        rest.remove_prefix(at + separator.size());
    }
    out.emplace_back(rest);
    out.resize(count);
    return out;
}

// One folder for the life of the process; its files are written over for
// every input.
inline const QString& scratchFolder() {
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/kr-fuzz-XXXXXX"));
    static const QString path = dir.isValid() ? dir.path() : QString();
    if (path.isEmpty())
        broken("no scratch folder");
    return path;
}

// Writes `content` to `name` (a path relative to the scratch folder); gives
// the file's path.
inline QString writeScratch(const QString& name, const QByteArray& content) {
    const QString path = scratchFolder() + u'/' + name;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(content) != content.size())
        broken("cannot write the scratch file");
    return path;
}

// An empty folder of that name in the scratch folder.
inline QString freshScratchFolder(const QString& name) {
    const QString path = scratchFolder() + u'/' + name;
    QDir(path).removeRecursively();
    QDir().mkpath(path);
    return path;
}

} // namespace kr::fuzz
