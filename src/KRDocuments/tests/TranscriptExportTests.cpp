// The Markdown and plain-text documents, file names and the statement choice.
#include "ExportFixtures.h"
#include "KRPersistence/Session.h"

#include <gtest/gtest.h>
#include <random>

using namespace kr;
using kr::test::englishUTC;
using kr::test::everything;
using kr::test::germanBerlin;
using kr::test::golden;
using kr::test::planningMeeting;
using Layout = TranscriptExport::BilingualLayout;
using Format = TranscriptExport::Format;

namespace {

// Comparing std::string values lets a failed check print both texts in readable form.
std::string utf8(const QString& s) {
    return s.toStdString();
}

} // namespace

TEST(TranscriptExportGoldens, DocumentsMatchTheirGoldensByteForByte) {
    const auto d = planningMeeting();
    struct Case {
        const char* file;
        QString text;
    };
    // The list varies one thing at a time where it can: format, layout, translation, and the
    // language with its time zone. The last case leaves the transcript out and asks for the
    // translation of the briefing alone.
    const std::vector<Case> cases = {
        {"meeting.md", TranscriptExport::markdown(d, everything(), Layout::table, englishUTC())},
        {"meeting.txt", TranscriptExport::plainText(d, everything(), englishUTC())},
        {"meeting-translated.md",
         TranscriptExport::markdown(d, everything(true), Layout::table, englishUTC())},
        {"meeting-translated-stacked.md",
         TranscriptExport::markdown(d, everything(true), Layout::stacked, englishUTC())},
        {"meeting-translated.txt", TranscriptExport::plainText(d, everything(true), englishUTC())},
        {"meeting-translated-de.txt",
         TranscriptExport::plainText(d, everything(true), germanBerlin())},
        {"meeting-briefing-only-de.md",
         TranscriptExport::markdown(d, {false, true, true, true}, Layout::table, germanBerlin())},
    };
    for (const Case& c : cases) {
        const QByteArray actual = c.text.toUtf8();
        const QByteArray expected = golden(QString::fromLatin1(c.file), actual);
        // An empty golden is taken as a missing one, and stopping here gives that reason instead
        // of a long difference.
        ASSERT_FALSE(expected.isEmpty()) << c.file << " is missing";
        EXPECT_EQ(actual.toStdString(), expected.toStdString()) << c.file;
        // The three bytes are the UTF-8 byte order mark, which must not be written in front of the
        // text.
        EXPECT_FALSE(actual.startsWith("\xEF\xBB\xBF")) << c.file;
    }
}

TEST(TranscriptExportMarkdown, LayoutOfTheWholeDocument) {
    auto d = planningMeeting();
    const QString date = TranscriptExport::dateLine(d, englishUTC());
    const QString notice = ContentWords::english().transcriptNotice;
    struct Case {
        const char* name;
        // The four flags are, in order, transcript, briefing, translation and notice. The cases of
        // the statement test further down switch them one by one.
        TranscriptExport::Options options;
        QString expected;
    };
    // The rule of three dashes belongs to the notice: without a notice the text ends right after
    // the date line and its line break.
    const std::vector<Case> cases = {
        {"both sections off", {false, false, false, false}, "# " + d.title + "\n\n" + date + "\n"},
        {"both sections off, with notice",
         {false, false, false, true},
         "# " + d.title + "\n\n" + date + "\n\n---\n\n" + notice},
    };
    for (const Case& c : cases)
        EXPECT_EQ(utf8(TranscriptExport::markdown(d, c.options, Layout::table, englishUTC())),
                  utf8(c.expected))
            << c.name;

    // With every option on and no translation the text ends in the briefing notice.
    const QString full = TranscriptExport::markdown(d, everything(), Layout::table, englishUTC());
    // A briefing in the text brings its own notice, which takes the place of the transcript notice
    // seen in the case above.
    EXPECT_TRUE(full.endsWith("---\n\n" + ContentWords::english().briefingNotice));
    // The section heading has two marks, so the briefing's own headings have to sit one level
    // below it with three.
    EXPECT_TRUE(full.contains("\n## Briefing\n\n### Summary\n\n"));
    // Without the notice the text ends in a line break.
    EXPECT_TRUE(
        TranscriptExport::markdown(d, {true, true, false, false}, Layout::table, englishUTC())
            .endsWith("see you next week.\n"));
}

TEST(TranscriptExportMarkdown, ABlankBriefingWritesNoSectionAndTakesTheTranscriptNotice) {
    // No briefing and a briefing of nothing but white space must act alike, so the same checks run
    // over both.
    for (const std::optional<QString>& briefing :
         {std::optional<QString>(), std::optional<QString>(" \n\t\n")}) {
        auto d = planningMeeting();
        d.briefing = briefing;
        const QString md = TranscriptExport::markdown(d, everything(), Layout::table, englishUTC());
        EXPECT_FALSE(md.contains("## Briefing"));
        EXPECT_TRUE(md.endsWith(ContentWords::english().transcriptNotice));
        const QString text = TranscriptExport::plainText(d, everything(), englishUTC());
        EXPECT_FALSE(text.contains("BRIEFING"));
        EXPECT_TRUE(text.endsWith(ContentWords::english().transcriptNotice));
        // A blank briefing puts no briefing text into the document, so there is nothing for a
        // statement to cover, even with the briefing switched on.
        EXPECT_FALSE(TranscriptExport::mark(d, everything()).has_value());
    }
}

TEST(TranscriptExportMarkdown, TranslationWithoutATranslatedBriefingLeavesTheBriefingMonolingual) {
    auto d = planningMeeting();
    d.translatedBriefing.reset();
    const QString md = TranscriptExport::markdown(d, everything(true), Layout::table, englishUTC());
    // The text is split at the transcript heading to count table headers on each side of it. The
    // check that follows matters because left(-1) returns the whole text and would mix the two
    // halves.
    const qsizetype transcript = md.indexOf("## Transcript");
    ASSERT_GT(transcript, 0);
    EXPECT_EQ(md.left(transcript).count("| Original |"), 0);
    EXPECT_EQ(md.mid(transcript).count("| Original | Translation (de) |"), 1);
}

TEST(TranscriptExportMarkdown, ATranslatedBriefingAloneNeverBringsTranslationsIn) {
    auto d = planningMeeting();
    // The translated transcript decides whether any translation is written. The translated
    // briefing is still set here, and neither its table nor its heading may appear.
    d.translatedTranscript.reset();
    const QString md = TranscriptExport::markdown(d, everything(true), Layout::table, englishUTC());
    EXPECT_FALSE(md.contains("| Original |"));
    EXPECT_FALSE(md.contains("Zusammenfassung"));
}

TEST(TranscriptExportSections, TableAndStackedShapes) {
    const ContentWords& w = ContentWords::english();
    struct Case {
        const char* name;
        std::vector<TranscriptExport::Pair> pairs;
        Layout layout;
        // The language code shown in the column header or the second heading. Without it the table
        // says just Translation, and the stacked heading uses that word in the brackets.
        std::optional<QString> target;
        QStringList expected;
    };
    // In a table each line end becomes one break: \r\n counts once and a lone \r once, so z\r\r\nw
    // gets two. Stacked text treats the sides differently: the originals one, two and an empty
    // block are joined as they are and end in a blank block, while blank translations are dropped,
    // so eins, an empty one and drei give two blocks. With no pairs the single text is used.
    const std::vector<Case> cases = {
        {"no pairs", {}, Layout::table, QStringLiteral("fr"), {"## H", "", "single", ""}},
        {"table escapes bars and every kind of line end",
         {{"a|b\nc", "x\r\ny\rz\r\r\nw"}},
         Layout::table,
         QStringLiteral("fr"),
         {"## H", "", "| Original | Translation (fr) |", "| --- | --- |",
          "| a\\|b<br>c | x<br>y<br>z<br><br>w |", ""}},
        {"table: a shorter translation leaves empty cells",
         {{"one", "eins"}, {"two", ""}},
         Layout::table,
         std::nullopt,
         {"## H", "", "| Original | Translation |", "| --- | --- |", "| one | eins |", "| two |  |",
          ""}},
        {"stacked with a second heading",
         {{"one", "eins"}, {"two", ""}, {"", "drei"}},
         Layout::stacked,
         QStringLiteral("de"),
         {"## H", "", "one\n\ntwo\n\n", "", "## H (de)", "", "eins\n\ndrei", ""}},
        {"stacked without a target names the translation",
         {{"one", "eins"}},
         Layout::stacked,
         std::nullopt,
         {"## H", "", "one", "", "## H (Translation)", "", "eins", ""}},
        {"stacked with only blank translations has no second heading",
         {{"one", " "}, {"two", ""}},
         Layout::stacked,
         QStringLiteral("de"),
         {"## H", "", "one\n\ntwo", ""}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TranscriptExport::section("H", c.pairs, "single", c.layout, c.target, w),
                  c.expected)
            << c.name;
}

// Cells are escaped a block of characters at a time: what needs escaping must
// be found wherever it falls, at block edges and in long runs of plain text.
TEST(TranscriptExportSections, TableCellsEscapeWhereverTheCharactersFall) {
    // A plain version to compare against, one replacement after another. The pair \r\n must go
    // first, or it would turn into two line breaks, and \n must go last, once every other line end
    // has become one.
    const auto reference = [](QString text) {
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        text.replace(u'\r', u'\n');
        text.replace(u'|', QStringLiteral("\\|"));
        text.replace(u'\n', QStringLiteral("<br>"));
        return text;
    };
    // None of these characters needs escaping, and the last one lies outside ASCII.
    const QString plain = QStringLiteral("abcdefghijklmnopqrstuvwxyz \u00E9");
    // The fixed seed makes the generator produce the same numbers on each run, so a failure can be
    // repeated.
    std::mt19937 rng(29);
    // Three of the ten values give a special character, so about a third of the text needs care
    // and \r\n pairs arise by chance.
    std::uniform_int_distribution<int> kind(0, 9);
    std::uniform_int_distribution<qsizetype> letter(0, plain.size() - 1);
    // The length is the round modulo 90, so it runs from 0, the empty cell, to 89. With 300 rounds
    // each length comes up at least three times, with different text.
    for (int round = 0; round < 300; ++round) {
        QString text;
        for (int k = 0; k < round % 90; ++k) {
            switch (kind(rng)) {
            case 0:
                text += u'|';
                break;
            case 1:
                text += u'\r';
                break;
            case 2:
                text += u'\n';
                break;
            default:
                text += plain[letter(rng)];
            }
        }
        // The test stops at the first mismatch and prints the text that caused it.
        ASSERT_EQ(utf8(TranscriptExport::tableCell(text)), utf8(reference(text))) << utf8(text);
    }
    // Here the places are chosen, not random: the bar stands at index 40 after a long plain run,
    // and the line end at 56 and 57 closes the text, so the \r has just one character after it.
    const QString longRun = QString(40, u'x') + u'|' + QString(15, u'y') + QStringLiteral("\r\n");
    EXPECT_EQ(utf8(TranscriptExport::tableCell(longRun)),
              utf8(QString(40, u'x') + QStringLiteral("\\|") + QString(15, u'y') +
                   QStringLiteral("<br>")));
}

// A heading gains a mark only when one to five marks start the line and a space with text follows.
// Six is the deepest level Markdown has, so those stay. Fence lines switch a state on and off,
// whatever their kind, and nothing is changed while it is on; a fence that is never closed covers
// the rest of the text.
TEST(TranscriptExportHeadings, DemotionOutsideFences) {
    struct Case {
        const char* name;
        QString input;
        QString expected;
    };
    const std::vector<Case> cases = {
        {"one to five marks gain one", "# a\n## b\n##### e", "## a\n### b\n###### e"},
        {"six marks stay", "###### f", "###### f"},
        {"a mark followed by a letter stays", "#tag", "#tag"},
        {"an indented heading stays", " ## x", " ## x"},
        {"a mark without text stays", "##", "##"},
        {"headings in a fence stay", "```\n# code\n```\n# out", "```\n# code\n```\n## out"},
        {"a tilde fence closes a backtick fence", "```\n# in\n~~~\n# out",
         "```\n# in\n~~~\n## out"},
        {"an indented fence counts", "  ~~~\n# in\n```", "  ~~~\n# in\n```"},
        {"empty lines are kept", "# a\n\n\n# b", "## a\n\n\n## b"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(utf8(TranscriptExport::demotingHeadings(c.input)), utf8(c.expected)) << c.name;
}

TEST(TranscriptExportPlainText, InterleavedTranslationsIndentEveryLine) {
    // Each line of a translation gets four spaces, not just its first. An empty translation still
    // takes its line, so the second pair ends in four spaces and the pairs keep their shape.
    EXPECT_EQ(TranscriptExport::interleaved({{"one", "eins\nzwei"}, {"two", ""}}),
              QStringList({"one\n    eins\n    zwei", "two\n    "}));
    // A translation with fewer blocks leaves a line of four spaces under the
    // unmatched original.
    auto d = planningMeeting();
    // The same rule seen in the whole document: the line of four spaces comes before the blank
    // line that leads to the next heading.
    const QString text = TranscriptExport::plainText(d, everything(true), englishUTC());
    EXPECT_TRUE(text.contains("1. Two roles open in April\n    \n\nTRANSCRIPT"));
}

TEST(TranscriptExportPlainText, HeadingsAreUpperCasedInTheDocumentLocale) {
    auto d = planningMeeting();
    auto turkish = englishUTC();
    // The word is chosen for its two letters i: Turkish rules turn them into the dotted capital
    // U+0130, while plain rules would give BILGI.
    turkish.words.briefing = QStringLiteral("bilgi");
    // The locale decides how letters are raised, apart from the words themselves, so both fields
    // are set.
    turkish.localeIdentifier = QStringLiteral("tr-TR");
    EXPECT_TRUE(
        TranscriptExport::plainText(d, everything(), turkish).contains("\n\nB\u0130LG\u0130\n\n"));
    // The English heading holds the letter i as well and must get the ordinary capital.
    EXPECT_TRUE(
        TranscriptExport::plainText(d, everything(), englishUTC()).contains("\n\nBRIEFING\n\n"));
}

TEST(TranscriptExportTitles, TitlesWithLineBreaksFlowOntoOneLine) {
    auto d = planningMeeting();
    // The title has a \r\n pair, a double space and the line separator U+2028. Once a title has a
    // line break all its white space is collapsed, so the double space shrinks to one as well.
    d.title = QStringLiteral("Weekly sync\r\nwith  the team\u2028notes");
    const QString md = TranscriptExport::markdown(d, everything(), Layout::table, englishUTC());
    EXPECT_TRUE(md.startsWith("# Weekly sync with the team notes\n\n"));
    EXPECT_TRUE(TranscriptExport::plainText(d, everything(), englishUTC())
                    .startsWith("Weekly sync with the team notes\n\n"));
    // A title without line breaks is written as it is.
    d.title = QStringLiteral("  Two  spaces ");
    // Three spaces follow the mark: one belongs to the heading and two to the title, whose spaces
    // are kept at both ends and in the middle.
    EXPECT_TRUE(TranscriptExport::markdown(d, everything(), Layout::table, englishUTC())
                    .startsWith("#   Two  spaces \n\n"));
}

// Each forbidden character becomes a dash of its own, white space and leading dots are taken off,
// and a title with nothing left gets the untitled name. A title of one question mark still leaves
// a dash, so it does not count as empty.
TEST(TranscriptExportFileNames, SuggestedNames) {
    struct Case {
        const char* name;
        QString title;
        Format format;
        QString expected;
    };
    // In the control character case U+0001 and U+007F vanish but U+0085 is a line break and
    // becomes a space, hence "abc d". That literal is written in pieces because \x01 directly
    // followed by b would be read as one longer hexadecimal number. In the last case the title's
    // own full stop stays in front of the extension, which gives two dots.
    const std::vector<Case> cases = {
        {"separators become dashes", "a/b:c", Format::markdown, "a-b-c.md"},
        {"every forbidden character", "1\\2?3%4*5|6\"7<8>9", Format::pdf, "1-2-3-4-5-6-7-8-9.pdf"},
        {"spaces give the untitled name", "   ", Format::plainText, "Kestrel Room Session.txt"},
        {"a question mark", "?", Format::pdf, "-.pdf"},
        {"trimmed", "  Notes \n", Format::markdown, "Notes.md"},
        {"line breaks flow", "Weekly\nsync", Format::markdown, "Weekly sync.md"},
        {"control characters go",
         QString("a\x01"
                 "b\x7F"
                 "c\u0085d"),
         Format::markdown, "abc d.md"},
        {"a tab is a space", "a\tb", Format::markdown, "a b.md"},
        {"leading dots go", "..hidden notes", Format::pdf, "hidden notes.pdf"},
        {"only dots give the untitled name", " ... ", Format::pdf, "Kestrel Room Session.pdf"},
        {"dots inside stay", "v1.2 review.", Format::markdown, "v1.2 review..md"},
    };
    for (const Case& c : cases) {
        // A new document for each case, so only the title differs between them.
        auto d = planningMeeting();
        d.title = c.title;
        EXPECT_EQ(utf8(TranscriptExport::suggestedFileName(d, c.format, englishUTC())),
                  utf8(c.expected))
            << c.name;
    }
}

TEST(TranscriptExportFileNames, LongTitlesAreCutAtACharacterBoundary) {
    struct Case {
        const char* name;
        // One character as a reader sees it, which may be several code points; the cut must fall
        // between units, never inside one.
        QString unit; // repeated to well over the limit
    };
    const std::vector<Case> cases = {
        {"ASCII", "a"},
        {"two-byte letters", QString::fromUtf8("ä")},
        {"CJK", QString::fromUtf8("議")},
        {"flags of two code points each", QString::fromUtf8("🇩🇪")},
        {"a letter with a combining mark", QString::fromUtf8("e\u0301")},
    };
    for (const Case& c : cases) {
        auto d = planningMeeting();
        d.title = c.unit.repeated(300);
        const QString name = TranscriptExport::suggestedFileName(d, Format::pdf, englishUTC());
        ASSERT_TRUE(name.endsWith(".pdf")) << c.name;
        // Takes off the four characters of .pdf, since the limit applies to the stem alone.
        const QString stem = name.chopped(4);
        // The limit counts UTF-8 bytes, not characters: the ideograph takes 3 bytes and the flag
        // 8.
        const qsizetype bytes = stem.toUtf8().size();
        EXPECT_LE(bytes, TranscriptExport::maxFileNameStemBytes) << c.name;
        // The lower bound makes sure no more is cut than needed: one further unit would have gone
        // over the limit.
        EXPECT_GT(bytes, TranscriptExport::maxFileNameStemBytes - c.unit.toUtf8().size()) << c.name;
        // The sizes here are in UTF-16 units. A flag is 4 of them, so a cut between its two code
        // points would leave a remainder of 2.
        EXPECT_EQ(stem.size() % c.unit.size(), 0) << c.name << ": a character was split";
        EXPECT_TRUE(c.unit.repeated(stem.size() / c.unit.size()) == stem) << c.name;
    }
}

// Seconds are rounded before they are split into hours and minutes, so a carry reaches the larger
// parts: 59.5 becomes 60 and reads 1:00, and 3599.6 becomes 3600 and reads 1:00:00. Hours appear
// only when there are some, and the minutes then take two digits. Negative values and NaN read as
// zero. The huge value is held at 1e15 seconds, which is 277777777777 hours, 46 minutes and 40
// seconds.
TEST(TranscriptExportDuration, Labels) {
    const std::vector<std::pair<double, const char*>> cases = {
        {0, "0:00"},
        {65.4, "1:05"},
        {59.5, "1:00"},
        {3599.4, "59:59"},
        {3599.6, "1:00:00"},
        {3725.4, "1:02:05"},
        {36000, "10:00:00"},
        {-3, "0:00"},
        {std::nan(""), "0:00"},
        {1e300, "277777777777:46:40"},
    };
    for (const auto& [seconds, expected] : cases)
        EXPECT_EQ(utf8(TranscriptExport::durationLabel(seconds)), expected) << seconds;
}

TEST(TranscriptExportDates, DateLineInTheDocumentLanguage) {
    const auto d = planningMeeting();
    // A narrow no-break space, U+202F, stands before PM and a middle dot before the duration. Both
    // are spelled as escapes because they are hard to tell apart from ordinary characters in an
    // editor.
    EXPECT_EQ(utf8(TranscriptExport::dateLine(d, englishUTC())),
              "March 5, 2024 at 2:30\u202FPM \u00B7 1:02:05");
    // The same moment reads one hour later, as Berlin is one hour ahead of UTC in early March. The
    // duration has the same form in both languages.
    EXPECT_EQ(utf8(TranscriptExport::dateLine(d, germanBerlin())),
              "5. März 2024 um 15:30 \u00B7 1:02:05");
}

// The briefing decides whether there is a statement at all, and the transcript only which of the
// two it is. What counts is what ends up in the document: a transcript that is switched off and
// one that is blank give the same answer.
TEST(TranscriptExportMark, StatementContentOverTheOptions) {
    using C = PDFMark::Content;
    struct Case {
        const char* name;
        bool briefing;
        bool blankTranscript;
        TranscriptExport::Options options;
        std::optional<C> expected;
    };
    const std::vector<Case> cases = {
        {"briefing and transcript",
         true,
         false,
         {true, true, false, true},
         C::briefingWithTranscript},
        {"transcript excluded", true, false, {false, true, false, true}, C::briefing},
        {"blank transcript", true, true, {true, true, false, true}, C::briefing},
        {"briefing excluded", true, false, {true, false, false, true}, std::nullopt},
        {"no briefing", false, false, {true, true, false, true}, std::nullopt},
        {"the notice and translation do not matter",
         true,
         false,
         {true, true, true, false},
         C::briefingWithTranscript},
    };
    for (const Case& c : cases) {
        auto d = planningMeeting();
        if (!c.briefing)
            d.briefing.reset();
        // White space instead of an empty string, so the test also shows that the transcript is
        // trimmed before it is judged.
        if (c.blankTranscript)
            d.transcript = QStringLiteral("  \n ");
        EXPECT_EQ(TranscriptExport::mark(d, c.options), c.expected) << c.name;
    }
}

TEST(TranscriptExportFormats, RawValuesExtensionsAndTitles) {
    // The order is part of the check, not just the set of formats.
    EXPECT_EQ(TranscriptExport::allFormats(),
              (std::array<Format, 3>{Format::markdown, Format::plainText, Format::pdf}));
    // Each raw value must lead back to its own format, so two formats cannot share one.
    for (Format f : TranscriptExport::allFormats())
        EXPECT_EQ(TranscriptExport::format(TranscriptExport::rawValue(f)), f);
    // An unknown text gives no value instead of a default format. Upper case does not match, even
    // though the format exists.
    EXPECT_FALSE(TranscriptExport::format(u"PDF").has_value());
    EXPECT_EQ(TranscriptExport::fileExtension(Format::markdown), "md");
    EXPECT_EQ(TranscriptExport::fileExtension(Format::plainText), "txt");
    EXPECT_EQ(TranscriptExport::fileExtension(Format::pdf), "pdf");
    // The title ends in the single character U+2026, so three full stops would fail.
    for (Format f : TranscriptExport::allFormats())
        EXPECT_TRUE(TranscriptExport::menuTitle(f).endsWith(QChar(0x2026)));
}

TEST(TranscriptExportDocument, FromAStoredSession) {
    // Two briefings are stored under different keys, and the checks below expect the one under
    // auto. The custom one is there to show that it is not picked up.
    TextMap briefings = {{"auto", "## Summary\n\nText"}, {"custom", "other"}};
    TextMap translated = {{"auto", "## Zusammenfassung\n\nText"}};
    // Designated initializers have to follow the order in which the members are declared, so a new
    // member goes in at its place there.
    Session s{.id = QUuid::createUuid(),
              .date = Date{1000},
              .title = "Title",
              .transcript = "Transcript.",
              .duration = 61,
              .paragraphStarts = {0, 30},
              .briefings = briefings,
              .translationSource = "en",
              .translationTarget = "de",
              .translatedTranscript = "Übersetzung.",
              .translatedBriefings = translated};
    // The document is filled from the session's fields, with the target language taken from the
    // translation target and not from its source.
    const auto d = TranscriptExport::document(s);
    EXPECT_EQ(d.title, "Title");
    EXPECT_EQ(d.date, Date{1000});
    EXPECT_EQ(d.duration, 61);
    EXPECT_EQ(d.paragraphStarts, (std::vector<double>{0, 30}));
    EXPECT_EQ(d.briefing, "## Summary\n\nText");
    EXPECT_EQ(d.translatedTranscript, "Übersetzung.");
    EXPECT_EQ(d.translatedBriefing, "## Zusammenfassung\n\nText");
    EXPECT_EQ(d.targetLanguage, "de");
    EXPECT_TRUE(TranscriptExport::canExportTranslation(s));

    // Only a present, non-empty translated transcript (not trimmed) counts.
    for (const auto& [value, expected] : std::vector<std::pair<std::optional<QString>, bool>>{
             {std::nullopt, false}, {QString(), false}, {QString(" "), true}}) {
        // The same session is reused with one field changed, so the answer can depend on nothing
        // else. A single space counts as a translation.
        s.translatedTranscript = value;
        EXPECT_EQ(TranscriptExport::canExportTranslation(s), expected);
    }
    // With no stored briefing the document has no value at all, not an empty text.
    s.briefings.clear();
    EXPECT_FALSE(TranscriptExport::document(s).briefing.has_value());
}
