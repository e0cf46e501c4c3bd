/*
 * Settles the default paper size in points from three sources in falling order: an environment
 * variable, a configuration file and the region. systemDefault gathers these from the running
 * system and hands them to choose, which reads nothing itself and so gives the same answer for the
 * same arguments. A name from either of the first two goes through one table of known papers; a
 * name missing from it leads to the regional size.
 */
#include "KRDocuments/PaperSize.h"

#include <QFile>
#include <QPageSize>
#include <QStringList>
#include <utility>

namespace kr {

namespace {

QSizeF points(QPageSize::PageSizeId id) {
    return QPageSize(id).size(QPageSize::Point);
}

std::optional<QByteArray> readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // A paper name is a word; a few kilobytes hold any real file.
    return file.read(64 * 1024);
}

std::optional<QString> environment(const char* name) {
    if (!qEnvironmentVariableIsSet(name))
        return std::nullopt;
    return qEnvironmentVariable(name);
}

} // namespace

std::optional<QSizeF> PaperSize::named(const QString& name) {
    static const std::pair<const char*, QPageSize::PageSizeId> table[] = {
        {"a0", QPageSize::A0},
        {"a1", QPageSize::A1},
        {"a2", QPageSize::A2},
        {"a3", QPageSize::A3},
        {"a4", QPageSize::A4},
        {"a5", QPageSize::A5},
        {"a6", QPageSize::A6},
        {"a7", QPageSize::A7},
        {"b4", QPageSize::B4},
        {"b5", QPageSize::B5},
        {"c5", QPageSize::EnvelopeC5},
        {"dl", QPageSize::EnvelopeDL},
        {"letter", QPageSize::Letter},
        {"legal", QPageSize::Legal},
        {"executive", QPageSize::Executive},
        {"tabloid", QPageSize::Tabloid},
        {"11x17", QPageSize::Tabloid},
        {"ledger", QPageSize::Ledger},
        {"statement", QPageSize::Statement},
        {"halfletter", QPageSize::Statement},
        {"folio", QPageSize::FanFoldGermanLegal},
        {"quarto", QPageSize::Quarto},
    };
    // Table keys are lower case, so " A4 " is found as "a4"; the match is on the whole name, and
    // "a4 paper" finds nothing.
    const QString key = name.trimmed().toLower();
    for (const auto& [paper, id] : table)
        if (key == QLatin1String(paper))
            return points(id);
    return std::nullopt;
}

// The first word of the first line that is neither blank nor a comment: "# local\n\n letter x"
// gives "letter". Later lines are never looked at, even when that word names no known paper.
std::optional<QString> PaperSize::configuredName(const QByteArray& configuration) {
    for (const QByteArray& raw : configuration.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        // simplified() turns tabs and repeated spaces into single spaces, so splitting at a space
        // is enough.
        return QString::fromUtf8(line.simplified().split(' ').first());
    }
    return std::nullopt;
}

QSizeF PaperSize::regionalDefault(QLocale::Territory territory) {
    const bool letter = territory == QLocale::UnitedStates || territory == QLocale::Canada;
    return points(letter ? QPageSize::Letter : QPageSize::A4);
}

QSizeF PaperSize::choose(const std::optional<QString>& variable,
                         const std::optional<QByteArray>& configuration,
                         QLocale::Territory territory) {
    // As the paper library does: a variable that is set decides, even when it
    // names no paper this program knows.
    std::optional<QString> name =
        variable && !variable->trimmed().isEmpty() ? variable : std::nullopt;
    // The configuration counts only when the variable is absent or blank. With the variable "foo",
    // a file saying "letter" and a German territory, the result is A4.
    if (!name && configuration)
        name = configuredName(*configuration);
    if (name)
        if (const auto size = named(*name))
            return *size;
    return regionalDefault(territory);
}

QSizeF PaperSize::systemDefault() {
    const auto variable = environment("PAPERSIZE");
    std::optional<QByteArray> configuration;
    // The same blank test as in choose, so the file is opened only when its content can matter. A
    // file that cannot be opened leaves the configuration empty, and the region decides.
    if (!variable || variable->trimmed().isEmpty()) {
        const auto named = environment("PAPERCONF");
        configuration =
            readFile(named && !named->isEmpty() ? *named : QStringLiteral("/etc/papersize"));
    }
    return choose(variable, configuration, QLocale::system().territory());
}

} // namespace kr
