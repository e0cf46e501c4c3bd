/*
 * Counts how often each language code was added, in a list ordered by first appearance.
 */
#include "KRSession/LanguageVotes.h"

namespace kr::session {

void LanguageVotes::add(const QString& code) {
    for (auto& [known, count] : entries_) {
        if (known == code) {
            ++count;
            return;
        }
    }
    entries_.emplace_back(code, 1);
}

std::optional<QString> LanguageVotes::leader() const {
    const std::pair<QString, int>* best = nullptr;
    // The strict comparison lets the earlier entry win a tie: with two votes each, the code added
    // first leads.
    for (const auto& entry : entries_)
        if (!best || entry.second > best->second)
            best = &entry;
    if (!best)
        return std::nullopt;
    return best->first;
}

int LanguageVotes::votes(const QString& code) const {
    for (const auto& [known, count] : entries_)
        if (known == code)
            return count;
    return 0;
}

} // namespace kr::session
