#pragma once

// Speech-like text for the benchmarks that lay out, search or export
// transcripts: the same words and sentence shape everywhere, so their figures
// are about the same kind of text.

#include <QString>
#include <iterator>
#include <random>

namespace kr::bench {

inline const char* const speechWords[] = {
    "the",       "budget", "meeting", "we",       "will",    "review",  "customer", "plans",
    "and",       "export", "quarter", "résumé",   "design",  "of",      "to",       "Thursday",
    "interview", "hiring", "search",  "faster",   "spring",  "roles",   "answer",   "a",
    "decision",  "risk",   "team",    "schedule", "product", "release", "notes",    "follow-up",
};

// One spoken sentence of 6 to 18 words, capitalised, ending in a full stop.
inline void appendSentence(QString& out, std::mt19937& rng) {
    std::uniform_int_distribution<int> word(0, int(std::size(speechWords)) - 1);
    std::uniform_int_distribution<int> length(6, 18);
    const int n = length(rng);
    for (int i = 0; i < n; ++i) {
        QString w = QString::fromUtf8(speechWords[word(rng)]);
        if (i == 0)
            w[0] = w[0].toUpper();
        out += w;
        out += i + 1 < n ? u' ' : u'.';
    }
}

} // namespace kr::bench
