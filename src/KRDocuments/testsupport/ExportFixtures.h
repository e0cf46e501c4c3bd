#pragma once

// Documents and languages the export tests share.

#include "KRDocuments/TranscriptExport.h"
#include "KRInference/ContentWords.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <optional>

namespace kr::test {

// English words, a US locale and UTC, so dates read the same on every machine.
inline const TranscriptExport::Language& englishUTC() {
    static const TranscriptExport::Language language{ContentWords::english(),
                                                     QStringLiteral("en-US"), QStringLiteral("UTC"),
                                                     QStringLiteral("Kestrel Room Session")};
    return language;
}

inline const TranscriptExport::Language& germanBerlin() {
    static const TranscriptExport::Language language{ContentWords::de(), QStringLiteral("de-DE"),
                                                     QStringLiteral("Europe/Berlin"),
                                                     QStringLiteral("Kestrel Room Session")};
    return language;
}

// A recorded planning meeting with a briefing, a transcript grouped into three
// paragraphs while it was recorded, and a German translation whose briefing
// has one block fewer than the original.
inline TranscriptExport::Document planningMeeting() {
    TranscriptExport::Document d;
    d.title = QStringLiteral("Quarterly planning: budget / hiring");
    d.date = Date::fromUnixSeconds(1709649000); // 2024-03-05 14:30 UTC
    d.duration = 3725.4;
    d.transcript = QStringLiteral(
        "Good afternoon everyone. Let's start with the budget. It grew by ten percent.\n\n"
        "Anna will send the revised table by Friday. Ben asked about hiring.\n\n"
        "We agreed to open two roles in April. Thanks, see you next week.");
    d.paragraphStarts = {0.0, 95.5, 2100.0};
    d.briefing = QStringLiteral(
        "## Summary\n\n"
        "The team reviewed the **budget**, which grew by ten percent, and agreed on hiring.\n\n"
        "## Action Items\n\n"
        "- Anna sends the revised | budget table by Friday\n"
        "- Ben drafts the two role descriptions\n\n"
        "## Decisions\n\n"
        "1. Two roles open in April\n");
    d.translatedTranscript = QStringLiteral(
        "Guten Tag allerseits. Beginnen wir mit dem Budget. Es ist um zehn Prozent gestiegen.\n\n"
        "Anna schickt die überarbeitete Tabelle bis Freitag. Ben fragte nach Einstellungen.\n\n"
        "Wir haben beschlossen, im April zwei Stellen auszuschreiben. Danke, bis nächste Woche.");
    d.translatedBriefing = QStringLiteral(
        "## Zusammenfassung\n\n"
        "Das Team prüfte das **Budget**, das um zehn Prozent stieg, und einigte sich auf "
        "Einstellungen.\n\n"
        "## Aufgaben\n\n"
        "- Anna schickt die überarbeitete | Budgettabelle bis Freitag\n"
        "- Ben entwirft die beiden Stellenbeschreibungen\n");
    d.targetLanguage = QStringLiteral("de");
    return d;
}

// What was said and nothing else: a title, a transcript and, when given, its
// German translation, exported with the transcript alone (and the translation
// when there is one), no briefing and no notice.
struct SpokenRow {
    const char* name;
    QString title;
    QString transcript;
    std::optional<QString> translation = std::nullopt;

    TranscriptExport::Document document() const {
        TranscriptExport::Document d;
        d.title = title;
        d.date = Date::fromUnixSeconds(1709649000);
        d.duration = 61;
        d.transcript = transcript;
        d.translatedTranscript = translation;
        if (translation)
            d.targetLanguage = QStringLiteral("de");
        return d;
    }
    TranscriptExport::Options options() const {
        return {true, false, translation.has_value(), false};
    }
};

inline TranscriptExport::Options everything(bool translation = false) {
    return {true, true, translation, true};
}

inline QString goldenPath(const QString& name) {
    return QStringLiteral(KR_SOURCE_DIR "/src/KRDocuments/tests/goldens/") + name;
}

// The golden file's bytes; with KR_UPDATE_GOLDENS=1 in the environment the
// file is first written from `actual` (then review the difference by hand).
inline QByteArray golden(const QString& name, const QByteArray& actual) {
    QFile file(goldenPath(name));
    if (qEnvironmentVariableIntValue("KR_UPDATE_GOLDENS") == 1 && file.open(QIODevice::WriteOnly)) {
        file.write(actual);
        file.close();
    }
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

} // namespace kr::test
