#pragma once

#include "KRInference/BriefingSection.h"

#include <QString>
#include <array>
#include <optional>
#include <vector>

namespace kr {

// What kind of recording a session is; its raw value is what a stored session
// keeps as its detected type.
class RecordingType {
public:
    enum Case { meeting, lecture, interview, other };

    constexpr RecordingType(Case c) : case_(c) {}

    // Exact and case-sensitive.
    static std::optional<RecordingType> fromRawValue(const QString& raw);
    static constexpr std::array<Case, 4> allCases() { return {meeting, lecture, interview, other}; }
    // Reads a model reply or any free text as a type; never fails. The first type
    // in declaration order whose raw value occurs in the lower-cased text wins,
    // whatever its position in the text.
    static RecordingType parse(const QString& text);

    QString rawValue() const;
    // Default sections in drafting order; always begins with the summary.
    std::vector<BriefingSection> sections() const;

    constexpr Case value() const { return case_; }
    constexpr operator Case() const { return case_; }
    friend constexpr bool operator==(RecordingType a, Case b) { return a.case_ == b; }
    friend constexpr bool operator==(RecordingType a, RecordingType b) {
        return a.case_ == b.case_;
    }

private:
    Case case_;
};

size_t qHash(RecordingType t, size_t seed = 0);

} // namespace kr
