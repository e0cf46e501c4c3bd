#pragma once

#include <QString>
#include <array>
#include <optional>

namespace kr {

// One kind of briefing section with the fixed English texts that draft and merge
// it. The texts are sent as they stand whatever the output language; a separate
// directive sets the language.
class BriefingSection {
public:
    enum Case {
        summary,
        actionItems,
        decisions,
        risks,
        keyConcepts,
        examples,
        openQuestions,
        keyPoints,
        notableQuotes
    };

    constexpr BriefingSection(Case c) : case_(c) {}

    static std::optional<BriefingSection> fromRawValue(const QString& raw);
    static constexpr std::array<Case, 9> allCases() {
        return {summary,  actionItems,   decisions, risks,        keyConcepts,
                examples, openQuestions, keyPoints, notableQuotes};
    }
    // The reply by which the model says that a list section has no entries.
    static QString emptySentinel();

    QString rawValue() const;
    QString id() const { return rawValue(); }
    QString title() const;
    QString systemPrompt() const;
    QString instruction() const;
    QString combineInstruction() const;
    // The summary is asked with its own system prompt and a self-contained
    // message; every other section shares the transcript context.
    bool isAskedAlone() const { return case_ == summary; }

    constexpr Case value() const { return case_; }
    constexpr operator Case() const { return case_; }
    friend constexpr bool operator==(BriefingSection a, Case b) { return a.case_ == b; }
    friend constexpr bool operator==(BriefingSection a, BriefingSection b) {
        return a.case_ == b.case_;
    }

private:
    Case case_;
};

size_t qHash(BriefingSection s, size_t seed = 0);

} // namespace kr
