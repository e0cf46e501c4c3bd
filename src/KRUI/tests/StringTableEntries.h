#pragma once

#include <QDir>
#include <QString>
#include <QTranslator>

namespace kr::test {

// Whether one of the embedded string tables of a language has an entry for the
// key. Unlike comparing a lookup with its key, this also holds for words that
// read the same in both languages ("Briefing" in German).
inline bool hasStringTableEntry(const QString& languageCode, const QString& key) {
    const QString suffix = QLatin1Char('_') + languageCode + QStringLiteral(".qm");
    const QDir folder(QStringLiteral(":/translations"));
    for (const QString& name : folder.entryList(QDir::Files)) {
        if (!name.endsWith(suffix))
            continue;
        QTranslator translator;
        if (translator.load(folder.filePath(name)) &&
            !translator.translate("KestrelRoom", key.toUtf8().constData()).isEmpty())
            return true;
    }
    return false;
}

} // namespace kr::test
