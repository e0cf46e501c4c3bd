#pragma once

#include "KRPersistence/Session.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QUuid>
#include <optional>
#include <vector>

namespace kr::test {

// A session with the given identity and everything else empty or absent.
inline Session makeSession(const QUuid& id, double date, const QString& title = QStringLiteral("T"),
                           const QString& transcript = QString(),
                           std::optional<QString> audioFileName = std::nullopt,
                           TextMap briefings = {}) {
    return Session{.id = id,
                   .date = Date{date},
                   .title = title,
                   .transcript = transcript,
                   .audioFileName = std::move(audioFileName),
                   .briefings = std::move(briefings)};
}

// A session with every field set.
inline Session fullSession(const QUuid& id, double date) {
    return Session{
        .id = id,
        .date = Date{date},
        .title = QStringLiteral("Weekly sync"),
        .transcript = QStringLiteral("First paragraph.\n\nSecond paragraph."),
        .audioFileName = QStringLiteral("rec.wav"),
        .duration = 61.5,
        .paragraphStarts = {0.0, 30.25},
        .deletedAt = Date{date + 100},
        .isPending = true,
        .briefings = {{QStringLiteral("auto"), QStringLiteral("Summary")},
                      {QStringLiteral("actions"), QStringLiteral("Do things")}},
        .translationSource = QStringLiteral(""),
        .translationTarget = QStringLiteral("de"),
        .translatedTranscript = QStringLiteral("Erster Absatz."),
        .translatedBriefings = {{QStringLiteral("auto"), QStringLiteral("Zusammenfassung")}},
        .translatedTranscriptRefined = true,
        .translatedBriefingsRefined = {{QStringLiteral("auto"), true}},
        .detectedType = QStringLiteral("meeting"),
        .spokenLanguage = QStringLiteral("en")};
}

inline std::vector<double> dates(const std::vector<Session>& sessions) {
    std::vector<double> out;
    for (const auto& s : sessions)
        out.push_back(s.date.secondsSinceReference);
    return out;
}

inline bool touch(const QString& path, const QByteArray& bytes = "RIFF") {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Changes one byte of the Insight table's schema text in a closed store file:
// its "kind" column becomes "kine". SQLite's integrity check passes such a
// file; every fetch of the insights fails.
inline bool renameInsightColumnInFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite))
        return false;
    const QByteArray bytes = f.readAll();
    const qsizetype table = bytes.indexOf("CREATE TABLE \"Insight\"");
    const qsizetype column = table < 0 ? -1 : bytes.indexOf("\"kind\"", table);
    return column >= 0 && f.seek(column + 4) && f.write("e", 1) == 1;
}

} // namespace kr::test
