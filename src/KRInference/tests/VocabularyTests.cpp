/*
 * Checks the fixed vocabulary around prompts: how a model's free-text reply becomes a recording
 * type, which sections a type starts with, which word set a language code selects, and whether
 * equality notices a changed field. The tests share no mutable state, as each builds or copies the
 * values it changes, so they can run in any order. The table tests add the input to the failure
 * message, because one source line serves all rows and would not tell which of them failed.
 */
#include "KRInference/ContentWords.h"
#include "KRInference/PromptTemplate.h"
#include "KRInference/RecordingType.h"

#include <gtest/gtest.h>

using namespace kr;

// parse reads loosely: letter case, blanks and punctuation around the word do not matter, and a
// name inside a longer word counts, so "meetings" gives meeting. A reply without a known name, the
// empty one included, gives other.
TEST(RecordingType, ParseTable) {
    const struct {
        const char* reply;
        RecordingType::Case expected;
    } cases[] = {
        {"Lecture.", RecordingType::lecture},
        {"  MEETING \n", RecordingType::meeting},
        // Declaration order wins over the position in the reply.
        {"An interview, or maybe a meeting", RecordingType::meeting},
        {"meetings", RecordingType::meeting},
        {"a workshop", RecordingType::other},
        {"", RecordingType::other},
        {"Interview", RecordingType::interview},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RecordingType::parse(QString::fromUtf8(c.reply)), c.expected) << c.reply;
}

// Unlike parse, fromRawValue accepts only the exact spelling: one changed capital gives an empty
// result, with no fallback to other.
TEST(RecordingType, RawValuesAreExact) {
    EXPECT_EQ(RecordingType::fromRawValue(QStringLiteral("meeting")), RecordingType::meeting);
    EXPECT_FALSE(RecordingType::fromRawValue(QStringLiteral("Meeting")));
    EXPECT_FALSE(BriefingSection::fromRawValue(QStringLiteral("Summary")));
    EXPECT_EQ(BriefingSection::fromRawValue(QStringLiteral("openQuestions")),
              BriefingSection::openQuestions);
}

TEST(RecordingType, DefaultSectionsBeginWithTheSummary) {
    using S = BriefingSection;
    const std::vector<BriefingSection> interview{S::summary, S::keyPoints, S::notableQuotes};
    const std::vector<BriefingSection> other{S::summary, S::keyPoints};
    EXPECT_EQ(RecordingType(RecordingType::interview).sections(), interview);
    EXPECT_EQ(RecordingType(RecordingType::other).sections(), other);
    // front() needs a list that is not empty, so this loop also relies on each type having at
    // least one section.
    for (auto t : RecordingType::allCases())
        EXPECT_EQ(RecordingType(t).sections().front(), S::summary);
}

// Codes match as a whole and by case. "pt" and "pt-PT" do not borrow the pt-BR words, "zh" does
// not pick a script, and an underscore is not taken for a hyphen; such codes end up with English.
TEST(ContentWords, InTable) {
    const struct {
        const char* code;
        const char* language;
    } cases[] = {
        {"de", "de"},    {"pt-BR", "pt-BR"}, {"zh-Hant", "zh-Hant"}, {"pt", "en"},
        {"pt-PT", "en"}, {"DE", "en"},       {"zh", "en"},           {"", "en"},
        {"pt_BR", "en"}, {"ko", "ko"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ContentWords::in(QString::fromLatin1(c.code)).language,
                  QString::fromLatin1(c.language))
            << c.code;
}

TEST(ContentWords, HeadingsAndFallbacks) {
    EXPECT_EQ(ContentWords::ja().heading(BriefingSection::keyConcepts),
              QString::fromUtf16(u"\u91CD\u8981\u306A\u6982\u5FF5"));
    EXPECT_EQ(ContentWords::english().heading(BriefingSection::keyConcepts),
              QStringLiteral("Key Concepts"));

    // Works on a copy with one heading removed. The fallback goes section by section: the missing
    // heading comes out in English while the others stay German.
    ContentWords partial = ContentWords::de();
    partial.sections.erase(BriefingSection::risks);
    EXPECT_EQ(partial.heading(BriefingSection::risks), QStringLiteral("Risks"));
    EXPECT_EQ(partial.heading(BriefingSection::decisions), QStringLiteral("Entscheidungen"));
}

TEST(ContentWords, EverySetIsCompleteAndNoticesBeginWithTheirLead) {
    const auto& all = ContentWords::all();
    // ASSERT stops the test here, because the loop indexes order by all.size(), and a tenth set
    // would read past the array's nine entries.
    ASSERT_EQ(all.size(), 9u);
    const char* order[] = {"en", "zh-Hans", "zh-Hant", "ja", "ko", "de", "fr", "es", "pt-BR"};
    for (size_t i = 0; i < all.size(); ++i) {
        const ContentWords& w = all[i];
        EXPECT_EQ(w.language, QString::fromLatin1(order[i]));
        EXPECT_EQ(w.sections.size(), 9u);
        EXPECT_TRUE(w.briefingNotice.startsWith(w.briefingNoticeLead)) << order[i];
        EXPECT_TRUE(w.transcriptNotice.startsWith(w.transcriptNoticeLead)) << order[i];
        // Chinese and Japanese run on without a space after the short form.
        const bool cjk = w.language.startsWith(u"zh") || w.language == u"ja";
        // at() needs an index inside the string, so each notice has to go on after its lead.
        const QChar after = w.briefingNotice.at(w.briefingNoticeLead.size());
        EXPECT_EQ(after == u' ', !cjk) << order[i];
    }
    EXPECT_TRUE(ContentWords::de().briefingNotice.startsWith(u"KI-generierter Inhalt."));
}

TEST(ContentWords, NoticesKeepTheirExactCharacters) {
    // Given as code points, since a narrow no-break space cannot be told from a plain one in an
    // editor.
    const QChar emDash(0x2014), enDash(0x2013), apostrophe(0x2019), narrowNbsp(0x202F);
    EXPECT_TRUE(ContentWords::english().briefingNotice.contains(QString(u' ') + emDash + u' '));
    EXPECT_TRUE(ContentWords::ptBR().transcriptNotice.contains(emDash));
    EXPECT_TRUE(ContentWords::de().briefingNotice.contains(QString(u' ') + enDash + u' '));
    EXPECT_FALSE(ContentWords::de().briefingNotice.contains(emDash));
    for (const QString& notice :
         {ContentWords::fr().briefingNotice, ContentWords::fr().transcriptNotice}) {
        EXPECT_TRUE(notice.contains(QString(narrowNbsp) + u':'));
        EXPECT_FALSE(notice.contains(QStringLiteral(" :")));
        EXPECT_TRUE(notice.contains(QString(u'l') + apostrophe + u'I'));
        EXPECT_FALSE(notice.contains(u'\''));
    }
    EXPECT_EQ(ContentWords::fr().briefingNoticeLead,
              QString::fromUtf16(u"Contenu g\u00E9n\u00E9r\u00E9 par l\u2019IA."));
}

TEST(ContentWords, EqualityComparesEveryField) {
    EXPECT_EQ(ContentWords::de(), ContentWords::in(QStringLiteral("de")));
    EXPECT_NE(ContentWords::de(), ContentWords::english());
    ContentWords changed = ContentWords::es();
    changed.sections[BriefingSection::notableQuotes] = QStringLiteral("Citas");
    EXPECT_NE(changed, ContentWords::es());
    // Starts from a fresh copy, so the next inequality rests on the notice alone and not on the
    // heading changed above.
    changed = ContentWords::es();
    changed.transcriptNotice += u'!';
    EXPECT_NE(changed, ContentWords::es());
}

TEST(PromptTemplate, EqualityCoversEveryField) {
    const QUuid id = QUuid::createUuid();
    PromptTemplate a(id, QStringLiteral("Clinic"), Vertical::medical, QStringLiteral("sys"),
                     QStringLiteral("fmt"), true);
    PromptTemplate b = a;
    EXPECT_EQ(a, b);
    b.isBuiltIn = false;
    EXPECT_NE(a, b);
    b = a;
    b.vertical = Vertical::legal;
    EXPECT_NE(a, b);
    // Everything but the id is taken from a, so only the id can make the two differ.
    EXPECT_NE(a, PromptTemplate(QUuid::createUuid(), a.name, a.vertical, a.systemPrompt,
                                a.userPromptFormat, a.isBuiltIn));
}
