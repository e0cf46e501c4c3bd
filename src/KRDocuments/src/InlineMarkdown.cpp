/*
 * Splits a line of Markdown into runs of text marked strong, emphasised, both or neither. md4c
 * calls the block, span and text callbacks in document order, and they share one Walk through the
 * user pointer: spans change its depths, and text is added with the marks then in force. parse()
 * goes through a parser that can be swapped.
 */
#include "KRDocuments/InlineMarkdown.h"

#include <QTextDocumentFragment>
#include <md4c.h>

namespace kr {

namespace {

// Depths are counted, not flagged, because spans nest: closing an inner strong span takes 2 to 1,
// and the text after it stays strong.
struct Walk {
    std::vector<InlineMarkdown::Run> runs;
    int strong = 0;
    int emphasis = 0;
    int codeBlock = 0;

    void add(QString text) {
        if (text.isEmpty())
            return;
        const bool s = strong > 0;
        const bool e = emphasis > 0;
        // md4c delivers text in pieces, so "a &amp; b" arrives as three; equal marks join them
        // into one run.
        if (!runs.empty() && runs.back().strong == s && runs.back().emphasis == e)
            runs.back().text += text;
        else
            runs.push_back({std::move(text), s, e});
    }
};

QString entity(const QString& raw) {
    if (raw.startsWith(QStringLiteral("&#"))) {
        const bool hex = raw.size() > 2 && (raw[2] == u'x' || raw[2] == u'X');
        bool ok = false;
        // Cuts off the "&#" or "&#x" and the semicolon: "&#x41;" has 6 characters, and mid(3, 2)
        // leaves "41", the letter A.
        const uint cp = QStringView(raw)
                            .mid(hex ? 3 : 2, raw.size() - (hex ? 4 : 3))
                            .toUInt(&ok, hex ? 16 : 10);
        // Zero, surrogates and values past Unicode's end are no characters to show.
        if (!ok || cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return QString(QChar(QChar::ReplacementCharacter));
        const char32_t c = cp;
        return QString::fromUcs4(&c, 1);
    }
    // Named references: md4c has already checked that the name is one of
    // HTML's; Qt's HTML reader knows them.
    return QTextDocumentFragment::fromHtml(raw).toPlainText();
}

int enterBlock(MD_BLOCKTYPE type, void*, void* user) {
    if (type == MD_BLOCK_CODE)
        ++static_cast<Walk*>(user)->codeBlock;
    return 0;
}

int leaveBlock(MD_BLOCKTYPE type, void*, void* user) {
    if (type == MD_BLOCK_CODE)
        --static_cast<Walk*>(user)->codeBlock;
    return 0;
}

int enterSpan(MD_SPANTYPE type, void*, void* user) {
    auto* walk = static_cast<Walk*>(user);
    if (type == MD_SPAN_STRONG)
        ++walk->strong;
    else if (type == MD_SPAN_EM)
        ++walk->emphasis;
    return 0;
}

int leaveSpan(MD_SPANTYPE type, void*, void* user) {
    auto* walk = static_cast<Walk*>(user);
    if (type == MD_SPAN_STRONG)
        --walk->strong;
    else if (type == MD_SPAN_EM)
        --walk->emphasis;
    return 0;
}

int text(MD_TEXTTYPE type, const MD_CHAR* data, MD_SIZE size, void* user) {
    auto* walk = static_cast<Walk*>(user);
    QString piece = QString::fromUtf8(data, static_cast<qsizetype>(size));
    switch (type) {
    case MD_TEXT_NULLCHAR:
        walk->add(QString(QChar(QChar::ReplacementCharacter)));
        break;
    case MD_TEXT_ENTITY:
        walk->add(entity(piece));
        break;
    case MD_TEXT_BR:
    case MD_TEXT_SOFTBR:
        break;
    case MD_TEXT_CODE:
        // md4c reports the line end inside a code block as text; a run must not carry it.
        if (walk->codeBlock > 0)
            piece.remove(u'\n');
        walk->add(piece);
        break;
    default:
        walk->add(piece);
        break;
    }
    return 0;
}

std::optional<std::vector<InlineMarkdown::Run>> parseWithMd4c(QStringView line) {
    const QByteArray utf8 = line.toUtf8();
    MD_PARSER parser{};
    parser.flags = MD_DIALECT_COMMONMARK | MD_FLAG_STRIKETHROUGH;
    parser.enter_block = enterBlock;
    parser.leave_block = leaveBlock;
    parser.enter_span = enterSpan;
    parser.leave_span = leaveSpan;
    parser.text = text;
    Walk walk;
    // The callbacks return 0 throughout, so another result comes from md4c itself.
    if (md_parse(utf8.constData(), static_cast<MD_SIZE>(utf8.size()), &parser, &walk) != 0)
        return std::nullopt;
    return std::move(walk.runs);
}

InlineMarkdown::Parser& currentParser() {
    static InlineMarkdown::Parser parser = parseWithMd4c;
    return parser;
}

} // namespace

std::optional<std::vector<InlineMarkdown::Run>> InlineMarkdown::parse(QStringView line) {
    return currentParser()(line);
}

// Returns the previous parser so that the caller can put it back; an empty one restores md4c.
InlineMarkdown::Parser InlineMarkdown::replaceParser(Parser parser) {
    return std::exchange(currentParser(), parser ? parser : parseWithMd4c);
}

} // namespace kr
