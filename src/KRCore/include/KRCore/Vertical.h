#pragma once

#include <QString>
#include <array>
#include <optional>

namespace kr {

// The professional field a recording or a prompt template belongs to. Display
// names and disclaimers are fixed English texts, never translated.
class Vertical {
public:
    enum Case { corporate, medical, legal, custom };

    constexpr Vertical(Case c) : case_(c) {}

    static std::optional<Vertical> fromRawValue(const QString& raw);
    static constexpr std::array<Case, 4> allCases() { return {corporate, medical, legal, custom}; }

    QString rawValue() const;
    QString displayName() const;
    std::optional<QString> disclaimer() const;

    constexpr Case value() const { return case_; }
    constexpr operator Case() const { return case_; }
    friend constexpr bool operator==(Vertical a, Vertical b) { return a.case_ == b.case_; }

private:
    Case case_;
};

size_t qHash(Vertical v, size_t seed = 0);

} // namespace kr
