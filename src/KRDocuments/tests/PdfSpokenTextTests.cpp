// The PDF prints what was said: transcript, translation, title and every other
// text a person or the recognizer wrote reach the page as written, whatever
// Markdown would read into them.
#include "ExportFixtures.h"
#include "ExportTestSupport.h"
#include "KRDocuments/TranscriptExportWriter.h"
#include "KRTestSupport.h"
#include "MarkKeysTestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unicode/ubidi.h>

using namespace kr;

namespace {

// The ranges cover CJK punctuation with both kana, the main block of ideographs, and the
// full-width and half-width forms. It looks at one UTF-16 unit, so an ideograph outside the Basic
// Multilingual Plane answers false. Hangul does too, which fits, as Korean puts spaces between
// words.
bool joinsWithoutSpace(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 0x3000 && u <= 0x30FF) || (u >= 0x4E00 && u <= 0x9FFF) ||
           (u >= 0xFF00 && u <= 0xFFEF);
}

// These are the embeddings and overrides, the isolates, and the two plain marks U+200E and U+200F.
// The joiner U+200D and the zero-width space U+200B are left out on purpose of the comparison:
// they belong to the spoken text and must survive to the page.
bool isDirectionMark(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069) || u == 0x200E ||
           u == 0x200F;
}

// A line as a text extractor reads it off the page: the runs of one direction
// from left to right, each run's words in their spoken order (the extractor
// brackets right-to-left runs with direction marks).
QString leftToRight(const QString& line) {
    UErrorCode status = U_ZERO_ERROR;
    UBiDi* bidi = ubidi_open();
    // The base direction comes from the first strong character, with left to right when there is
    // none. ICU keeps a pointer to the text and does not copy it, so line has to stay alive and
    // unchanged until the object is closed.
    ubidi_setPara(bidi, reinterpret_cast<const UChar*>(line.utf16()),
                  static_cast<int32_t>(line.size()), UBIDI_DEFAULT_LTR, nullptr, &status);
    const int32_t runs = U_SUCCESS(status) ? ubidi_countRuns(bidi, &status) : 0;
    QStringList pieces;
    // Runs are counted from the left edge of the page, while start is an index into the text as
    // spoken. In the Arabic row the two words after "budget 2025" therefore come first, then
    // "budget 2025", then the three opening words.
    for (int32_t i = 0; i < runs; ++i) {
        int32_t start = 0;
        int32_t length = 0;
        ubidi_getVisualRun(bidi, i, &start, &length);
        pieces.append(line.mid(start, length));
    }
    ubidi_close(bidi);
    // A failure or an empty line falls back to the text as given. A line of one direction is a
    // single run and also comes back unchanged. The join may double a space, which normalised
    // collapses again.
    return U_SUCCESS(status) && runs > 0 ? pieces.join(u' ') : line;
}

// White space as a reader compares it: composed characters, every run of white
// space (and direction marks) one space, none at the ends, and none where a
// line of Chinese or Japanese text wrapped (those scripts put no space between
// words).
QString normalised(const QString& text) {
    // An e followed by U+0301 and the single letter é look the same on the page, so both sides are
    // composed before they are compared.
    const QString composed = text.normalized(QString::NormalizationForm_C);
    QString collapsed;
    bool space = false;
    for (QChar c : composed) {
        // The extractor's direction marks stand between runs, as a space.
        if (c.isSpace() || isDirectionMark(c)) {
            // The space is only remembered here and written when a visible character follows. That
            // drops it at the end of the text, and the test for an empty result drops it at the
            // start.
            space = !collapsed.isEmpty();
            continue;
        }
        if (space)
            collapsed += u' ';
        space = false;
        collapsed += c;
    }
    QString out;
    // A second pass is needed because a space can be judged only when both neighbours are known.
    // One neighbour from those scripts is enough to remove it, so a gap between Japanese and Latin
    // text is not compared either.
    for (qsizetype i = 0; i < collapsed.size(); ++i) {
        if (collapsed[i] == u' ' && i > 0 && i + 1 < collapsed.size() &&
            (joinsWithoutSpace(collapsed[i - 1]) || joinsWithoutSpace(collapsed[i + 1])))
            continue;
        out += collapsed[i];
    }
    return out;
}

QString longParagraph() {
    static const QStringList words = {"budget", "review",  "*draft*", "team",  "_plan_", "week",
                                      "`code`", "numbers", "hiring",  "table", "[item]", "notes"};
    QStringList out;
    // The twelve words repeat in a fixed order, so Markdown characters turn up all through the
    // paragraph, and a lost or doubled word shifts everything after it.
    for (int i = 0; i < 10000; ++i)
        out.append(words[i % words.size()]);
    return out.join(u' ');
}

using Row = kr::test::SpokenRow;

// Each row holds a name for failures, a title, a transcript and, in the last two rows, a
// translation. The final row translates one block out of three, so the transcript must still be
// printed whole.
std::vector<Row> rows() {
    const QString plainTitle = QStringLiteral("Weekly call");
    return {
        {"a spoken star", plainTitle, "He said 2 * 3 is six * and * marks the spot."},
        {"a number sign at a line start", plainTitle, "# one is the number sign we use"},
        {"a numbered line", plainTitle, "1. first we count the votes"},
        {"a dash at a line start", plainTitle, "- minus five degrees outside"},
        {"a plus at a line start", plainTitle, "+ plus two more chairs"},
        {"a quote mark at a line start", plainTitle, "> greater than ten"},
        {"underscores", plainTitle, "the file is _draft_ and __init__ is a name"},
        {"asterisks around words", plainTitle, "this is **very** important and *so* is this"},
        {"markup", plainTitle, "type <b>bold</b> and <br> and &amp; as written"},
        {"a link", plainTitle, "see [link](x) and ![image](y) in the notes"},
        {"back-ticks", plainTitle, "use `code` and ``` three ticks ~~~ and ~~gone~~"},
        {"two trailing spaces", plainTitle, "ends with two spaces  \nthen goes on"},
        {"a backslash", plainTitle, "a path C:\\temp\\*.txt and \\# sign"},
        {"a rule-like line", plainTitle, "one\n---\ntwo\n===\nthree"},
        {"a URL", plainTitle, "The notes are at http://x.y today. See you."},
        {"a number and abbreviations", plainTitle,
         "Dr. Smith measured 3.5 liters, e.g. in the lab. Mr. Jones agreed. It went well. "
         "Then we left. Next time too. All done."},
        {"Arabic mixed with Latin", plainTitle,
         QStringLiteral("قال المدير إن budget 2025 جاهز الآن")},
        {"Japanese", QStringLiteral("会議の記録"),
         QStringLiteral("今日は予算について話しました。来週また会いましょう。")},
        {"emoji", plainTitle, QStringLiteral("Great job \U0001F44D see you \U0001F389 soon")},
        {"joined emoji", plainTitle,
         QStringLiteral("The coder \U0001F469\u200D\U0001F4BB and the family "
                        "\U0001F468\u200D\U0001F469\u200D\U0001F467 and the flag "
                        "\U0001F3F3\uFE0F\u200D\U0001F308 came")},
        {"a zero-width space and a word joiner", plainTitle,
         QStringLiteral("a zero\u200Bwidth space and a word\u2060joiner")},
        {"combining marks", plainTitle,
         QStringLiteral("Cafe\u0301 nai\u0308ve re\u0301sume\u0301 and Zo\u0308e")},
        {"a title with Markdown", "*Budget* _review_ # 1 [x](y)", "Nothing else was said."},
        {"a 10,000-word paragraph", plainTitle, longParagraph()},
        {"bilingual", plainTitle, "# first point\n\n- second *point*\n\nthird <i>point</i>",
         "# erster Punkt\n\n- zweiter *Punkt*\n\ndritter <i>Punkt</i>"},
        {"bilingual with a short translation", plainTitle, "1. one _a_\n\n2. two `b`\n\n> three",
         "1. eins _a_"},
    };
}

} // namespace

TEST(PdfSpokenText, EveryTranscriptReadsBackFromThePageAsItWasSaid) {
    kr::test::ScopedMarkKeys keys;
    QTemporaryDir dir;
    // The writer is given no language below, so the expected date line and headings are built from
    // the interface language.
    const auto& language = TranscriptExport::Language::interface();
    int index = 0;
    for (const Row& row : rows()) {
        SCOPED_TRACE(row.name);
        const TranscriptExport::Document d = row.document();
        const TranscriptExport::Options options = row.options();

        // The index goes up before it is used, so files count from 1, and the copies made further
        // down carry the same number.
        const QString path = dir.filePath(QStringLiteral("row-%1.pdf").arg(++index));
        kr::test::ScriptedUser user;
        auto job =
            TranscriptExportWriter::writePDF(d, options, 13, kr::test::printedSecondary(),
                                             QSizeF(612, 792), path, user.interaction().showAlert);
        // Without a written file there is no text to compare, so the test stops here.
        ASSERT_EQ(kr::test::run(std::move(job)), TranscriptExportWriter::PDFOutcome::written);

        // The order matters, since the comparison runs over the whole text: title, date line,
        // heading, transcript, and then the translation under a heading of its own.
        QStringList expected = {row.title, TranscriptExport::dateLine(d, language),
                                language.words.transcript, row.transcript};
        if (row.translation)
            expected << language.words.transcript + QStringLiteral(" (de)") << *row.translation;
        // Only the expected side is reordered, because the extractor already reads the page from
        // left to right. Each entry is handled by itself so that runs of one text cannot move past
        // those of another.
        for (QString& line : expected)
            line = leftToRight(line);
        const QString want = normalised(expected.join(u'\n'));
        const QString got = normalised(kr::test::pdfText(path));
        // The temporary directory goes away with the test, so setting this variable to a folder
        // keeps the PDFs for a look by eye. QFile::copy does not replace a file that is already
        // there.
        if (const QString folder = qEnvironmentVariable("KR_PDF_SHOTS"); !folder.isEmpty())
            QFile::copy(path, folder + QStringLiteral("/spoken-%1.pdf").arg(index));
        // The first 400 characters are compared on their own to keep a failure readable; the long
        // paragraph would otherwise bury the difference.
        EXPECT_EQ(got.left(400).toStdString(), want.left(400).toStdString());
        EXPECT_EQ(got, want) << "the whole text";
    }
}
