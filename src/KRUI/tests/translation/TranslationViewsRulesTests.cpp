// The rules of the translated panes and the spoken-language tag: the texts of
// the two columns, the badge, the status over an empty translation, the refine
// percentage and the names of spoken languages.
#include "KRCore/InterfaceLanguage.h"
#include "KRCore/Messages.h"
#include "TranslationStateTestSupport.h"
#include "translation/SpokenLanguageTag.h"
#include "translation/TranslationColumns.h"

#include <gtest/gtest.h>
#include <unicode/locid.h>

using namespace kr;
using namespace kr::ui;
using kr::test::lang;
using translation::TranslationModel;

TEST(TranslationColumns, OriginalAndTranslationFaceEachOther) {
    // Seven sentences in one paragraph. Ungrouped they are cut after the fifth, giving 5 and 2;
    // marked as grouped, the same text stays whole.
    const QString counted = QStringLiteral("One. Two. Three. Four. Five. Six. Seven.");
    // The two flags in each source say, in this order, whether the translation is aligned with the
    // original and whether the original already has its own paragraphs. In the aligned row,
    // "EINS.\n\n\n\nZWEI." has an empty part between its two texts, which is dropped so that ZWEI
    // still faces "Two.".
    const struct {
        const char* name;
        ColumnSource source;
        QString original;
        QString translation;
    } cases[] = {
        {"an ungrouped text is cut into paragraphs of five sentences",
         {counted, QString(), false, false},
         QStringLiteral("One. Two. Three. Four. Five.\n\nSix. Seven."),
         QString()},
        {"a grouped text keeps its own paragraphs",
         {QStringLiteral("One. Two.\n\nThree."), QString(), false, true},
         QStringLiteral("One. Two.\n\nThree."),
         QString()},
        {"an aligned translation is shown as it is, without empty parts",
         {QStringLiteral("One.\n\nTwo."), QStringLiteral("EINS.\n\n\n\nZWEI."), true, true},
         QStringLiteral("One.\n\nTwo."),
         QStringLiteral("EINS.\n\nZWEI.")},
        {"a translation with as many paragraphs as the original keeps them",
         {QStringLiteral("One. Two.\n\nThree."), QStringLiteral("EINS. ZWEI.\n\nDREI."), false,
          true},
         QStringLiteral("One. Two.\n\nThree."),
         QStringLiteral("EINS. ZWEI.\n\nDREI.")},
        {"a translation with more paragraphs than the original is joined to face it",
         {counted, QStringLiteral("EINS. ZWEI. DREI. VIER. F\u00DCNF. SECHS. SIEBEN."), false,
          true},
         counted,
         QStringLiteral("EINS. ZWEI. DREI. VIER. F\u00DCNF. SECHS. SIEBEN.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TranslationColumns columns = c.source.columns();
        EXPECT_EQ(columns.original, c.original);
        EXPECT_EQ(columns.translation, c.translation);
    }
}

TEST(TranslationColumns, BadgeStatusPercentAndRule) {
    // Without a text there is no badge, even with the refined flag set. The flag only chooses
    // between the two words once there is something to label.
    EXPECT_FALSE(provenanceKey(QString(), true));
    EXPECT_EQ(provenanceKey(QStringLiteral("x"), true), QStringLiteral("Refined"));
    EXPECT_EQ(provenanceKey(QStringLiteral("x"), false), QStringLiteral("Draft"));
    EXPECT_FALSE(provenanceLabel(QString(), false));

    using Kind = TranslationStatus::Kind;
    const QString placeholder = QStringLiteral("Nothing yet");
    // Each row arranges a model and names the status expected from it. Together they fix the
    // precedence: an error comes before a running translation, and the placeholder needs both an
    // empty source and a text of its own.
    const struct {
        const char* name;
        std::function<void(TranslationModel&)> arrange;
        QString placeholder;
        Kind kind;
    } statuses[] = {
        {"an error shows even while translating",
         [](TranslationModel& m) {
             m.setSourceText(QStringLiteral("Hello."));
             m.beginTranslating();
             // The argument is evaluated first, so the refine begins and its token goes straight
             // into the failure. The translation begun above is still running, which gives the
             // model an error and a translation at the same time.
             m.failRefining(QStringLiteral("broken"), m.beginRefining(1));
             // A failed ASSERT leaves only this lambda, so the comparison in the loop below still
             // runs for the row.
             ASSERT_TRUE(m.isTranslating());
         },
         placeholder, Kind::error},
        {"a running translation",
         [](TranslationModel& m) {
             m.setSourceText(QStringLiteral("Hello."));
             m.beginTranslating();
         },
         placeholder, Kind::translating},
        {"a source waiting for its turn shows nothing",
         [](TranslationModel& m) { m.setSourceText(QStringLiteral("Hello.")); }, placeholder,
         Kind::none},
        {"an empty source shows the placeholder", [](TranslationModel&) {}, placeholder,
         Kind::placeholder},
        {"an empty source and no placeholder show nothing", [](TranslationModel&) {}, QString(),
         Kind::none},
        {"a translation shows no status",
         [](TranslationModel& m) {
             m.setSourceText(QStringLiteral("Hello."));
             m.adoptTranslation(QStringLiteral("HALLO."), false, false);
         },
         placeholder, Kind::none},
    };
    for (const auto& s : statuses) {
        SCOPED_TRACE(s.name);
        // A new model for every row, so no error or source is carried over from the row before.
        TranslationModel model(lang("en"), lang("de"), false);
        s.arrange(model);
        EXPECT_EQ(translationStatus(model, s.placeholder).kind, s.kind);
    }

    using P = TranslationModel::RefineProgress;
    // 1 of 3 is 33.3 and shows as 33, and a count beyond the total, 5 of 3, is held at 100. 0 of 3
    // is a real 0 %, while a total of 0 or no progress at all has no percentage.
    EXPECT_EQ(refinePercent(P{1, 3}), 33);
    EXPECT_EQ(refinePercent(P{3, 3}), 100);
    EXPECT_EQ(refinePercent(P{5, 3}), 100);
    EXPECT_EQ(refinePercent(P{0, 3}), 0);
    EXPECT_FALSE(refinePercent(P{0, 0}));
    EXPECT_FALSE(refinePercent(std::nullopt));

    // The width is 1 divided by the number given, but at most 1: 2 gives 0.5, while 0.5 would give
    // 2 and is held at 1.
    EXPECT_DOUBLE_EQ(columnRuleWidth(2), 0.5);
    EXPECT_DOUBLE_EQ(columnRuleWidth(1), 1);
    EXPECT_DOUBLE_EQ(columnRuleWidth(0.5), 1);

    // The wording is compared only when the interface is in English, since refinedText() follows
    // the interface language.
    if (InterfaceLanguage::code() == u"en") {
        EXPECT_EQ(refinedText(RefineUnit::paragraphs, 1, 3), u"1 of 3 paragraphs refined");
        EXPECT_EQ(refinedText(RefineUnit::lines, 2, 9), u"2 of 9 lines refined");
    }
}

TEST(SpokenLanguageTag, NamesTheLanguageInTheProcessLocale) {
    // The name covers the language alone: the script of zh-Hans and the region of pt-BR are left
    // out. A code that ICU has no name for comes back as it was given.
    const struct {
        const char* code;
        const char* locale;
        QString name;
    } cases[] = {
        {"en", "en-US", QStringLiteral("English")},
        {"en", "de-DE", QStringLiteral("Englisch")},
        {"de", "fr", QString::fromUtf8("allemand")},
        {"zh-Hans", "en", QStringLiteral("Chinese")},
        {"pt-BR", "en", QStringLiteral("Portuguese")},
        {"qqq", "en", QStringLiteral("qqq")},
        {"not a code", "en", QStringLiteral("not a code")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(
            SpokenLanguageTag::name(QString::fromLatin1(c.code), QString::fromLatin1(c.locale)),
            c.name)
            << c.code << " in " << c.locale;

    // Without a locale given, the process's own one decides.
    const icu::Locale before = icu::Locale::getDefault();
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("de_DE"), status);
    EXPECT_EQ(SpokenLanguageTag::name(QStringLiteral("en")), QStringLiteral("Englisch"));
    // Made while German is the default and given no locale, so its text shows that the tag itself
    // follows the process.
    SpokenLanguageTag tag(QStringLiteral("fr"));
    EXPECT_EQ(tag.text(), QString::fromUtf8("Französisch"));
    EXPECT_EQ(tag.toolTip(), KestrelRoom::tr("The language heard in the recording"));
    // ICU functions do nothing when the status passed in already holds an error. Without this
    // reset, a failure in the first setDefault() would also prevent the old locale from being
    // restored.
    status = U_ZERO_ERROR;
    icu::Locale::setDefault(before, status);
}

TEST(TranslationViewTexts, EveryLanguageWordsEveryText) {
    // The English text is itself the lookup key, so an entry here has to match the wording in the
    // views character for character, including the ellipsis and the curly quotes.
    const QStringList keys{
        "Original",
        "Translation",
        "Refined",
        "Draft",
        "Translated by the on-device language model",
        "Translated on this computer; refine for a more accurate translation",
        "Refine",
        "Stop",
        "Stop refining and keep the translation currently shown",
        "Refining…",
        "%1 of %2 paragraphs refined",
        "%1 of %2 lines refined",
        "Translating…",
        "The language heard in the recording",
        "Translation Languages",
        "Translation runs entirely on your device. Download a language pair to use it.",
        "From",
        "To",
        "Preparing…",
        "Downloading…",
        "Downloaded",
        "Download Language Pair",
        "Done",
        "%1 is downloaded.",
        "%1 is translated by the on-device language model, so there is nothing to download.",
        "No Download Needed",
        "%1 isn't downloaded yet.",
        "%1 was installed, and this changes to Downloaded in a moment.",
        "The system is installing %1, and this changes to Downloaded when it's done.",
        "%1 is already being installed, and this changes to Downloaded when it's done.",
        "%1 isn't downloaded yet: the installation was cancelled.",
        "Couldn't download %1. %2",
        "No software installer is available to add %1. To add it, run “%2” in a terminal.",
        "Choose two different languages.",
        "This computer can't translate %1 to %2.",
        "No package adds this language pair."};
    // Languages in which "Original" is spelled as in English, written as code and key. They are
    // excused only from having to differ; their placeholders are still checked.
    const QSet<QString> same{"de:Original", "es:Original", "fr:Original", "pt-BR:Original"};
    for (const char* code : {"de", "es", "fr", "ja", "ko", "pt-BR", "zh-Hans", "zh-Hant"}) {
        const MessageTable table{QString::fromLatin1(code)};
        for (const QString& key : keys) {
            const QString text = table.lookup(key);
            if (!same.contains(QString::fromLatin1(code) + u':' + key)) {
                EXPECT_NE(text, key) << code << ": " << key.toStdString();
            }
            // Counts the placeholders and does not merely look for them, so one used twice by
            // mistake is found as well. No key here contains %3, so that pass catches a stray one
            // in a translation.
            for (const char* placeholder : {"%1", "%2", "%3"})
                EXPECT_EQ(text.count(QString::fromLatin1(placeholder)),
                          key.count(QString::fromLatin1(placeholder)))
                    << code << ": " << key.toStdString();
        }
    }
}
