// The sentences that say which model is missing, where it was looked for and
// what installs it.
#include "KRCore/Messages.h"
#include "KRUI/ModelAdvice.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace kr;
using namespace kr::ui;

// One lookup is filled in step by step, and each message depends on what was set before it, so the
// order of the steps matters.
TEST(ModelAdvice, EachProblemIsSaidWithTheFolderAndTheCommand) {
    ModelFolders::Lookup lookup;
    lookup.name = "insight";
    lookup.searched = {"/a/Models/insight", "/b/Models/insight", "/c/Models/insight"};
    // Only the first of the three searched folders is compared; how the others are joined to it is
    // left open.
    EXPECT_TRUE(ModelAdvice::notFound(lookup).startsWith(
        "The language model (“insight”) is not installed; it was looked for in /a/Models/insight"));
    lookup.problem = ModelFolders::Problem::unreadable;
    // Once a problem is set, the message names this folder instead of the searched ones.
    lookup.problemFolder = "/a/Models/insight";
    EXPECT_EQ(ModelAdvice::notFound(lookup),
              "The language model (“insight”) in /a/Models/insight can't be read. Run "
              "scripts/models to install it.");
    // Naming files switches the sentence from a bare full stop to a colon and a list, with "and"
    // before the last name.
    lookup.problemFiles = {"config.json", "model.safetensors"};
    EXPECT_EQ(ModelAdvice::notFound(lookup),
              "The language model (“insight”) in /a/Models/insight can't be read: config.json and "
              "model.safetensors. Run scripts/models to install it.");
    // The loader's reason keeps its words but not a second full stop.
    EXPECT_EQ(ModelAdvice::loadFailed("asr", "/a/Models/asr", "tokenizer.json: not JSON."),
              "The speech model (“asr”) in /a/Models/asr could not be loaded: tokenizer.json: not "
              "JSON. Run scripts/models to install it.");
    // A folder in the home folder reads from "~".
    EXPECT_EQ(ModelAdvice::loadFailed(
                  "asr", QDir::homePath() + "/.local/share/KestrelRoom/Models/asr", "x"),
              "The speech model (“asr”) in ~/.local/share/KestrelRoom/Models/asr could not be "
              "loaded: x. Run scripts/models to install it.");
}

TEST(ModelAdvice, EveryTextHasATranslationInEachLanguage) {
    // These keys are patterns: "%1 (“%2”) in %3 can't be read." takes the model, its name and its
    // folder. The list is kept by hand, so a new text is checked only once it is added here.
    const char* const keys[] = {
        "The speech model",
        "The language model",
        "Run %1 to install it.",
        "%1 (“%2”) in %3 is incomplete: %4 missing.",
        "%1 (“%2”) in %3 can't be read.",
        "%1 (“%2”) in %3 can't be read: %4.",
        "%1 (“%2”) is not installed; it was looked for in %3.",
        "%1 (“%2”) in %3 could not be loaded: %4.",
        "unknown error",
    };
    for (const char* code : {"de", "es", "fr", "ja", "ko", "pt-BR", "zh-Hans", "zh-Hant"}) {
        const MessageTable table{QString::fromLatin1(code)};
        // Without a table each lookup would return its key, so the test stops here instead of
        // failing once per text.
        ASSERT_TRUE(table.isLoaded()) << code;
        for (const char* key : keys) {
            // The keys hold curly quotes, which reading them as Latin-1 would garble.
            const QString source = QString::fromUtf8(key);
            const QString text = table.lookup(source);
            EXPECT_NE(text, source) << code << ": " << key;
            // A translation may reorder the placeholders, so their counts are compared and not
            // their positions. A lost %3 would drop the folder from the sentence.
            for (const char* placeholder : {"%1", "%2", "%3", "%4"})
                EXPECT_EQ(text.count(QLatin1String(placeholder)),
                          source.count(QLatin1String(placeholder)))
                    << code << ": " << key;
        }
    }
}
