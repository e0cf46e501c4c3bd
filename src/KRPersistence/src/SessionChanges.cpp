#include "KRPersistence/SessionChanges.h"

#include <set>

namespace kr {

namespace {

// Unit-by-unit equality: QString's operator== compares code units, and
// std::optional and std::map carry that through.
template <typename T>
void note(SessionChanges& changes, SessionChanges::Field field, const T& a, const T& b) {
    if (!(a == b))
        changes.fields |= field;
}

bool sameDates(const std::optional<Date>& a, const std::optional<Date>& b) {
    if (a.has_value() != b.has_value())
        return false;
    return !a || a->secondsSinceReference == b->secondsSinceReference;
}

} // namespace

qsizetype SessionChanges::utf8Bytes(QStringView text) {
    // What the encoder puts for a lone surrogate ("?" in some versions of Qt,
    // U+FFFD in others), asked of the encoder itself.
    static const qsizetype loneSurrogate = QString(QChar(0xD800)).toUtf8().size();
    qsizetype bytes = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (u < 0x80)
            bytes += 1;
        else if (u < 0x800)
            bytes += 2;
        else if (!QChar::isSurrogate(u))
            bytes += 3;
        else if (QChar::isHighSurrogate(u) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            bytes += 4;
            ++i;
        } else
            bytes += loneSurrogate;
    }
    return bytes;
}

SessionChanges SessionChanges::between(const Session& stored, const Session& next) {
    SessionChanges c;
    note(c, title, stored.title, next.title);
    note(c, audioFileName, stored.audioFileName, next.audioFileName);
    note(c, duration, stored.duration, next.duration);
    note(c, paragraphStarts, stored.paragraphStarts, next.paragraphStarts);
    if (!sameDates(stored.deletedAt, next.deletedAt))
        c.fields |= deletedAt;
    note(c, isPending, stored.isPending, next.isPending);
    note(c, translationSource, stored.translationSource, next.translationSource);
    note(c, translationTarget, stored.translationTarget, next.translationTarget);
    note(c, translatedTranscript, stored.translatedTranscript, next.translatedTranscript);
    note(c, translatedBriefings, stored.translatedBriefings, next.translatedBriefings);
    note(c, translatedTranscriptRefined, stored.translatedTranscriptRefined,
         next.translatedTranscriptRefined);
    note(c, translatedBriefingsRefined, stored.translatedBriefingsRefined,
         next.translatedBriefingsRefined);
    note(c, detectedType, stored.detectedType, next.detectedType);
    note(c, spokenLanguage, stored.spokenLanguage, next.spokenLanguage);

    std::set<QString> kinds;
    for (const auto& [kind, text] : stored.briefings) {
        const auto other = next.briefings.find(kind);
        if (other == next.briefings.end() || other->second != text)
            kinds.insert(kind);
    }
    for (const auto& [kind, text] : next.briefings)
        if (!stored.briefings.contains(kind))
            kinds.insert(kind);
    if (!kinds.empty()) {
        c.fields |= briefings;
        c.briefingKinds.assign(kinds.begin(), kinds.end());
    }

    const QString& before = stored.transcript;
    const QString& after = next.transcript;
    if (before != after) {
        c.fields |= transcript;
        qsizetype kept = 0;
        const qsizetype limit = std::min(before.size(), after.size());
        while (kept < limit && before[kept] == after[kept])
            ++kept;
        // The kept part never ends between the two halves of a pair.
        if (kept > 0 && before[kept - 1].isHighSurrogate())
            --kept;
        c.keptBytes = utf8Bytes(QStringView(before).first(kept));
        c.storedBytes = utf8Bytes(before);
        c.tail = after.mid(kept);
    }
    return c;
}

} // namespace kr
