#pragma once

// Pairs of a stored session and its next version, each with what
// SessionChanges::between must find: the table of the change tests and of the
// stores' "saving what changed equals saving whole".

#include "KRPersistence/SessionChanges.h"
#include "StoreTestSupport.h"

#include <QString>
#include <functional>
#include <vector>

namespace kr::test {

struct SessionChangeCase {
    const char* name;
    Session stored;
    Session next;
    SessionChanges expected;
};

// The cases for a session with this id.
inline std::vector<SessionChangeCase> sessionChangeCases(const QUuid& id) {
    const auto with = [&](const std::function<void(Session&)>& change,
                          const Session& base = fullSession(QUuid(), 0)) {
        Session s{.id = id,
                  .date = Date{50},
                  .title = base.title,
                  .transcript = base.transcript,
                  .audioFileName = base.audioFileName,
                  .duration = base.duration,
                  .paragraphStarts = base.paragraphStarts,
                  .deletedAt = base.deletedAt,
                  .isPending = base.isPending,
                  .briefings = base.briefings,
                  .translationSource = base.translationSource,
                  .translationTarget = base.translationTarget,
                  .translatedTranscript = base.translatedTranscript,
                  .translatedBriefings = base.translatedBriefings,
                  .translatedTranscriptRefined = base.translatedTranscriptRefined,
                  .translatedBriefingsRefined = base.translatedBriefingsRefined,
                  .detectedType = base.detectedType,
                  .spokenLanguage = base.spokenLanguage};
        change(s);
        return s;
    };
    const auto transcript = [&](const QString& text) {
        return with([&](Session& s) { s.transcript = text; });
    };
    const auto spliced = [](qsizetype kept, qsizetype stored, const QString& tail) {
        SessionChanges c;
        c.fields = SessionChanges::transcript;
        c.keptBytes = kept;
        c.storedBytes = stored;
        c.tail = tail;
        return c;
    };
    const auto only = [](std::uint32_t fields) {
        SessionChanges c;
        c.fields = fields;
        return c;
    };
    // A lone surrogate's bytes as the encoder writes them.
    const qsizetype lone = QString(QChar(0xD800)).toUtf8().size();
    SessionChanges briefings = only(SessionChanges::briefings);
    briefings.briefingKinds = {QStringLiteral("actions"), QStringLiteral("auto"),
                               QStringLiteral("new")};
    return {
        {"nothing", transcript("Same."), transcript("Same."), {}},
        {"an appended tail", transcript("Hello world."), transcript("Hello world. More."),
         spliced(12, 12, QStringLiteral(" More."))},
        {"a rewritten tail", transcript("One. Tow."), transcript("One. Two."),
         spliced(6, 9, QStringLiteral("wo."))},
        {"an emoji at the boundary", transcript(QString::fromUtf8("a\U0001F44D")),
         transcript(QString::fromUtf8("a\U0001F44E")),
         spliced(1, 5, QString::fromUtf8("\U0001F44E"))},
        {"a combining mark at the boundary", transcript(QStringLiteral("cafe")),
         transcript(QString::fromUtf8("cafe\u0301s")), spliced(4, 4, QString::fromUtf8("\u0301s"))},
        {"another normalisation of the same text", transcript(QString::fromUtf8("caf\u00e9")),
         transcript(QString::fromUtf8("cafe\u0301")), spliced(3, 5, QString::fromUtf8("e\u0301"))},
        {"empty, then text", transcript(QString()), transcript(QStringLiteral("Hi.")),
         spliced(0, 0, QStringLiteral("Hi."))},
        {"text, then shorter", transcript(QStringLiteral("Hello there")),
         transcript(QStringLiteral("Hello")), spliced(5, 11, QString())},
        {"a lone surrogate before the tail",
         transcript(QStringLiteral("x") + QChar(0xD800) + QStringLiteral("y")),
         transcript(QStringLiteral("x") + QChar(0xD800) + QStringLiteral("yz")),
         spliced(2 + lone, 2 + lone, QStringLiteral("z"))},
        {"a transcript with U+0000 is spliced like any other",
         transcript(QStringLiteral("a") + QChar(0) + QStringLiteral("b")),
         transcript(QStringLiteral("a") + QChar(0) + QStringLiteral("bc")),
         spliced(3, 3, QStringLiteral("c"))},
        {"U+0000 in the tail", transcript(QString::fromUtf8("\u00e9t\u00e9")),
         transcript(QString::fromUtf8("\u00e9t\u00e9") + QChar(0) + QString::fromUtf8("\u00e0")),
         spliced(5, 5, QString(QChar(0)) + QString::fromUtf8("\u00e0"))},
        {"a rewritten tail after U+0000",
         transcript(QStringLiteral("x") + QChar(0) + QStringLiteral("yz")),
         transcript(QStringLiteral("x") + QChar(0) + QStringLiteral("yw")),
         spliced(3, 4, QStringLiteral("w"))},
        {"no language, then one", with([](Session& s) { s.spokenLanguage.reset(); }),
         with([](Session& s) { s.spokenLanguage = QStringLiteral("de"); }),
         only(SessionChanges::spokenLanguage)},
        {"a snapshot's duration and paragraphs", with([](Session&) {}), with([](Session& s) {
             s.duration = 75;
             s.paragraphStarts.push_back(60);
         }),
         only(SessionChanges::duration | SessionChanges::paragraphStarts)},
        {"briefings changed, removed and added", with([](Session& s) {
             s.briefings = {{QStringLiteral("auto"), QStringLiteral("A")},
                            {QStringLiteral("actions"), QStringLiteral("B")},
                            {QStringLiteral("x"), QStringLiteral("X")}};
         }),
         with([](Session& s) {
             s.briefings = {{QStringLiteral("auto"), QStringLiteral("A2")},
                            {QStringLiteral("x"), QStringLiteral("X")},
                            {QStringLiteral("new"), QStringLiteral("N")}};
         }),
         briefings},
        {"saved, named and put among the deleted", with([](Session&) {}), with([](Session& s) {
             s.isPending = false;
             s.title = QStringLiteral("Named");
             s.deletedAt = Date{900};
             s.audioFileName.reset();
         }),
         only(SessionChanges::isPending | SessionChanges::title | SessionChanges::deletedAt |
              SessionChanges::audioFileName)},
        {"the translation", with([](Session&) {}), with([](Session& s) {
             s.translationSource = QStringLiteral("en");
             s.translationTarget = QStringLiteral("fr");
             s.translatedTranscript = QStringLiteral("Premier.");
             s.translatedBriefings = {{QStringLiteral("auto"), QStringLiteral("Résumé")}};
             s.translatedTranscriptRefined = false;
             s.translatedBriefingsRefined = {{QStringLiteral("auto"), false}};
             s.detectedType = QStringLiteral("interview");
         }),
         only(SessionChanges::translationSource | SessionChanges::translationTarget |
              SessionChanges::translatedTranscript | SessionChanges::translatedBriefings |
              SessionChanges::translatedTranscriptRefined |
              SessionChanges::translatedBriefingsRefined | SessionChanges::detectedType)},
    };
}

// Whether two records hold the same fields, unit by unit, whatever their ids.
inline bool sameFields(const Session& a, const Session& b) {
    return a.date.secondsSinceReference == b.date.secondsSinceReference && a.title == b.title &&
           a.transcript == b.transcript && a.audioFileName == b.audioFileName &&
           a.duration == b.duration && a.paragraphStarts == b.paragraphStarts &&
           a.deletedAt.has_value() == b.deletedAt.has_value() &&
           (!a.deletedAt ||
            a.deletedAt->secondsSinceReference == b.deletedAt->secondsSinceReference) &&
           a.isPending == b.isPending && a.briefings == b.briefings &&
           a.translationSource == b.translationSource &&
           a.translationTarget == b.translationTarget &&
           a.translatedTranscript == b.translatedTranscript &&
           a.translatedBriefings == b.translatedBriefings &&
           a.translatedTranscriptRefined == b.translatedTranscriptRefined &&
           a.translatedBriefingsRefined == b.translatedBriefingsRefined &&
           a.detectedType == b.detectedType && a.spokenLanguage == b.spokenLanguage;
}

} // namespace kr::test
