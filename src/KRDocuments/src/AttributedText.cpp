/*
 * Holds styled text as a list of paragraphs, each with its string, block format and runs, and
 * carries it into a QTextDocument as one block per paragraph. Indexes count one line feed between
 * neighbouring paragraphs, so a range found in string() can go straight to merge(). Text reaches a
 * document through insertParagraphs(), which passes each string through displayed() first.
 * update() compares the shown and the next paragraphs and rewrites the stretch between their
 * common start and end, so the document must still hold `shown` when it is called.
 */
#include "KRDocuments/AttributedText.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>

namespace kr {

AttributedText AttributedText::plain(QStringView text, const QTextCharFormat& format,
                                     const QTextBlockFormat& block) {
    // There is one paragraph more than there are line feeds: an empty text makes one empty
    // paragraph, and "a\n" makes "a" and an empty one. An empty paragraph has no run, so its
    // character format survives only as the paragraph's base.
    AttributedText out;
    qsizetype from = 0;
    while (true) {
        const qsizetype at = text.indexOf(u'\n', from);
        const qsizetype end = at < 0 ? text.size() : at;
        Paragraph p{text.mid(from, end - from).toString(), block, format, {}};
        if (!p.text.isEmpty())
            p.runs.append({p.text.size(), format});
        out.paragraphs_.append(std::move(p));
        if (at < 0)
            break;
        from = at + 1;
    }
    return out;
}

bool AttributedText::isEmpty() const {
    // A lone "\n" is two empty paragraphs, so it does not count as empty and has length 1.
    return paragraphs_.isEmpty() || (paragraphs_.size() == 1 && paragraphs_[0].text.isEmpty());
}

qsizetype AttributedText::length() const {
    if (paragraphs_.isEmpty())
        return 0;
    qsizetype n = paragraphs_.size() - 1;
    for (const Paragraph& p : paragraphs_)
        n += p.text.size();
    return n;
}

QString AttributedText::string() const {
    QString out;
    out.reserve(length());
    for (qsizetype i = 0; i < paragraphs_.size(); ++i) {
        if (i > 0)
            out += u'\n';
        out += paragraphs_[i].text;
    }
    return out;
}

void AttributedText::appendParagraph(Paragraph paragraph) {
    paragraphs_.append(std::move(paragraph));
}

void AttributedText::merge(TextRange range, const QTextCharFormat& format) {
    Place place;
    merge(range, format, place);
}

// `place` keeps the paragraph last reached and its offset in string(), so a series of ascending
// ranges walks the paragraphs once in total. A range that begins before that offset restarts from
// the front. A place holds good only while the paragraphs' lengths stay the same.
void AttributedText::merge(TextRange range, const QTextCharFormat& format, Place& place) {
    if (place.start > range.lower)
        place = {};
    for (; place.paragraph < paragraphs_.size(); ++place.paragraph) {
        Paragraph& p = paragraphs_[place.paragraph];
        const qsizetype start = place.start;
        const qsizetype end = start + p.text.size();
        const qsizetype from = std::max(range.lower, start) - start;
        const qsizetype to = std::min(range.upper, end) - start;
        if (from < to) {
            QList<Run> runs;
            qsizetype at = 0;
            for (const Run& run : p.runs) {
                const qsizetype runEnd = at + run.length;
                // Clamping cuts a run into the parts before, inside and after the range. A run of
                // 10 with the range 3 to 5 becomes 3, 2 and 5, the middle one merged; a run wholly
                // outside gets a == b and is kept whole.
                const qsizetype a = std::clamp(from, at, runEnd);
                const qsizetype b = std::clamp(to, at, runEnd);
                QTextCharFormat merged = run.format;
                merged.merge(format);
                if (a > at)
                    runs.append({a - at, run.format});
                if (b > a)
                    runs.append({b - a, merged});
                if (runEnd > b)
                    runs.append({runEnd - b, run.format});
                at = runEnd;
            }
            p.runs = std::move(runs);
        }
        // The place stays on this paragraph, as the next range may begin in it too.
        if (end >= range.upper)
            return;
        // The extra one is the line feed between paragraphs, which belongs to no run and takes no
        // format.
        place.start = end + 1;
    }
}

QString AttributedText::displayed(QStringView text, bool endsParagraph) {
    // Each replacement swaps one UTF-16 unit for one, so the result is as long as `text` and the
    // run lengths still cut it at the right places.
    QString out = text.toString();
    for (qsizetype i = 0; i < out.size(); ++i) {
        const char16_t c = out[i].unicode();
        if (c == u'\r')
            // A carriage return before a line feed shows as nothing, as the
            // line feed already ends the line; elsewhere it breaks the line.
            out[i] = (i + 1 == out.size() && endsParagraph) ? QChar(0x200B)
                                                            : QChar(QChar::LineSeparator);
        else if (c == QChar::ParagraphSeparator)
            out[i] = QChar(QChar::LineSeparator);
        else if (c == 0xFDD0 || c == 0xFDD1 || c == 0xFDEF)
            out[i] = QChar(QChar::ReplacementCharacter);
    }
    return out;
}

namespace {

// Writes paragraphs at the cursor; the first continues the cursor's block
// unless it is to start one of its own.
void insertParagraphs(QTextCursor& cursor, const QList<AttributedText::Paragraph>& list,
                      bool startsBlock, bool lastIsFollowed) {
    for (qsizetype i = 0; i < list.size(); ++i) {
        const AttributedText::Paragraph& p = list[i];
        if (i == 0 && !startsBlock) {
            cursor.setBlockFormat(p.block);
            cursor.setBlockCharFormat(p.base);
        } else {
            cursor.insertBlock(p.block, p.base);
        }
        // A carriage return at the end of a paragraph is half of a CR LF only if another paragraph
        // follows it.
        const bool followed = i + 1 < list.size() || lastIsFollowed;
        const QString shown = AttributedText::displayed(p.text, followed);
        qsizetype at = 0;
        for (const AttributedText::Run& run : p.runs) {
            cursor.insertText(shown.mid(at, run.length), run.format);
            at += run.length;
        }
    }
}

} // namespace

void AttributedText::insertInto(QTextCursor& cursor, bool followed) const {
    insertParagraphs(cursor, paragraphs_, false, followed);
}

int AttributedText::update(QTextDocument& document, const AttributedText& shown,
                           const AttributedText& next) {
    const auto& before = shown.paragraphs_;
    const auto& after = next.paragraphs_;
    QTextCursor cursor(&document);
    if (after.isEmpty()) {
        document.clear();
        return 0;
    }
    // With nothing to compare against, the whole document is rewritten inside one edit block.
    if (before.isEmpty() || document.isEmpty()) {
        cursor.beginEditBlock();
        cursor.select(QTextCursor::Document);
        cursor.removeSelectedText();
        insertParagraphs(cursor, after, false, false);
        cursor.endEditBlock();
        return static_cast<int>(after.size());
    }
    const qsizetype common = std::min(before.size(), after.size());
    qsizetype first = 0;
    while (first < common && before[first] == after[first])
        ++first;
    if (first == before.size() && first == after.size())
        return 0;
    qsizetype suffix = 0;
    // The bound keeps the common end from overlapping the common start: going from [A, A] to [A],
    // the start takes the one A and the end may take none.
    while (suffix < common - first &&
           before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix])
        ++suffix;
    // Only paragraphs that are there can be replaced: a pure insertion takes
    // one common neighbour along, unless it adds to the end.
    if (before.size() - suffix == first && suffix > 0)
        --suffix;
    // Going from [A, B] to [A, X, B], the suffix was given back, so `first` is 1, oldEnd 2 and
    // newEnd 3: block B is replaced by X and B, and the result is 2.
    const qsizetype oldEnd = before.size() - suffix;
    const qsizetype newEnd = after.size() - suffix;

    const QList<Paragraph> middle = after.mid(first, newEnd - first);
    const bool middleIsFollowed = newEnd < after.size();
    cursor.beginEditBlock();
    if (first == before.size()) {
        cursor.movePosition(QTextCursor::End);
        insertParagraphs(cursor, middle, true, false);
    } else {
        const QTextBlock from = document.findBlockByNumber(static_cast<int>(first));
        const QTextBlock to = document.findBlockByNumber(static_cast<int>(oldEnd - 1));
        cursor.setPosition(from.position());
        // A block's length includes its separator. Stopping one short of it leaves one empty
        // block, which the first new paragraph then fills.
        cursor.setPosition(to.position() + to.length() - 1, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        if (middle.isEmpty()) {
            // The paragraphs went away: their now empty block goes too.
            if (first > 0) {
                cursor.deletePreviousChar();
            } else {
                // Everything before the common end went away, so the empty block is joined with
                // the first kept one. Its formats are set again because the joined block may keep
                // those of the removed paragraph.
                cursor.deleteChar();
                cursor.setBlockFormat(after[0].block);
                cursor.setBlockCharFormat(after[0].base);
            }
        } else {
            insertParagraphs(cursor, middle, false, middleIsFollowed);
        }
    }
    cursor.endEditBlock();
    return static_cast<int>(newEnd - first);
}

} // namespace kr
