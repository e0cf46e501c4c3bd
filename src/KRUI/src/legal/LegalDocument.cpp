#include "legal/LegalDocument.h"

#include "KRUI/InterfaceLanguage.h"
#include "KRUI/Messages.h"
#include "legal/ThirdPartyNotices.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>
#include <algorithm>

namespace kr::ui {

namespace {

// Spaces, tabs and the other Unicode space separators, but not line breaks.
bool isSpaceCharacter(QChar c) {
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

QString trimSpaces(QStringView text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isSpaceCharacter(text[begin]))
        ++begin;
    while (end > begin && isSpaceCharacter(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin).toString();
}

// A decimal integer as a whole: an optional sign, then ASCII digits only.
std::optional<int> decimalInteger(QStringView text) {
    qsizetype i = 0;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    if (i == text.size())
        return std::nullopt;
    for (qsizetype j = i; j < text.size(); ++j) {
        if (text[j] < u'0' || text[j] > u'9')
            return std::nullopt;
    }
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? std::optional<int>(value) : std::nullopt;
}

// "3. Recording consent" gives 3 and "Recording consent"; a heading without a
// number, or without the space after the first period, is a title alone.
// Periods at the very start are skipped when looking for the first one.
std::pair<std::optional<int>, QString> numberAndTitle(const QString& heading) {
    qsizetype start = 0;
    while (start < heading.size() && heading[start] == u'.')
        ++start;
    const qsizetype period = heading.indexOf(u'.', start);
    if (period < 0)
        return {std::nullopt, heading};
    const QStringView first = QStringView(heading).sliced(start, period - start);
    const QStringView second = QStringView(heading).sliced(period + 1);
    if (!second.startsWith(u' '))
        return {std::nullopt, heading};
    const std::optional<int> number = decimalInteger(first);
    if (!number)
        return {std::nullopt, heading};
    return {number, second.sliced(1).toString()};
}

std::optional<QString> readUtf8(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace

std::optional<LegalDocument> LegalDocument::fromRawValue(const QString& raw) {
    for (LegalDocument document : allCases()) {
        if (document.rawValue() == raw)
            return document;
    }
    return std::nullopt;
}

QString LegalDocument::rawValue() const {
    switch (value_) {
    case terms:
        return QStringLiteral("terms");
    case privacy:
        return QStringLiteral("privacy");
    case thirdParty:
        return QStringLiteral("thirdParty");
    }
    return {};
}

const QList<LegalDocument>& LegalDocument::allCases() {
    static const QList<LegalDocument> list = {terms, privacy, thirdParty};
    return list;
}

const QList<LegalDocument>& LegalDocument::firstRunTabs() {
    static const QList<LegalDocument> list = {terms, privacy};
    return list;
}

const QList<LegalDocument>& LegalDocument::published() {
    static const QList<LegalDocument> list = {terms, privacy, thirdParty};
    return list;
}

QString LegalDocument::englishTitle() const {
    switch (value_) {
    case terms:
        return QStringLiteral("Terms of Use");
    case privacy:
        return QStringLiteral("Privacy Policy");
    case thirdParty:
        return QStringLiteral("Third-Party Notices");
    }
    return {};
}

QString LegalDocument::markdownFilename() const {
    switch (value_) {
    case terms:
        return QStringLiteral("Terms.md");
    case privacy:
        return QStringLiteral("Privacy.md");
    case thirdParty:
        return QStringLiteral("ThirdPartyNotices.md");
    }
    return {};
}

const QList<LegalDocument::Clause>& LegalDocument::englishClauses() const {
    switch (value_) {
    case terms:
        return termsClauses();
    case privacy:
        return privacyClauses();
    case thirdParty:
        break;
    }
    return thirdPartyClauses();
}

const QList<LegalDocument::Clause>& LegalDocument::thirdPartyClauses() {
    static const QList<Clause> clauses = ThirdPartyNotices::builtIn().clauses();
    return clauses;
}

QString LegalDocument::sourcePath() const {
    if (value_ == thirdParty)
        return ThirdPartyNotices::sourcePath();
    return QStringLiteral("src/KRUI/src/legal/LegalTexts.cpp");
}

QString LegalDocument::markdown() const {
    QString out;
    out += QStringLiteral("# ") + englishTitle() + u'\n';
    out += u'\n';
    out += QStringLiteral("<!-- Generated from ") + sourcePath() + QStringLiteral(".\n");
    out += QStringLiteral("     Do not edit this file: change the text there and run the\n");
    out += QStringLiteral("     export-legal build target to write it again. -->\n");
    for (const Clause& clause : englishClauses()) {
        out += u'\n';
        out += QStringLiteral("## ");
        if (clause.number)
            out += QString::number(*clause.number) + QStringLiteral(". ");
        out += clause.title + u'\n';
        out += u'\n';
        if (clause.monospaced)
            out += QStringLiteral("```\n") + clause.body + QStringLiteral("\n```\n");
        else
            out += clause.body + u'\n';
    }
    return out;
}

std::optional<LegalDocument::Contents> LegalDocument::parse(const QString& input) {
    static const QRegularExpression comment(QStringLiteral("<!--[\\s\\S]*?-->"));
    QString text = input;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.remove(comment);

    struct Section {
        QString heading;
        QStringList lines;
    };
    std::optional<QString> title;
    QStringList preamble;
    QList<Section> sections;
    for (const QString& line : text.split(u'\n')) {
        if (!title && line.startsWith(QStringLiteral("# "))) {
            title = trimSpaces(QStringView(line).sliced(2));
        } else if (line.startsWith(QStringLiteral("## "))) {
            sections.append({trimSpaces(QStringView(line).sliced(3)), {}});
        } else if (sections.isEmpty()) {
            preamble.append(line);
        } else {
            sections.last().lines.append(line);
        }
    }
    if (!title || sections.isEmpty())
        return std::nullopt;

    Contents contents;
    contents.title = *title;
    const QString notice = preamble.join(u'\n').trimmed();
    if (!notice.isEmpty())
        contents.notice = notice;
    for (const Section& section : sections) {
        auto [number, clauseTitle] = numberAndTitle(section.heading);
        contents.clauses.append(Clause(number, clauseTitle, section.lines.join(u'\n').trimmed()));
    }
    return contents;
}

QString LegalDocument::resourceRoot() {
    return QStringLiteral(":/legal");
}

std::optional<QString> LegalDocument::translationMarkdown(const QString& code) const {
    return translationMarkdown(code, resourceRoot());
}

std::optional<QString> LegalDocument::translationMarkdown(const QString& code,
                                                          const QString& root) const {
    if (value_ == thirdParty || code.isEmpty())
        return std::nullopt;
    return readUtf8(root + u'/' + code + u'/' + markdownFilename());
}

std::optional<LegalDocument::Contents> LegalDocument::translation(const QString& code) const {
    const std::optional<QString> text = translationMarkdown(code);
    if (!text)
        return std::nullopt;
    return parse(*text);
}

QList<QPair<QString, QString>> LegalDocument::translatedMarkdown() const {
    return translatedMarkdown(resourceRoot());
}

QList<QPair<QString, QString>> LegalDocument::translatedMarkdown(const QString& root) const {
    QList<QPair<QString, QString>> found;
    if (value_ == thirdParty)
        return found;
    QStringList codes = QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // Plain text order of the codes, whatever the folder listing's own order.
    std::sort(codes.begin(), codes.end(),
              [](const QString& a, const QString& b) { return QString::compare(a, b) < 0; });
    for (const QString& code : codes) {
        if (std::optional<QString> text = translationMarkdown(code, root))
            found.append({code, *text});
    }
    return found;
}

LegalDocument::Contents LegalDocument::contentsFor(const QString& code) const {
    if (const std::optional<QString> text = translationMarkdown(code)) {
        if (std::optional<Contents> parsed = parse(*text))
            return *parsed;
    }
    // A document without a readable translation is shown entirely in English;
    // only the notices' title follows the interface language, since their
    // content never has a translation.
    const QString shownTitle =
        value_ == thirdParty ? message(QStringLiteral("Third-Party Notices")) : englishTitle();
    return {shownTitle, std::nullopt, englishClauses()};
}

const LegalDocument::Contents& LegalDocument::shownContents() const {
    // Made once under the process's one-time initialisation, then only read.
    static const QHash<LegalDocument, Contents> table = [] {
        QHash<LegalDocument, Contents> shown;
        const QString code = InterfaceLanguage::code();
        for (LegalDocument document : allCases())
            shown.insert(document, document.contentsFor(code));
        return shown;
    }();
    return *table.find(*this);
}

QString LegalDocument::title() const {
    return shownContents().title;
}

std::optional<QString> LegalDocument::translationNotice() const {
    return shownContents().notice;
}

const QList<LegalDocument::Clause>& LegalDocument::clauses() const {
    return shownContents().clauses;
}

} // namespace kr::ui
