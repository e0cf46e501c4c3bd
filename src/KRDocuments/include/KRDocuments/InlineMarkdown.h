#pragma once

#include <QString>
#include <QStringView>
#include <optional>
#include <vector>

namespace kr {

// One line of Markdown read as CommonMark (with strikethrough): its text and
// where it is strong or emphasized. Everything else keeps only its text; the
// characters the syntax consumes (asterisks, underscores, backticks, link
// targets, quote marks) are gone, and raw HTML stays as it was written.
struct InlineMarkdown {
    struct Run {
        QString text;
        bool strong = false;
        bool emphasis = false;
        friend bool operator==(const Run&, const Run&) = default;
    };
    using Parser = std::optional<std::vector<Run>> (*)(QStringView line);

    // Nothing when the parser fails.
    static std::optional<std::vector<Run>> parse(QStringView line);

    // Tests put in a parser of their own (one that fails, for instance) and get
    // the previous one back.
    static Parser replaceParser(Parser parser);
};

} // namespace kr
