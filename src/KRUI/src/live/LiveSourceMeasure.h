#pragma once

#include <QString>
#include <QStringView>
#include <vector>

namespace kr::ui {

// What the live translation needs to know of the growing transcript on every
// update: the number of characters (grapheme clusters) of its committed part
// and where its finished paragraphs end, in characters. Both are what
// TranscriptParagraphs and the text services answer for the whole text; this
// keeps what it counted last time and counts again only behind the part that
// is unchanged (the committed text up to its last character, the transcript
// up to its last paragraph separator), so a transcript that grows at its end
// costs a comparison plus its new tail rather than a pass over hours of text.
class LiveSourceMeasure {
public:
    // The offset just after the last paragraph separator ("\n\n" not preceded
    // by a carriage return, found left to right as the paragraphs are); 0
    // without one. Everything before it keeps its paragraphs whatever is
    // appended.
    static qsizetype afterLastSeparator(QStringView text);

    qsizetype committedCharacters(const QString& committed);
    std::vector<qsizetype> paragraphEnds(const QString& text, bool wasGrouped);

private:
    // The committed text counted last, where its last character begins and how
    // many characters come before that one.
    QString committed_;
    qsizetype lastCharacterAt_ = 0;
    qsizetype charactersBefore_ = 0;
    // The transcript measured last, the offset just after its last paragraph
    // separator (0 without one), the characters before that offset and the
    // paragraph ends before it (which are all of them).
    QString text_;
    qsizetype stable_ = 0;
    qsizetype stableCharacters_ = 0;
    std::vector<qsizetype> ends_;
};

} // namespace kr::ui
