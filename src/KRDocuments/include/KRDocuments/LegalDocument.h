#pragma once

#include <QHashFunctions>
#include <QList>
#include <QPair>
#include <QString>
#include <QUuid>
#include <optional>

namespace kr {

// The three legal documents the application carries: the terms of use, the
// privacy policy and the third-party notices. The English texts built into the
// program are the master copy; translations of the terms and of the privacy
// policy are Markdown files in the Qt resources (":/legal/<code>/Terms.md",
// ":/legal/<code>/Privacy.md"), the notices exist in English only.
//
// A plain value: `LegalDocument doc = LegalDocument::terms;` reads like the
// enumeration it stands for.
class LegalDocument {
public:
    enum Value { terms, privacy, thirdParty };

    struct Clause {
        // A new random id for every clause made; ids are stable within one
        // process because the built-in lists are made once.
        QUuid id = QUuid::createUuid();
        std::optional<int> number;
        QString title;
        // Paragraphs are separated by one empty line, list items by one line
        // break.
        QString body;
        // A preformatted body (a licence text): shown in a monospaced font and
        // written as a fenced block.
        bool monospaced = false;

        Clause() = default;
        Clause(std::optional<int> number, QString title, QString body, bool monospaced = false)
            : number(number), title(std::move(title)), body(std::move(body)),
              monospaced(monospaced) {}
    };

    // One document as shown: a translation's notice sits above the clauses.
    struct Contents {
        QString title;
        std::optional<QString> notice;
        QList<Clause> clauses;
    };

    constexpr LegalDocument(Value value) : value_(value) {}
    constexpr Value value() const { return value_; }

    // Accepts exactly "terms", "privacy" and "thirdParty".
    static std::optional<LegalDocument> fromRawValue(const QString& raw);
    QString rawValue() const;
    // Identity for lists and windows: the raw value.
    QString id() const { return rawValue(); }

    static const QList<LegalDocument>& allCases();
    // The documents of the first-run consent dialog, in tab order.
    static const QList<LegalDocument>& firstRunTabs();
    // The documents the export step writes as Markdown files.
    static const QList<LegalDocument>& published();

    QString englishTitle() const;
    const QList<Clause>& englishClauses() const;
    QString markdownFilename() const;

    // The shown texts: the interface language's translation when it reads
    // correctly, else the built-in English text. Built once per process.
    QString title() const;
    std::optional<QString> translationNotice() const;
    const QList<Clause>& clauses() const;
    const Contents& shownContents() const;

    // The built-in English text as Markdown, the form of the resource files.
    QString markdown() const;

    // The Markdown of the translation for a localization code ("de",
    // "zh-Hans"), read as strict UTF-8 from the resources; none for the
    // notices, for a missing file and for text that is not valid UTF-8.
    std::optional<QString> translationMarkdown(const QString& code) const;
    std::optional<Contents> translation(const QString& code) const;
    // Every translation present, in ascending order of the code.
    QList<QPair<QString, QString>> translatedMarkdown() const;

    // The same lookups under another folder of localizations (tests).
    std::optional<QString> translationMarkdown(const QString& code, const QString& root) const;
    QList<QPair<QString, QString>> translatedMarkdown(const QString& root) const;

    // What the shown-texts table holds for this document when the interface
    // language is `code`.
    Contents contentsFor(const QString& code) const;

    // Reads a Markdown translation: the first "# " line is the title, each
    // "## " line opens a clause, text before the first clause is the notice,
    // HTML comments are dropped. None when the title or every clause is
    // missing.
    static std::optional<Contents> parse(const QString& text);

    // The folder of localizations in the resources.
    static QString resourceRoot();

    friend constexpr bool operator==(LegalDocument a, LegalDocument b) {
        return a.value_ == b.value_;
    }

private:
    static const QList<Clause>& termsClauses();
    static const QList<Clause>& privacyClauses();
    static const QList<Clause>& thirdPartyClauses();
    // The repository file that holds the document's built-in text, named in the
    // header of the written Markdown.
    QString sourcePath() const;

    Value value_;
};

inline size_t qHash(LegalDocument document, size_t seed = 0) {
    return ::qHash(document.rawValue(), seed);
}

} // namespace kr
