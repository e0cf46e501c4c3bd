#include "live/LiveSourceMeasure.h"

#include "KRCore/TextServices.h"
#include "KRDocuments/TranscriptParagraphs.h"

#include <QStringView>

namespace kr::ui {

namespace {

bool sharesPrefix(const QString& text, const QString& before, qsizetype length) {
    return length <= text.size() && length <= before.size() &&
           QStringView(text).left(length) == QStringView(before).left(length);
}

} // namespace

qsizetype LiveSourceMeasure::afterLastSeparator(QStringView text) {
    qsizetype after = 0;
    qsizetype from = 0;
    while (true) {
        const qsizetype at = text.indexOf(u"\n\n", from);
        if (at < 0)
            return after;
        if (at > 0 && text[at - 1] == u'\r') {
            from = at + 1;
            continue;
        }
        after = at + 2;
        from = after;
    }
}

qsizetype LiveSourceMeasure::committedCharacters(const QString& committed) {
    // Text appended after the last character can join that character (a
    // combining mark) but never one before it, so counting starts there; when
    // the text ends in half a surrogate pair, its other half may join that
    // character to the one before it (an emoji sequence), so one earlier.
    if (!sharesPrefix(committed, committed_, lastCharacterAt_)) {
        lastCharacterAt_ = 0;
        charactersBefore_ = 0;
    }
    const std::vector<qsizetype> bounds = text::graphemeBoundaries(committed.mid(lastCharacterAt_));
    const auto inTail = qsizetype(bounds.size()) - 1;
    const qsizetype count = charactersBefore_ + std::max<qsizetype>(inTail, 0);
    const bool endsHalfPair = !committed.isEmpty() && committed.back().isHighSurrogate();
    const qsizetype back = endsHalfPair ? 2 : 1;
    if (inTail >= back) {
        lastCharacterAt_ += bounds[bounds.size() - 1 - size_t(back)];
        charactersBefore_ += inTail - back;
    }
    committed_ = committed;
    return count;
}

std::vector<qsizetype> LiveSourceMeasure::paragraphEnds(const QString& text, bool wasGrouped) {
    std::vector<qsizetype> ends;
    if (stable_ > 0 && sharesPrefix(text, text_, stable_)) {
        // A separator lies before the unchanged part, so the text's paragraphs
        // are its own whether or not it was grouped; a line feed ends a
        // character, so the tail starts on a character boundary.
        const QString tail = text.mid(stable_);
        ends = ends_;
        for (qsizetype end : TranscriptParagraphs::carriedParagraphEnds(tail))
            ends.push_back(stableCharacters_ + end);
        if (const qsizetype after = afterLastSeparator(tail); after > 0) {
            stableCharacters_ += text::graphemeCount(tail.left(after));
            stable_ += after;
            ends_ = ends;
        }
    } else {
        ends = TranscriptParagraphs::paragraphEnds(text, wasGrouped);
        stable_ = afterLastSeparator(text);
        stableCharacters_ = stable_ > 0 ? text::graphemeCount(text.left(stable_)) : 0;
        ends_ = stable_ > 0 ? ends : std::vector<qsizetype>{};
    }
    text_ = text;
    return ends;
}

} // namespace kr::ui
