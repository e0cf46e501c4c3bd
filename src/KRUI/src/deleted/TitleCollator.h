#pragma once

#include <QString>
#include <memory>
#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class Collator;
U_NAMESPACE_END

namespace kr::ui {

// Orders titles as a person expects in a list: by the rules of the interface
// language, digits compared as numbers ("Session 9" before "Session 10"), case
// ignored. Falls back to the root rules when the locale has none.
class TitleCollator {
public:
    explicit TitleCollator(const QString& localeIdentifier);
    ~TitleCollator();
    TitleCollator(const TitleCollator&) = delete;
    TitleCollator& operator=(const TitleCollator&) = delete;

    // The collator of the interface locale, made once.
    static const TitleCollator& forInterface();

    // Negative, zero or positive as a sorts before, with or after b.
    int compare(const QString& a, const QString& b) const;

private:
    std::unique_ptr<icu::Collator> collator_;
};

} // namespace kr::ui
