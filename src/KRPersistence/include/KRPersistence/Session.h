#pragma once

#include "KRCore/Identifiers.h"

#include <QByteArray>
#include <QString>
#include <QUuid>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

namespace kr {

// Briefing text (or refinement flag) by briefing kind.
using TextMap = std::map<QString, QString>;
using FlagMap = std::map<QString, bool>;

// The list row of a session: what the library list and the pending-session
// checks need, without transcript, briefings or translations. An aggregate,
// made with designated initializers; a field not named is empty, absent, 0 or
// false.
struct SessionSummary {
    QUuid id{};
    Date date{};
    QString title{};
    std::optional<QString> audioFileName{};
    double duration = 0;
    std::optional<Date> deletedAt{};
    bool isPending = false;
    std::optional<QString> detectedType{};

    // Texts compare by canonical equivalence; numbers numerically (NaN is never equal).
    friend bool operator==(const SessionSummary& a, const SessionSummary& b);
};

// Everything the system keeps about one recorded session. A plain value:
// copies are independent. An aggregate, made with designated initializers
// (`Session{.id = ..., .date = ..., .title = ...}`); a field not named is
// empty, absent, 0 or false.
struct Session {
    QUuid id{};
    Date date{};
    QString title{};
    QString transcript{};
    std::optional<QString> audioFileName{};
    double duration = 0;
    std::vector<double> paragraphStarts{};
    std::optional<Date> deletedAt{};
    bool isPending = false;
    TextMap briefings{};
    std::optional<QString> translationSource{};
    std::optional<QString> translationTarget{};
    std::optional<QString> translatedTranscript{};
    TextMap translatedBriefings{};
    bool translatedTranscriptRefined = false;
    FlagMap translatedBriefingsRefined{};
    std::optional<QString> detectedType{};
    std::optional<QString> spokenLanguage{};

    SessionSummary summary() const;
    // The language the session was spoken in: the recognised one, else the
    // source language its translation was made from (sessions stored before
    // the spoken language was kept have only that).
    std::optional<QString> spokenLanguageOrSource() const;

    // All eighteen fields in declaration order, stopping at the first difference.
    friend bool operator==(const Session& a, const Session& b);

    // The JSON form, members in declaration order. Throws EncodingError when
    // `duration` or a paragraph start is not finite; nothing is produced then.
    nlohmann::ordered_json toJson() const;
    // Strict reading of the JSON form: members in any order, unknown members
    // ignored, no coercion between kinds. Throws DecodingError; no partial record.
    static Session fromJson(const nlohmann::ordered_json& json);

    // Pretty-printed UTF-8 JSON text, as the session files hold it. Throws EncodingError.
    QByteArray toJsonBytes() const;
    // Parses and decodes; throws DecodingError (also for text that is not JSON,
    // and for text nested deeper than json_nesting::maxDepth: no session is).
    static Session fromJsonBytes(const QByteArray& bytes);

    // The record as the stores keep it: a duration that is not finite becomes 0,
    // and a paragraph start that is not finite takes the value of the one before
    // it (0 for the first), so the list keeps one entry per paragraph in order.
    // Stores apply this before writing, so such a record never becomes unsavable.
    Session withFiniteNumbers() const;
};

} // namespace kr
