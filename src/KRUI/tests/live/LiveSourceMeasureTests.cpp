/*
 * Feeds sequences of transcript texts, step by step, to one measure and one formatter that live
 * through the whole sequence, and compares each answer with the function that works on the full
 * text afresh. The whole-text functions are the reference, so a result kept from an earlier step
 * shows up as soon as it no longer fits. Texts grow, shrink, change in the middle and break inside
 * characters. A second test measures prefixes of one text and then an unrelated one.
 */
#include "KRCore/TextServices.h"
#include "KRDocuments/TranscriptParagraphs.h"
#include "live/LiveSourceMeasure.h"
#include "live/LiveTranscriptFormat.h"

#include <gtest/gtest.h>

using namespace kr;
using namespace kr::ui;

namespace {

struct Step {
    QString text;
    bool grouped;
};

// Every step answers exactly what the whole-text functions answer.
void expectSameAsWhole(const char* name, const std::vector<Step>& steps) {
    // One pair serves all steps of a case; making them inside the loop would leave nothing carried
    // over to check.
    LiveSourceMeasure measure;
    LiveTranscriptFormat format;
    for (size_t i = 0; i < steps.size(); ++i) {
        const Step& s = steps[i];
        EXPECT_EQ(format.formatted(s.text, s.grouped),
                  TranscriptParagraphs::formattedTranscript(s.text, s.grouped))
            << name << ", step " << i;
        EXPECT_EQ(measure.paragraphEnds(s.text, s.grouped),
                  TranscriptParagraphs::paragraphEnds(s.text, s.grouped))
            << name << ", step " << i;
        EXPECT_EQ(measure.committedCharacters(s.text), text::graphemeCount(s.text))
            << name << ", step " << i;
    }
}

} // namespace

TEST(LiveSourceMeasure, MeasuresAndFormatsAsTheWholeTextWouldAtEveryStep) {
    // Appended after "Cafe", this turns the plain e of the step before into one character with its
    // mark, so the text gains a unit while the count stays at 4.
    const QString e = QStringLiteral("e\u0301"); // a decomposed é: two units, one character
    // Two code points of two units each, so left(2) below is the first half of the flag as a whole
    // code point.
    const QString flag = QStringLiteral("\U0001F1E9\U0001F1EA");
    // Eight units in all; left(4) below ends between the two surrogates of the second person.
    const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");
    // Steps run in their written order, and each case starts with a fresh measure and formatter.
    struct Case {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"growing paragraphs",
         {{"We met.", true},
          {"We met. We planned.", true},
          {"We met. We planned.\n\nThen", true},
          {"We met. We planned.\n\nThen we left.", true},
          {"We met. We planned.\n\nThen we left.\n\nLater", true},
          {"We met. We planned.\n\nThen we left.\n\nLater on.\n\n", true},
          {"We met. We planned.\n\nThen we left.\n\nLater on.\n\nNext.", true}}},
        {"a revised tail",
         {{"One.\n\nTwo thre", true},
          {"One.\n\nTwo three.", true},
          {"One.\n\nTwo tree.\n\nFour", true},
          {"One.\n\nToo.", true}}},
        {"an earlier paragraph rewritten",
         {{"Alpha.\n\nBeta.\n\nGamma", true}, {"Alfa.\n\nBeta.\n\nGamma delta", true}}},
        {"counted sentences, then a separator",
         {{"A. B. C. D. E. F. G.", false},
          {"A. B. C. D. E. F. G. H. I. J. K.", false},
          {"A. B. C. D. E.\n\nF. G.", false},
          {"A. B. C. D. E.\n\nF. G. H.", false}}},
        {"marks joining the last character",
         {{"Caf", true},
          {"Cafe", true},
          {QStringLiteral("Caf") + e, true},
          {QStringLiteral("Caf") + e + QStringLiteral(".\n\nNa") + e, true}}},
        {"flags and joined emoji",
         {{QStringLiteral("Hi ") + flag.left(2), true},
          {QStringLiteral("Hi ") + flag, true},
          {QStringLiteral("Hi ") + flag + flag + QStringLiteral("\n\n") + family.left(4), true},
          {QStringLiteral("Hi ") + flag + flag + QStringLiteral("\n\n") + family, true}}},
        {"carriage returns",
         {{"One.\r\n\r\nTwo.", true},
          {"One.\r\n\r\nTwo.\r\n\n\nThree.", true},
          {"One.\r\n\r\nTwo.\r\n\n\nThree.\n\n\n\nFour.", true}}},
        {"emptied and begun again", {{"Old text.\n\nMore.", true}, {"", true}, {"New.", false}}},
        {"blank and spaced paragraphs",
         {{"  One   two.\n\n", true},
          {"  One   two.\n\n   ", true},
          {"  One   two.\n\n   \n\n", true},
          {"  One   two.\n\n   \n\nThree  four", true},
          {"\n\n\n\n", true},
          {"\n\n\n\nFive.", true}}},
        {"wide characters",
         {{"我们开会。\n\n今天", true},
          {"我们开会。\n\n今天 讨论 预算。", true},
          {"我们开会。\n\n今天 讨论 预算。\n\nNext step.", true}}},
    };
    for (const Case& c : cases)
        expectSameAsWhole(c.name, c.steps);
}

TEST(LiveSourceMeasure, CountsACommittedPartThatIsNotTheWholeText) {
    LiveSourceMeasure measure;
    const QString text = QStringLiteral("Good morning. We review the budget today and then");
    // The text has 49 units, so n runs from 0, the empty prefix, through 7 and 14 to 49, the full
    // text.
    for (qsizetype n = 0; n <= text.size(); n += 7)
        EXPECT_EQ(measure.committedCharacters(text.left(n)), text::graphemeCount(text.left(n)));
    // Differs from the earlier text at its first letter, so no part of the last count can be kept.
    EXPECT_EQ(measure.committedCharacters(QStringLiteral("Different")), 9);
}
