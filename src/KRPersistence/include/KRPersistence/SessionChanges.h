#pragma once

#include "KRPersistence/Session.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace kr {

// What differs between a stored session and the next version of it, so that a
// store can write only that: the fields that changed, the transcript as the
// stored text's leading code points that stay plus the text that follows them,
// and the briefing kinds whose text was added, changed or removed. Texts
// compare unit by unit, never by canonical equivalence: a text written in
// another normalisation is still written.
struct SessionChanges {
    enum Field : std::uint32_t {
        title = 1u << 0,
        transcript = 1u << 1,
        audioFileName = 1u << 2,
        duration = 1u << 3,
        paragraphStarts = 1u << 4,
        deletedAt = 1u << 5,
        isPending = 1u << 6,
        briefings = 1u << 7,
        translationSource = 1u << 8,
        translationTarget = 1u << 9,
        translatedTranscript = 1u << 10,
        translatedBriefings = 1u << 11,
        translatedTranscriptRefined = 1u << 12,
        translatedBriefingsRefined = 1u << 13,
        detectedType = 1u << 14,
        spokenLanguage = 1u << 15,
    };

    std::uint32_t fields = 0;
    // With `transcript`: the stored transcript's first keptBytes bytes (of its
    // UTF-8 form, as a store keeps it) stay, followed by `tail`; storedBytes is
    // the stored text's whole length in those bytes, which a store checks
    // before it splices. Counted in bytes, not characters, because SQLite's
    // character functions stop at a U+0000 and its byte functions do not: a
    // transcript holding one is spliced like any other. A negative keptBytes
    // asks for the transcript whole (`tail` is then all of it).
    qsizetype keptBytes = 0;
    qsizetype storedBytes = 0;
    QString tail;
    // With `briefings`: the kinds whose text was added, changed or removed.
    std::vector<QString> briefingKinds;

    bool has(Field field) const { return (fields & field) != 0; }
    bool isEmpty() const { return fields == 0; }
    // Whether the transcript change is a splice onto the stored text.
    bool splicesTranscript() const { return has(transcript) && keptBytes >= 0; }

    // `stored` and `next` are the same session (same id); both as a store keeps
    // them (Session::withFiniteNumbers).
    static SessionChanges between(const Session& stored, const Session& next);

    // The length of a text in UTF-8 as a store writes it (QString::toUtf8,
    // lone surrogates included), without making the copy.
    static qsizetype utf8Bytes(QStringView text);

    friend bool operator==(const SessionChanges&, const SessionChanges&) = default;
};

} // namespace kr
