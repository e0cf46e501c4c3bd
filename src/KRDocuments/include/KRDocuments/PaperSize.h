#pragma once

#include <QByteArray>
#include <QLocale>
#include <QSizeF>
#include <QString>
#include <optional>

namespace kr {

// The user's default paper, in points, found the way the system's paper
// library finds it: the PAPERSIZE variable, else the first name in the file
// PAPERCONF names, else in /etc/papersize; without a name it knows, A4, or US
// Letter in the United States and Canada.
class PaperSize {
public:
    PaperSize() = delete;

    static QSizeF systemDefault();

    // The choice from what was read: the variable's value, the configuration
    // file's contents and the user's region.
    static QSizeF choose(const std::optional<QString>& variable,
                         const std::optional<QByteArray>& configuration,
                         QLocale::Territory territory);
    // The first paper name of a configuration file: the first word of the
    // first line that is neither empty nor a comment.
    static std::optional<QString> configuredName(const QByteArray& configuration);
    // A paper name ("a4", "Letter", ...) in points; nothing for a name the
    // paper library would not know.
    static std::optional<QSizeF> named(const QString& name);
    static QSizeF regionalDefault(QLocale::Territory territory);
};

} // namespace kr
