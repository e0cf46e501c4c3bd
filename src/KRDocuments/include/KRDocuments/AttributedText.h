#pragma once

#include "KRDocuments/TextRange.h"

#include <QList>
#include <QString>
#include <QTextBlockFormat>
#include <QTextCharFormat>

class QTextCursor;
class QTextDocument;

namespace kr {

// Styled text as the text views show it, measuring lays it out and the export
// prints it: paragraphs (the text's lines, split at line feeds), each with its
// block format and character runs. The plain string joins the paragraphs with
// line feeds, so a position in it is a position in a QTextDocument holding the
// text. A value: cheap to copy, compared by content.
//
// Runs without a foreground colour take the view's text colour, so ordinary
// text follows the palette without being styled again.
class AttributedText {
public:
    struct Run {
        qsizetype length = 0;
        QTextCharFormat format;
        friend bool operator==(const Run&, const Run&) = default;
    };
    struct Paragraph {
        QString text; // without line feeds
        QTextBlockFormat block;
        // The format of an empty paragraph (it sets the empty line's height).
        QTextCharFormat base;
        // Consecutive runs covering the text.
        QList<Run> runs;
        friend bool operator==(const Paragraph&, const Paragraph&) = default;
    };

    AttributedText() = default;
    // Text in one character format, every line in one block format.
    static AttributedText plain(QStringView text, const QTextCharFormat& format,
                                const QTextBlockFormat& block = {});

    const QList<Paragraph>& paragraphs() const { return paragraphs_; }
    bool isEmpty() const;
    qsizetype length() const;
    QString string() const;

    // A line feed without attributes, then a new paragraph (not after the
    // first).
    void appendParagraph(Paragraph paragraph);
    // Adds the format's properties over a range of the plain string; the parts
    // of the range beyond the text are ignored.
    void merge(TextRange range, const QTextCharFormat& format);
    // The same for many ranges in text order: the place where the last merge
    // ended is where the next one starts looking.
    struct Place {
        qsizetype paragraph = 0;
        qsizetype start = 0; // of that paragraph in the plain string
    };
    void merge(TextRange range, const QTextCharFormat& format, Place& place);

    // Inserts the paragraphs at the cursor: the first continues the cursor's
    // block, taking over its block format, every further one starts a block.
    // `followed`: more text follows in the document (after a line feed).
    void insertInto(QTextCursor& cursor, bool followed = false) const;
    // Makes a document that shows `shown` show `next`, replacing only the
    // paragraphs between their common beginning and their common end. Returns
    // the number of blocks written.
    static int update(QTextDocument& document, const AttributedText& shown,
                      const AttributedText& next);
    // The characters a document shows for a paragraph's text: one for one, so
    // that positions stay those of the plain string; line and paragraph
    // separators that Qt would take for block ends become line separators.
    static QString displayed(QStringView text, bool endsParagraph);

    friend bool operator==(const AttributedText&, const AttributedText&) = default;

private:
    QList<Paragraph> paragraphs_;
};

} // namespace kr
