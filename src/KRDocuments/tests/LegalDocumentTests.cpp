/*
 * Exercises LegalDocument as a fixed set of documents, as a Markdown writer and reader, and as a
 * lookup of translations. The built-in English clauses are the reference: markdown() turns them
 * into text, and parse() turns text back into a title, an optional notice and clauses.
 * translationMarkdown() and translatedMarkdown() find texts by language code, translation() gives
 * the parsed form, and contentsFor() falls back to English when a language has none. A parsed
 * clause gets a new id, so comparisons with the built-in text go by number, title and body.
 */
#include "KRDocuments/LegalDocument.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using kr::LegalDocument;

namespace {

// Gives "1. Title" for a numbered clause and the bare title for any other, which is what the
// Markdown headings carry after their "## ".
QString headingOf(const LegalDocument::Clause& clause) {
    return clause.number ? QString::number(*clause.number) + ". " + clause.title : clause.title;
}

// Takes raw bytes so that a test can write invalid UTF-8. A failed assertion here leaves only this
// helper, and the calling test goes on without the file. The file is closed on return, so its
// contents are written out before a reader opens it.
void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

TEST(LegalDocument, RawValuesAreExactAndRoundTrip) {
    for (LegalDocument document : LegalDocument::allCases()) {
        const auto back = LegalDocument::fromRawValue(document.rawValue());
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(*back, document);
        EXPECT_EQ(document.id(), document.rawValue());
    }
    EXPECT_EQ(LegalDocument(LegalDocument::thirdParty).rawValue(), "thirdParty");
    // Matching is letter for letter: a capital, a trailing space or a hyphen is enough for a
    // refusal, and so is an empty value.
    for (const char* raw : {"Terms", "terms ", "", "thirdparty", "third-party"})
        EXPECT_FALSE(LegalDocument::fromRawValue(raw).has_value()) << raw;
}

TEST(LegalDocument, StaticListsAndNames) {
    using D = LegalDocument;
    EXPECT_EQ(D::allCases(), (QList<D>{D::terms, D::privacy, D::thirdParty}));
    // The third-party notices are published but are not a first-run tab, so the tests below that
    // loop over firstRunTabs() cover the terms and the privacy policy only.
    EXPECT_EQ(D::firstRunTabs(), (QList<D>{D::terms, D::privacy}));
    EXPECT_EQ(D::published(), (QList<D>{D::terms, D::privacy, D::thirdParty}));
    EXPECT_EQ(D(D::terms).englishTitle(), "Terms of Use");
    EXPECT_EQ(D(D::privacy).englishTitle(), "Privacy Policy");
    EXPECT_EQ(D(D::thirdParty).englishTitle(), "Third-Party Notices");
    EXPECT_EQ(D(D::terms).markdownFilename(), "Terms.md");
    EXPECT_EQ(D(D::privacy).markdownFilename(), "Privacy.md");
    EXPECT_EQ(D(D::thirdParty).markdownFilename(), "ThirdPartyNotices.md");
}

TEST(LegalDocument, TermsAreNumberedOneToSevenWithTheirTitles) {
    const QStringList expected = {"1. On-device processing",
                                  "2. Recording consent",
                                  "3. No warranty; assistive output",
                                  "4. Limitation of liability",
                                  "5. Changes to these terms",
                                  "6. Governing law and disputes",
                                  "7. General"};
    QStringList headings;
    for (const auto& clause : LegalDocument(LegalDocument::terms).englishClauses()) {
        headings.append(headingOf(clause));
        EXPECT_FALSE(clause.monospaced);
    }
    EXPECT_EQ(headings, expected);
}

TEST(LegalDocument, PrivacyClausesAreUnnumberedInTheirOrder) {
    const auto& clauses = LegalDocument(LegalDocument::privacy).englishClauses();
    // The size is asserted first because the list below indexes up to 12. Positions 4 and 5 are
    // not in that list, so their titles are not pinned here.
    ASSERT_EQ(clauses.size(), 13);
    const QList<QPair<int, QString>> fixed = {
        {0, "Kestrel Room runs entirely on your device"},
        {1, "No data collection"},
        {2, "Everything you record stays on your device"},
        {3, "Briefings are marked as written by AI"},
        {6, "Where your data is stored"},
        {7, "You are in control"},
        {8, "System permissions"},
        {9, "Recording consent"},
        {10, "Changes to this policy"},
        {11, "Your rights"},
        {12, "Who is responsible, and how to reach us"},
    };
    for (const auto& [index, title] : fixed)
        EXPECT_EQ(clauses[index].title, title);
    for (const auto& clause : clauses) {
        EXPECT_FALSE(clause.number.has_value()) << clause.title.toStdString();
        EXPECT_FALSE(clause.monospaced);
    }
}

// The Linux wording: no text may promise what only another platform does.
TEST(LegalDocument, PrivacyTextsDescribeThisPlatform) {
    // Only the bodies are joined, not the titles, and the searches below are case-sensitive.
    QString all;
    for (const auto& clause : LegalDocument(LegalDocument::privacy).englishClauses())
        all += clause.body + "\n";
    for (const char* foreign :
         {"FileVault", "Library folder", "System Settings", "Finder", "macOS", "Trash"})
        EXPECT_FALSE(all.contains(foreign)) << foreign;
    EXPECT_TRUE(all.contains("$XDG_DATA_HOME/KestrelRoom"));
    EXPECT_TRUE(all.contains("weakens it"));
    EXPECT_TRUE(all.contains("without a configured watermark key"));
    EXPECT_TRUE(all.contains("Apertium"));
}

TEST(LegalDocument, ClausesGetFreshIdsButBuiltInListsAreMadeOnce) {
    const LegalDocument::Clause a(1, "A", "b");
    const LegalDocument::Clause b(1, "A", "b");
    EXPECT_NE(a.id, b.id);
    // Two separate LegalDocument objects give the same clause id, so the list belongs to the kind
    // of document and is not built for each object.
    const auto& first = LegalDocument(LegalDocument::terms).englishClauses();
    const auto& again = LegalDocument(LegalDocument::terms).englishClauses();
    EXPECT_EQ(first.front().id, again.front().id);
}

TEST(LegalMarkdown, TermsWriterLayout) {
    const QString md = LegalDocument(LegalDocument::terms).markdown();
    const QStringList lines = md.split('\n');
    ASSERT_GE(lines.size(), 6);
    EXPECT_EQ(lines[0], "# Terms of Use");
    EXPECT_EQ(lines[1], "");
    EXPECT_TRUE(lines[2].startsWith("<!-- Generated from src/KRDocuments/src/LegalTexts.cpp."));
    EXPECT_TRUE(lines[3].startsWith("     "));
    EXPECT_TRUE(lines[4].startsWith("     "));
    EXPECT_TRUE(lines[4].endsWith(" -->"));
    EXPECT_TRUE((lines[3] + lines[4]).contains("export-legal"));
    EXPECT_EQ(lines[5], "");
    EXPECT_EQ(lines[6], "## 1. On-device processing");
    EXPECT_TRUE(md.contains("\n\n## 2. Recording consent\n\n"));
    EXPECT_TRUE(md.contains("\n\n## 7. General\n\n"));

    // Every heading is framed by one empty line on each side, and the text
    // ends with exactly one line break after the last body.
    const auto& clauses = LegalDocument(LegalDocument::terms).englishClauses();
    // Rebuilds everything after the generated note. Each clause begins and ends with a line break,
    // so two neighbours meet with two breaks, which make one empty line.
    QString expectedTail;
    for (const auto& clause : clauses)
        expectedTail += "\n## " + headingOf(clause) + "\n\n" + clause.body + "\n";
    EXPECT_TRUE(md.endsWith(expectedTail));
    // The tail check would still hold if the last body itself ended in a line break, so a doubled
    // ending is refused separately.
    EXPECT_FALSE(md.endsWith("\n\n"));
}

TEST(LegalMarkdown, NoticesWriterFencesLicenceTexts) {
    const LegalDocument notices = LegalDocument::thirdParty;
    const QString md = notices.markdown();
    EXPECT_TRUE(md.startsWith("# Third-Party Notices\n\n<!-- Generated from "));
    // Counting keeps the loop from passing with no fenced clause at all. The text must also end
    // with a closing fence, so the last clause has to be a monospaced one.
    int fenced = 0;
    for (const auto& clause : notices.englishClauses()) {
        EXPECT_FALSE(clause.number.has_value());
        if (clause.monospaced) {
            ++fenced;
            EXPECT_TRUE(md.contains("\n## " + clause.title + "\n\n```\n" + clause.body + "\n```\n"))
                << clause.title.toStdString();
        } else {
            EXPECT_TRUE(md.contains("\n## " + clause.title + "\n\n" + clause.body + "\n"));
        }
    }
    EXPECT_GE(fenced, 2);
    EXPECT_TRUE(md.endsWith("\n```\n"));
    EXPECT_TRUE(md.contains("\n## Apache License, Version 2.0\n\n```\n"));
    EXPECT_TRUE(md.contains("\n## MIT License\n\n```\n"));
}

TEST(LegalMarkdown, WriterAndReaderAgreeForTermsAndPrivacy) {
    // A fenced clause would not survive this round trip: parse() keeps fence lines as part of the
    // body and does not set monospaced. The two documents used here have no such clauses.
    for (LegalDocument document : LegalDocument::firstRunTabs()) {
        const auto parsed = LegalDocument::parse(document.markdown());
        ASSERT_TRUE(parsed.has_value());
        EXPECT_EQ(parsed->title, document.englishTitle());
        // The generated note stands where a notice would, but the reader drops comments, so
        // nothing is left to report.
        EXPECT_FALSE(parsed->notice.has_value());
        const auto& english = document.englishClauses();
        ASSERT_EQ(parsed->clauses.size(), english.size());
        for (qsizetype i = 0; i < english.size(); ++i) {
            EXPECT_EQ(parsed->clauses[i].number, english[i].number);
            EXPECT_EQ(parsed->clauses[i].title, english[i].title);
            EXPECT_EQ(parsed->clauses[i].body, english[i].body);
            EXPECT_NE(parsed->clauses[i].id, english[i].id);
        }
    }
}

// A heading splits at a period only when a whole number stands before it and a space follows;
// otherwise the entire heading is the title. "1. Who. What" gives 1 and "Who. What", while "Part
// 2. Scope" stays whole because "Part 2" is no number. One space is taken after the period, so a
// second one stays in the title. The heading as a whole is trimmed, no-break space included.
TEST(LegalMarkdown, ReaderTakesNumberOnlyFromNumberPeriodSpace) {
    struct Case {
        const char* name;
        const char* heading;
        std::optional<int> number;
        const char* title;
    };
    const Case cases[] = {
        {"numbered", "3. Recording consent", 3, "Recording consent"},
        {"no space after the period", "3.Recording consent", std::nullopt, "3.Recording consent"},
        {"no number", "Recording consent", std::nullopt, "Recording consent"},
        {"two periods", "3.. Recording consent", std::nullopt, "3.. Recording consent"},
        {"leading period skipped", ".7. General", 7, "General"},
        {"only the first period splits", "1. Who. What", 1, "Who. What"},
        {"words before the period", "Part 2. Scope", std::nullopt, "Part 2. Scope"},
        {"trailing period", "7.", std::nullopt, "7."},
        {"keeps inner spaces of the title", "2.  Two spaces", 2, " Two spaces"},
        {"outer spaces trimmed", "  \t4. Limits \u00a0", 4, "Limits"},
    };
    for (const Case& c : cases) {
        const auto parsed =
            LegalDocument::parse(QString("# T\n## ") + QString::fromUtf8(c.heading) + "\nbody");
        ASSERT_TRUE(parsed.has_value()) << c.name;
        ASSERT_EQ(parsed->clauses.size(), 1) << c.name;
        EXPECT_EQ(parsed->clauses[0].number, c.number) << c.name;
        EXPECT_EQ(parsed->clauses[0].title, QString::fromUtf8(c.title)) << c.name;
    }
}

TEST(LegalMarkdown, ReaderNoticeComesFromThePreamble) {
    const auto withNotice = LegalDocument::parse("# Nutzungsbedingungen\n\n  Diese Übersetzung "
                                                 "dient nur der Information.  \n\n## 1. A\n\nx");
    ASSERT_TRUE(withNotice.has_value());
    EXPECT_EQ(withNotice->notice, QString("Diese Übersetzung dient nur der Information."));

    // The preamble holds only a comment and empty lines. What remains without the comment trims to
    // nothing and must read as no notice, not as an empty one.
    const auto withoutNotice =
        LegalDocument::parse("# Title\n\n<!-- generated\n     header -->\n\n\n## A\n\nx");
    ASSERT_TRUE(withoutNotice.has_value());
    EXPECT_FALSE(withoutNotice->notice.has_value());

    // Lines before the title line belong to the preamble too.
    const auto before = LegalDocument::parse("Lead line\n# Title\n## A\nx");
    ASSERT_TRUE(before.has_value());
    EXPECT_EQ(before->notice, QString("Lead line"));
}

TEST(LegalMarkdown, ReaderLineRules) {
    // CRLF reads like LF.
    const QString lf = "# Title\n\nNote\n\n## 1. A\n\nFirst\n\nSecond\n";
    QString crlf = lf;
    crlf.replace("\n", "\r\n");
    const auto a = LegalDocument::parse(lf);
    const auto b = LegalDocument::parse(crlf);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->title, b->title);
    EXPECT_EQ(a->notice, b->notice);
    ASSERT_EQ(b->clauses.size(), 1);
    EXPECT_EQ(b->clauses[0].body, "First\n\nSecond");

    // A comment over several lines goes entirely; text around it on the same
    // lines stays.
    const auto comment = LegalDocument::parse("# T\n## A\nbefore <!-- one\ntwo\nthree --> after\n");
    ASSERT_TRUE(comment.has_value());
    // Two spaces remain, one from each side of the removed comment, and the three lines it spanned
    // become one.
    EXPECT_EQ(comment->clauses[0].body, "before  after");

    // "##" without a space is body text; a second "# " line is a body line;
    // fences and "###" lines are kept as they are; indentation inside stays.
    const auto lines = LegalDocument::parse(
        "# T\n## A\n##Not a heading\n# Second title\n### Sub\n```\n  indented\n");
    ASSERT_TRUE(lines.has_value());
    EXPECT_EQ(lines->title, "T");
    ASSERT_EQ(lines->clauses.size(), 1);
    EXPECT_EQ(lines->clauses[0].body, "##Not a heading\n# Second title\n### Sub\n```\n  indented");
    EXPECT_FALSE(lines->clauses[0].monospaced);

    // A second "# " line before the first clause is part of the notice.
    const auto second = LegalDocument::parse("# T\n# Also\n## A\nx");
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->notice, QString("# Also"));
}

TEST(LegalMarkdown, ReaderRefusesTextWithoutTitleOrClauses) {
    // A result needs both a title line and at least one clause. "#Title" has no space after the
    // sign, so it does not count as a title even though a clause follows.
    EXPECT_FALSE(LegalDocument::parse("# Title only\n\nSome text\n").has_value());
    EXPECT_FALSE(LegalDocument::parse("## 1. A\n\nx\n## 2. B\n").has_value());
    EXPECT_FALSE(LegalDocument::parse("").has_value());
    EXPECT_FALSE(LegalDocument::parse("#Title\n## A\nx").has_value());
    // A title hidden in a comment does not count.
    EXPECT_FALSE(LegalDocument::parse("<!--\n# Title\n-->\n## A\nx").has_value());
}

TEST(LegalLookup, ReadsTranslationsFromAFolderOfLocalizations) {
    QTemporaryDir root;
    // German has only the terms, French has both documents, Japanese has a file that cannot be
    // decoded, Korean has an empty folder and Spanish has no folder. The last three must all give
    // no value rather than an empty text.
    writeFile(root.filePath("de/Terms.md"), "# Nutzungsbedingungen\n\nHinweis\n\n## 1. A\n\nx\n");
    writeFile(root.filePath("fr/Terms.md"), "# Conditions\n\n## 1. A\n\nx\n");
    writeFile(root.filePath("fr/Privacy.md"), "# Confidentialité\n\n## A\n\nx\n");
    // Not UTF-8: "\xC3\x28" is an invalid sequence.
    writeFile(root.filePath("ja/Terms.md"), "# \xC3\x28\n\n## 1. A\n\nx\n");
    QDir().mkpath(root.filePath("ko"));

    const LegalDocument terms = LegalDocument::terms;
    EXPECT_TRUE(terms.translationMarkdown("de", root.path()).has_value());
    EXPECT_FALSE(terms.translationMarkdown("ja", root.path()).has_value());
    EXPECT_FALSE(terms.translationMarkdown("ko", root.path()).has_value());
    EXPECT_FALSE(terms.translationMarkdown("es", root.path()).has_value());
    EXPECT_FALSE(LegalDocument(LegalDocument::thirdParty)
                     .translationMarkdown("de", root.path())
                     .has_value());

    QStringList codes;
    for (const auto& [code, text] : terms.translatedMarkdown(root.path()))
        codes.append(code);
    // The codes come in alphabetical order, and a language whose file is missing or undecodable is
    // left out of the result.
    EXPECT_EQ(codes, (QStringList{"de", "fr"}));
    EXPECT_TRUE(LegalDocument(LegalDocument::thirdParty).translatedMarkdown(root.path()).isEmpty());
}

// The localizations shipped in the resources.
TEST(LegalLookup, EveryShippedLanguageHasReadableTermsAndPrivacy) {
    // Whole lists are compared, so a missing language, an extra one or another order fails.
    // English is listed too, found in the same way as the translations.
    const QStringList languages = {"de", "en",    "es",      "fr",     "ja",
                                   "ko", "pt-BR", "zh-Hans", "zh-Hant"};
    for (LegalDocument document : LegalDocument::firstRunTabs()) {
        QStringList codes;
        for (const auto& [code, text] : document.translatedMarkdown())
            codes.append(code);
        EXPECT_EQ(codes, languages) << document.rawValue().toStdString();
        const int clauseCount = document.englishClauses().size();
        for (const QString& code : languages) {
            SCOPED_TRACE(document.rawValue().toStdString() + " " + code.toStdString());
            const auto translated = document.translation(code);
            ASSERT_TRUE(translated.has_value());
            EXPECT_FALSE(translated->title.isEmpty());
            // Only a translation carries a notice; English is the master copy.
            EXPECT_EQ(translated->notice.has_value(), code != "en");
            // The translations keep the clause structure of the English text.
            ASSERT_EQ(translated->clauses.size(), clauseCount);
            // Numbers must match position by position, so clause 3 of the terms is 3 in each
            // language. Titles and bodies may differ from the English, but no body may be empty.
            for (int i = 0; i < clauseCount; ++i) {
                EXPECT_EQ(translated->clauses[i].number, document.englishClauses()[i].number);
                EXPECT_FALSE(translated->clauses[i].body.isEmpty());
            }
        }
    }
    EXPECT_TRUE(LegalDocument(LegalDocument::thirdParty).translatedMarkdown().isEmpty());
    EXPECT_FALSE(LegalDocument(LegalDocument::thirdParty).translation("de").has_value());
}

TEST(LegalLookup, ShownTextsFollowTheLanguageAndFallBackToEnglish) {
    const LegalDocument terms = LegalDocument::terms;
    const auto german = terms.contentsFor("de");
    EXPECT_EQ(german.title, "Nutzungsbedingungen");
    ASSERT_TRUE(german.notice.has_value());
    EXPECT_TRUE(german.notice->contains("englisch", Qt::CaseInsensitive));

    // English reads back to the built-in text, without a notice.
    const auto english = terms.contentsFor("en");
    EXPECT_EQ(english.title, "Terms of Use");
    EXPECT_FALSE(english.notice.has_value());
    ASSERT_EQ(english.clauses.size(), terms.englishClauses().size());
    EXPECT_EQ(english.clauses[1].body, terms.englishClauses()[1].body);

    // A language without a translation gets the English text with no notice.
    const auto missing = LegalDocument(LegalDocument::privacy).contentsFor("xx");
    EXPECT_EQ(missing.title, "Privacy Policy");
    EXPECT_FALSE(missing.notice.has_value());
    EXPECT_EQ(missing.clauses.size(), 13);

    // The notices are never translated, in any language.
    for (const char* code : {"de", "ja", "en"}) {
        // German and Japanese have translated terms, yet here they get the same number of clauses
        // as the English list and no notice.
        const auto notices = LegalDocument(LegalDocument::thirdParty).contentsFor(code);
        EXPECT_FALSE(notices.notice.has_value());
        EXPECT_EQ(notices.clauses.size(),
                  LegalDocument(LegalDocument::thirdParty).englishClauses().size());
    }
}

TEST(LegalLookup, ShownTextsAreTheInterfaceLanguagesAndStable) {
    // The test process runs with an English interface.
    for (LegalDocument document : LegalDocument::allCases()) {
        EXPECT_FALSE(document.translationNotice().has_value());
        // Equal addresses mean that both calls refer to one stored list instead of building a new
        // one each time.
        EXPECT_EQ(&document.clauses(), &document.clauses());
    }
    EXPECT_EQ(LegalDocument(LegalDocument::terms).title(), "Terms of Use");
    EXPECT_EQ(LegalDocument(LegalDocument::thirdParty).title(), "Third-Party Notices");
}
