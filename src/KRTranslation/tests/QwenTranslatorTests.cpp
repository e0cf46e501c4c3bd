// The local-model translator: budgets, prompts, reply parsing, halving,
// Markdown structure, progress and cancellation, against a scripted engine.
#include "AwaitTask.h"
#include "FakeInferenceEngine.h"
#include "KRCore/Cancellation.h"
#include "KRCore/TextServices.h"
#include "KRTranslation/QwenTranslator.h"
#include "TranslationTestSupport.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace kr;
using namespace kr::translation;
using kr::test::awaitTask;
using kr::test::FakeInferenceEngine;
using kr::test::lang;

namespace {

// The numbered parts of a request's user message.
QStringList partsOf(const QString& user) {
    // The 23 further down skips the searched heading itself: 21 characters of words and two line
    // breaks. Both must change together.
    const qsizetype start = user.indexOf(QStringLiteral("keeping every marker:\n\n"));
    const QString body = user.mid(start + 23);
    static const QRegularExpression marker(QStringLiteral("\\[\\[(\\d+)\\]\\]\\n"));
    QStringList parts;
    auto it = marker.globalMatch(body);
    // The spans are collected first because a part's end is known only from where the next marker
    // starts.
    std::vector<std::pair<qsizetype, qsizetype>> spans;
    while (it.hasNext()) {
        const auto m = it.next();
        spans.emplace_back(m.capturedStart(), m.capturedEnd());
    }
    for (size_t i = 0; i < spans.size(); ++i) {
        // The 2 takes off the two line breaks between parts; the last part runs to the end of the
        // message. In "[[1]]\nHi.\n\n[[2]]\nBye." the markers span 0 to 6 and 11 to 17, so the
        // first part is the three characters from 6 to 9.
        const qsizetype end = i + 1 < spans.size() ? spans[i + 1].first - 2 : body.size();
        parts << body.mid(spans[i].second, end - spans[i].second);
    }
    return parts;
}

// A well-behaved model: every part comes back upper-cased under its marker.
FakeInferenceEngine::Reply politeReply(const FakeInferenceEngine::Request& request) {
    // Markers are numbered from 1 again in each reply, as in each request, so the halves of a
    // refused batch get a valid answer as well.
    const QStringList parts = partsOf(request.user);
    QStringList out;
    for (qsizetype k = 0; k < parts.size(); ++k)
        out << QStringLiteral("[[%1]]\n%2").arg(k + 1).arg(parts[k].toUpper());
    return FakeInferenceEngine::Reply::text(out.join(QStringLiteral("\n\n")));
}

// Gives one entry per request in the order sent, requests with a refused reply included, so a test
// can read from it how a batch was split.
std::vector<qsizetype> batchSizes(const FakeInferenceEngine& engine) {
    std::vector<qsizetype> sizes;
    for (const auto& r : engine.requests())
        sizes.push_back(partsOf(r.user).size());
    return sizes;
}

} // namespace

// The cases fit one token for each ideograph, kana or hangul syllable and one for every three
// other characters, rounded up: "abcd" is 4 / 3, so 2, and "日本 ok" is 2 plus 3 / 3, so 3. The last
// character takes two UTF-16 units and must still count once.
TEST(QwenTranslator, TokenEstimateCountsDenseScriptsWhole) {
    const struct {
        QString text;
        qsizetype expected;
    } cases[] = {
        {QString(), 0},
        {QStringLiteral("a"), 1},
        {QStringLiteral("abc"), 1},
        {QStringLiteral("abcd"), 2},
        {QStringLiteral("日本語"), 3},
        {QStringLiteral("ひらがな"), 4},
        {QStringLiteral("한국어"), 3},
        {QStringLiteral("日本 ok"), 3},
        {QStringLiteral("𠀀"), 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QwenTranslator::outputTokenEstimate(c.text), c.expected) << c.text.toStdString();
}

// A range is a first index and an end index that is not included, so {0, 3} means paragraphs 0, 1
// and 2. Paragraphs are not split at this stage: a batch closes before the one that would take it
// over either limit.
TEST(QwenTranslator, BatchesStayWithinBothBudgets) {
    using Ranges = std::vector<std::pair<qsizetype, qsizetype>>;
    // Three of these are 3,000 characters of the 4,000 allowed, and about 1,000 tokens of the
    // 1,536, so they fit together.
    const QString latin1000 = QStringLiteral("abcd ").repeated(200);
    // Two of these already fill the 4,000 characters with their text alone, so they part only
    // because something is counted beyond it. With the 8 extra characters a part that the long
    // transcript test adds, they come to 4,016.
    const QString latin2000 = QStringLiteral("abcd ").repeated(400);
    // At one token each, two of these cost 1,600 tokens against 1,536 while using only 1,600 of
    // the 4,000 characters, so here the token limit alone decides.
    const QString ideographs800 = QStringLiteral("漢").repeated(800);
    const struct {
        const char* name;
        QStringList paragraphs;
        Ranges expected;
    } cases[] = {
        {"three of 1,000 characters form one batch", {latin1000, latin1000, latin1000}, {{0, 3}}},
        {"three of 2,000 characters form three",
         {latin2000, latin2000, latin2000},
         {{0, 1}, {1, 2}, {2, 3}}},
        {"two of 800 ideographs exceed the token budget",
         {ideographs800, ideographs800},
         {{0, 1}, {1, 2}}},
        {"one paragraph over the budget is sent whole",
         {QStringLiteral("a").repeated(5000), QStringLiteral("b")},
         {{0, 1}, {1, 2}}},
        {"no paragraphs, no batches", {}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QwenTranslator::batches(c.paragraphs, 4000, 1536), c.expected) << c.name;
}

// The wording is compared in full, down to "part" against "parts" and the missing "from" when the
// source is automatic. The helpers that play the model search for the end of this heading, so a
// change of wording must reach them as well.
TEST(QwenTranslator, PromptsNameTheLanguagesAndNumberTheParts) {
    EXPECT_EQ(QwenTranslator::partsPrompt({QStringLiteral("Hello."), QStringLiteral("Bye.")},
                                          lang("en"), lang("pt-BR")),
              QStringLiteral("Translate the following 2 numbered parts from English into "
                             "Portuguese (Brazil), keeping every marker:\n\n[[1]]\nHello.\n\n"
                             "[[2]]\nBye."));
    EXPECT_EQ(QwenTranslator::partsPrompt({QStringLiteral("Hi.")}, TranslationLanguage::automatic(),
                                          lang("zh-Hans")),
              QStringLiteral("Translate the following 1 numbered part into Simplified Chinese, "
                             "keeping every marker:\n\n[[1]]\nHi."));
    // Only the opening and the rule for text already in the target language are pinned; both must
    // carry the language's English name, not its code.
    const QString system = QwenTranslator::systemPrompt(lang("de"));
    EXPECT_TRUE(system.startsWith(QStringLiteral(
        "You are a professional translator. Translate the user's text into German.")));
    EXPECT_TRUE(
        system.contains(QStringLiteral("If a passage is already in German, keep it as-is.")));
}

TEST(QwenTranslator, LanguageNamesAreEnglish) {
    EXPECT_EQ(QwenTranslator::languageName(lang("pt-BR")), QStringLiteral("Portuguese (Brazil)"));
    EXPECT_EQ(QwenTranslator::languageName(lang("zh-Hant")), QStringLiteral("Traditional Chinese"));
    EXPECT_EQ(QwenTranslator::languageName(lang("fr")), QStringLiteral("French"));
    // A code with no known name comes back as it is, so a prompt still has something to put in the
    // language's place.
    EXPECT_EQ(QwenTranslator::languageName(lang("qq")), QStringLiteral("qq"));
}

// A reply counts only if its markers run from 1 to the expected number with no gap or extra and no
// part is blank; otherwise the result is nullopt. Text before the first marker is dropped and each
// line is trimmed, as "Sure:" and " trois" show.
TEST(QwenTranslator, RepliesAreTakenApartByTheirMarkers) {
    const struct {
        const char* name;
        QString reply;
        qsizetype expecting;
        std::optional<QStringList> expected;
    } cases[] = {
        {"two parts", QStringLiteral("Sure:\n[[1]]\n  Un.  \n\n[[2]]\nDeux\n trois"), 2,
         QStringList{QStringLiteral("Un."), QStringLiteral("Deux\ntrois")}},
        {"a part missing", QStringLiteral("[[1]]\nUn."), 2, std::nullopt},
        {"numbered 1 and 3", QStringLiteral("[[1]]\nUn.\n[[3]]\nTrois."), 2, std::nullopt},
        {"a blank part", QStringLiteral("[[1]]\nUn.\n[[2]]\n \n\n[[3]]\nTrois."), 3, std::nullopt},
        {"a letter is no marker", QStringLiteral("[[1]]\nUn [[a]] deux"), 1,
         QStringList{QStringLiteral("Un [[a]] deux")}},
        {"a space before the number is no marker", QStringLiteral("[[1]]\nUn [[ 2]] deux"), 1,
         QStringList{QStringLiteral("Un [[ 2]] deux")}},
        {"non-ASCII digits are no marker", QStringLiteral("[[1]]\nUn [[٢]] deux"), 1,
         QStringList{QStringLiteral("Un [[٢]] deux")}},
        {"an extra part", QStringLiteral("[[1]]\nUn.\n[[2]]\nDeux."), 1, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QwenTranslator::parts(c.reply, c.expecting), c.expected) << c.name;

    // Only numbered markers go. The line break after [[1]] stays, and so does [[x]], because
    // trimming is left to oneParagraph.
    EXPECT_EQ(QwenTranslator::strippingMarkers(QStringLiteral("[[1]]\nUn [[x]] [[2]]deux")),
              QStringLiteral("\nUn [[x]] deux"));
    // Windows line ends, blank lines and U+2028 all come down to one plain line break, and spaces
    // and tabs at the ends of lines are taken off. Text treated this way holds no blank line that
    // could read as the start of another paragraph.
    EXPECT_EQ(QwenTranslator::oneParagraph(QStringLiteral(" a \r\n\r\n\tb\u2028c \n")),
              QStringLiteral("a\nb\nc"));
}

TEST(QwenTranslator, EmptyInputsNeedNoRequest) {
    auto engine = std::make_shared<FakeInferenceEngine>();
    QwenTranslator translator(engine);
    EXPECT_TRUE(
        awaitTask(translator.translateParagraphs({}, std::nullopt, lang("fr"), {})).isEmpty());
    EXPECT_EQ(awaitTask(translator.translate(QString(), std::nullopt, lang("fr"))), QString());
    // Each line here is blank or holds only a heading or list mark, so there are no words to
    // translate and the text must come back exactly, trailing spaces included.
    const QString noWords = QStringLiteral("## \n\n- \n   \n1. ");
    EXPECT_EQ(awaitTask(translator.translate(noWords, std::nullopt, lang("fr"))), noWords);
    EXPECT_TRUE(engine->requests().empty());
}

TEST(QwenTranslator, ParagraphsComeBackOnePerInputInOrder) {
    auto engine = std::make_shared<FakeInferenceEngine>();
    engine->setResponder(politeReply);
    QwenTranslator translator(engine);
    const QStringList result = awaitTask(translator.translateParagraphs(
        {QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")}, lang("en"),
        lang("fr"), {}));
    EXPECT_EQ(result,
              (QStringList{QStringLiteral("ONE"), QStringLiteral("TWO"), QStringLiteral("THREE")}));
    // One request per paragraph would give the same three results, so the count has to be checked
    // on its own to show that short paragraphs share a request.
    ASSERT_EQ(engine->requests().size(), 1u);
    const auto request = engine->requests().front();
    EXPECT_EQ(request.kind, FakeInferenceEngine::Kind::generateCapped);
    EXPECT_EQ(request.maxTokens, QwenTranslator::maxOutputTokens);
    EXPECT_EQ(request.system, QwenTranslator::systemPrompt(lang("fr")));
}

TEST(QwenTranslator, UnparsableRepliesAreHalved) {
    // A batch of four whose reply drops a part is asked again as two and two.
    auto engine = std::make_shared<FakeInferenceEngine>();
    // Only the request of four is answered badly, with three markers; smaller ones get a proper
    // answer, so the call can finish once it has halved the batch.
    engine->setResponder([](const FakeInferenceEngine::Request& r) {
        const QStringList parts = partsOf(r.user);
        if (parts.size() == 4)
            return FakeInferenceEngine::Reply::text(QStringLiteral("[[1]]\nA\n[[2]]\nB\n[[3]]\nC"));
        return politeReply(r);
    });
    QwenTranslator translator(engine);
    const QStringList four{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
                           QStringLiteral("d")};
    EXPECT_EQ(awaitTask(translator.translateParagraphs(four, std::nullopt, lang("fr"), {})),
              (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"),
                           QStringLiteral("D")}));
    // The refused request is counted too: four parts first, then the two halves in order.
    EXPECT_EQ(batchSizes(*engine), (std::vector<qsizetype>{4, 2, 2}));

    // Three parts whose second is blank split into one and two.
    auto blank = std::make_shared<FakeInferenceEngine>();
    blank->setResponder([](const FakeInferenceEngine::Request& r) {
        if (partsOf(r.user).size() == 3)
            return FakeInferenceEngine::Reply::text(
                QStringLiteral("[[1]]\nA\n[[2]]\n\n  \n[[3]]\nC"));
        return politeReply(r);
    });
    QwenTranslator second(blank);
    awaitTask(second.translateParagraphs(four.mid(0, 3), std::nullopt, lang("fr"), {}));
    // An odd count puts the smaller half first, 3 / 2 being 1. Parts 1 and 3 had arrived intact,
    // yet they are asked again: nothing is kept from a refused reply.
    EXPECT_EQ(batchSizes(*blank), (std::vector<qsizetype>{3, 1, 2}));
}

TEST(QwenTranslator, SingleParagraphTakesTheWholeReply) {
    auto engine = std::make_shared<FakeInferenceEngine>();
    // This reply has no [[1]], only a stray [[7]]. With a single paragraph there is nothing to
    // tell apart, so the text is taken whole, the marker stripped and the lines trimmed.
    engine->script(QStringLiteral("  Bonjour\n\n  tout le monde [[7]] "));
    // Scripted replies are used in order, so this one answers the second call. Once the marker and
    // the blanks are gone nothing is left, and the result is still a list of one entry, holding an
    // empty string.
    engine->script(QStringLiteral("[[1]]\n \n"));
    QwenTranslator translator(engine);
    EXPECT_EQ(awaitTask(translator.translateParagraphs({QStringLiteral("Hello")}, std::nullopt,
                                                       lang("fr"), {})),
              QStringList{QStringLiteral("Bonjour\ntout le monde")});
    // A reply with nothing in it leaves the paragraph empty for the caller to fill.
    EXPECT_EQ(awaitTask(translator.translateParagraphs({QStringLiteral("Hello")}, std::nullopt,
                                                       lang("fr"), {})),
              QStringList{QString()});
}

// The text has eleven lines, ten of them with words; the blank one is not sent but must return in
// its place. Upper-casing leaves marks, numbers and indents alone, so the expected text differs
// from the source in its letters only.
TEST(QwenTranslator, MarkdownKeepsItsLineStructure) {
    auto engine = std::make_shared<FakeInferenceEngine>();
    engine->setResponder(politeReply);
    QwenTranslator translator(engine);
    const QString markdown = QStringLiteral("## Summary\n\n- point one\n  * nested point\n"
                                            "3. third item\n4) fourth\n**bold** start\n"
                                            "-dash\n1.5 litres\n#tag\n• dot");
    const QString out = awaitTask(translator.translate(markdown, lang("en"), lang("fr")));
    EXPECT_EQ(out, QStringLiteral("## SUMMARY\n\n- POINT ONE\n  * NESTED POINT\n3. THIRD ITEM\n"
                                  "4) FOURTH\n**BOLD** START\n-DASH\n1.5 LITRES\n#TAG\n• DOT"));
    // The total is worked out from the text alone, before any request, and must agree with the
    // number of parts really sent.
    EXPECT_EQ(QwenTranslator::progressTotal(markdown), 10);
    ASSERT_EQ(engine->requests().size(), 1u);
    EXPECT_EQ(partsOf(engine->requests().front().user).size(), 10);
}

TEST(QwenTranslator, PiecesOfALongLineJoinAsTheTargetWrites) {
    // A Japanese line long enough to be cut into two pieces, each its own batch.
    const QString line = QStringLiteral("これは文です。").repeated(300);
    // The source is one 7-character sentence 300 times, 2,100 characters, and stays the same for
    // each target, so only the target can change how the pieces join. The engine and the count are
    // new each time because the answer depends on which request it is.
    for (const char* target : {"ja", "zh-Hans", "ko", "fr"}) {
        auto engine = std::make_shared<FakeInferenceEngine>();
        int n = 0;
        engine->setResponder([&n](const FakeInferenceEngine::Request&) {
            ++n;
            return FakeInferenceEngine::Reply::text(n == 1 ? QStringLiteral("[[1]]\nfirst\npart")
                                                           : QStringLiteral("[[1]]\nsecond"));
        });
        QwenTranslator translator(engine);
        const QString out =
            awaitTask(translator.translate(QStringLiteral("- ") + line, lang("ja"), lang(target)));
        ASSERT_EQ(engine->requests().size(), 2u) << target;
        // Japanese and Chinese join both the pieces and the lines within a reply with nothing;
        // Korean puts spaces between words and so joins like French. Matching the start of the
        // code lets zh-Hans count as Chinese. The "- " returns once, before the first piece.
        const bool tight = QString::fromLatin1(target).startsWith(u"ja") ||
                           QString::fromLatin1(target).startsWith(u"zh");
        EXPECT_EQ(out, tight ? QStringLiteral("- firstpartsecond")
                             : QStringLiteral("- first part second"))
            << target;
    }
}

namespace {

// A Japanese transcript of 20,000 characters in paragraphs of very different
// lengths, one far longer than a request may carry; every sentence is
// numbered, so order can be checked.
QStringList japaneseParagraphs() {
    // The lengths add up to 20,000. Each paragraph is filled with whole sentences until it reaches
    // its length, so the real total cannot fall below that. The sentence number runs on from one
    // paragraph to the next, which makes a swapped or repeated sentence visible anywhere in the
    // transcript.
    const int lengths[] = {1200, 12000, 300, 4000, 2500};
    QStringList paragraphs;
    int sentence = 0;
    for (const int length : lengths) {
        QString p;
        while (text::graphemeCount(p) < length)
            p += QStringLiteral("第%1文では予算と計画について話しました。").arg(++sentence);
        paragraphs << p;
    }
    return paragraphs;
}

// The model's answer: each part marked as translated, under its marker.
FakeInferenceEngine::Reply markedReply(const FakeInferenceEngine::Request& request) {
    // The angle brackets show where one part ends and the next begins, so two pieces joined for
    // English read "<...> <...>". Upper-casing, as in politeReply, would leave Japanese text
    // unchanged and show nothing.
    const QStringList parts = partsOf(request.user);
    QStringList out;
    for (qsizetype k = 0; k < parts.size(); ++k)
        out << QStringLiteral("[[%1]]\n<%2>").arg(k + 1).arg(parts[k]);
    return FakeInferenceEngine::Reply::text(out.join(QStringLiteral("\n\n")));
}

// A translation with the marks and the joining spaces taken out, to set
// against its source.
QString unmarked(QString translated) {
    // The text is taken by value because remove works in place. Spaces belonging to the source go
    // as well, so both sides of a comparison must pass through here, and a lost or added space has
    // to be checked on the raw text.
    translated.remove(u'<').remove(u'>').remove(u' ');
    return translated;
}

} // namespace

TEST(QwenTranslator, ALongJapaneseTranscriptGoesInPartsThatFitAndComesBackInOrder) {
    const QStringList paragraphs = japaneseParagraphs();
    EXPECT_GE(text::graphemeCount(paragraphs.join(QString())), 20000);
    // The two entries differ only in how the paragraphs go in and come out: translate gets one
    // text, split again at its blank lines, and translateParagraphs gets the list. After that the
    // same checks fit both.
    for (const bool markdown : {false, true}) {
        SCOPED_TRACE(markdown ? "the whole text (system translation)" : "paragraphs (refine)");
        auto engine = std::make_shared<FakeInferenceEngine>();
        engine->setResponder(markedReply);
        QwenTranslator translator(engine);
        QStringList translated;
        if (markdown)
            translated = awaitTask(translator.translate(paragraphs.join(QStringLiteral("\n\n")),
                                                        lang("ja"), lang("en")))
                             .split(QStringLiteral("\n\n"));
        else
            translated =
                awaitTask(translator.translateParagraphs(paragraphs, lang("ja"), lang("en"), {}));

        // Every request stays within the budgets, however long its paragraph.
        ASSERT_GT(engine->requests().size(), size_t(paragraphs.size()));
        QStringList sent;
        for (const auto& request : engine->requests()) {
            const QStringList parts = partsOf(request.user);
            qsizetype tokens = 0, chars = 0;
            for (const QString& part : parts) {
                // Each part is charged 6 tokens and 8 characters beyond its own text. The 8 is
                // what "[[1]]", its line break and the two breaks between parts take up: 5 + 1 +
                // 2.
                tokens += QwenTranslator::outputTokenEstimate(part) + 6;
                chars += text::graphemeCount(part) + 8;
            }
            EXPECT_LE(tokens, QwenTranslator::maxBatchTokens);
            EXPECT_LE(chars, QwenTranslator::maxChunkChars);
            sent += parts;
        }
        // Nothing left out, nothing sent twice, in order.
        EXPECT_EQ(unmarked(sent.join(QString())), unmarked(paragraphs.join(QString())));

        // One translation per paragraph, each its own parts joined in order.
        ASSERT_EQ(translated.size(), paragraphs.size());
        // The joined comparison above would still pass if a piece ended up in the neighbouring
        // paragraph; comparing paragraph by paragraph catches that.
        for (qsizetype i = 0; i < paragraphs.size(); ++i)
            EXPECT_EQ(unmarked(translated[i]), unmarked(paragraphs[i])) << "paragraph " << i;
        // Index 1 is the paragraph of 12,000 characters. Because unmarked takes the spaces out,
        // the joint has to be looked for in the untouched translation.
        EXPECT_TRUE(translated[1].contains(QStringLiteral("> <")))
            << "the long paragraph's parts join with a space in English";
    }
}

namespace {

// A paragraph of about `length` characters of numbered sentences of
// different lengths, each ending in the next of `stops`, written as the
// script writes (`gap` between sentences).
QString paragraphOf(const QStringList& clauses, const QStringList& stops, const QString& gap,
                    qsizetype length) {
    QString p;
    // Sentence n takes 1 + n % 3 clauses, starting at clause n and wrapping round, and stop n %
    // stops.size(). With three clauses, n = 1 gives clauses 1 and 2, and n = 2 gives 2, 0 and 1.
    for (int n = 0; text::graphemeCount(p) < length; ++n) {
        if (!p.isEmpty())
            p += gap;
        // The leading number is what lets a test tell that a part starts where a sentence starts,
        // so it must stay the first thing in the sentence.
        QString sentence = QString::number(n + 1) + u' ';
        for (int k = 0; k <= n % 3; ++k)
            sentence += clauses[(n + k) % clauses.size()];
        p += sentence + stops[n % stops.size()];
    }
    return p;
}

} // namespace

TEST(QwenTranslator, LongParagraphsAreCutAtTheSentenceEndsOfTheirScript) {
    struct Case {
        const char* name;
        QString paragraph;
        QStringList stops;
    };
    const QStringList chineseStops{"。", "！", "？", "。"};
    // The gap is empty, so a sentence starts right after the stop before it. The short sentences
    // added below carry no number, so the digit check further down holds only while no cut falls
    // in front of one of them.
    QString chinese = paragraphOf(
        {"项目进度比计划慢了一点", "我们需要重新安排测试的时间", "预算方面还有一些问题需要讨论"},
        chineseStops, QString(), 3000);
    // Exactly the length of the paragraph that was cut inside 进度.
    while (text::graphemeCount(chinese) < 3014)
        chinese += QStringLiteral("好。");
    // Each case brings the stops its own text was built with, such as the danda for Hindi and "۔"
    // for Urdu, so a cut made at anything else fails. The lengths must stay large enough to need
    // at least two parts.
    const std::vector<Case> cases = {
        {"Chinese", chinese, chineseStops},
        {"Japanese",
         paragraphOf({"予定どおり進んでいます", "来週には確認できます"}, {"。", "．", "？"},
                     QString(), 3000),
         {"。", "．", "？"}},
        {"Hindi",
         paragraphOf({"परियोजना की प्रगति थोड़ी धीमी है", " और हमें परीक्षण का समय बदलना होगा"},
                     {"।", "?", "॥"}, QStringLiteral(" "), 5000),
         {"।", "?", "॥"}},
        {"Arabic",
         paragraphOf({"تقدم المشروع أبطأ قليلاً", " ونحتاج إلى تغيير موعد الاختبار"},
                     {".", "؟", "!"}, QStringLiteral(" "), 5000),
         {".", "؟", "!"}},
        {"Urdu",
         paragraphOf({"منصوبے کی رفتار تھوڑی سست ہے", " اور ہمیں جانچ کا وقت بدلنا ہوگا"},
                     {"۔", "؟"}, QStringLiteral(" "), 5000),
         {"۔", "؟"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto engine = std::make_shared<FakeInferenceEngine>();
        engine->setResponder(markedReply);
        QwenTranslator translator(engine);
        const QStringList translated =
            awaitTask(translator.translateParagraphs({c.paragraph}, std::nullopt, lang("en"), {}));

        QStringList sent;
        for (const auto& request : engine->requests())
            sent += partsOf(request.user);
        // With a single part the checks in the loop would say nothing about cutting, so at least
        // one cut is required first.
        ASSERT_GE(sent.size(), 2);
        for (const QString& part : sent) {
            // Each part is whole sentences: it ends at a full stop, and the
            // next begins where a sentence begins (with its number).
            EXPECT_TRUE(std::any_of(c.stops.begin(), c.stops.end(), [&](const QString& stop) {
                return part.endsWith(stop);
            })) << part.right(12).toStdString();
            // A part that starts with a digit, after one that ends with its stop, means the space
            // between the sentences went to neither. That is why the comparison with the source
            // below leaves spaces out.
            EXPECT_TRUE(part.front().isDigit()) << part.left(12).toStdString();
            EXPECT_LE(QwenTranslator::outputTokenEstimate(part) + 6,
                      QwenTranslator::maxBatchTokens);
            EXPECT_LE(text::graphemeCount(part) + 8, QwenTranslator::maxChunkChars);
        }
        EXPECT_EQ(unmarked(sent.join(QString())), unmarked(c.paragraph));
        ASSERT_EQ(translated.size(), 1);
        EXPECT_EQ(unmarked(translated.first()), unmarked(c.paragraph));
    }
}

TEST(QwenTranslator, ASentenceTooLongForOnePartIsCutBetweenWords) {
    // No full stop at all: the cuts fall between words, never inside 进度.
    const QString sentence = QStringLiteral("项目进度，").repeated(700);
    // Five characters 700 times make 3,500 with nothing but commas, so a search for sentence ends
    // finds no place to cut and the cut between words has to step in. The function is called
    // directly, with no engine involved.
    const QStringList parts = QwenTranslator::partsOfParagraph(sentence);
    ASSERT_GE(parts.size(), 2);
    for (const QString& part : parts) {
        // Both sides of a cut are checked: 进 at the end of one part or 度 at the start of the next
        // would each mean that the word was split.
        EXPECT_FALSE(part.endsWith(u"进")) << part.right(6).toStdString();
        EXPECT_FALSE(part.startsWith(u"度")) << part.left(6).toStdString();
        EXPECT_LE(QwenTranslator::outputTokenEstimate(part) + 6, QwenTranslator::maxBatchTokens);
    }
    // These cuts must not trim or add anything, so joining the parts with nothing gives the
    // sentence back exactly.
    EXPECT_EQ(parts.join(QString()), sentence);
}

namespace {

// A model whose translation of more than one sentence runs into the cap on
// generated tokens: the reply parses, but its text stops short.
FakeInferenceEngine::Reply cutOffAfterOneSentence(const FakeInferenceEngine::Request& request) {
    const QStringList parts = partsOf(request.user);
    // More than one full stop means more than one sentence. "One is here. Two is there." is
    // answered with its first six characters, "ONE IS", under a proper marker, so only
    // atTokenLimit tells this reply from a finished one.
    if (parts.size() == 1 && parts.first().count(u'.') > 1) {
        auto reply = FakeInferenceEngine::Reply::text(QStringLiteral("[[1]]\n") +
                                                      parts.first().left(6).toUpper());
        reply.atTokenLimit = true;
        return reply;
    }
    return politeReply(request);
}

} // namespace

TEST(QwenTranslator, AReplyCutOffAtTheCapIsAskedAgainInHalves) {
    // Four sentences halve into two and two, and those into one each, so 1 + 2 + 4 makes seven
    // requests before each reply ends by itself.
    const QString paragraph = QStringLiteral("One is here. Two is there. Three came. Four went.");
    auto engine = std::make_shared<FakeInferenceEngine>();
    engine->setResponder(cutOffAfterOneSentence);
    QwenTranslator translator(engine);
    const QStringList translated =
        awaitTask(translator.translateParagraphs({paragraph}, std::nullopt, lang("fr"), {}));
    // Never the cut-off "ONE IS": the halves, and their halves, asked again.
    EXPECT_EQ(translated,
              QStringList{QStringLiteral("ONE IS HERE. TWO IS THERE. THREE CAME. FOUR WENT.")});
    QStringList sent;
    for (const auto& r : engine->requests()) {
        // The halves are sent with the same cap as the whole; it is the text that shrinks, not the
        // limit that grows.
        EXPECT_EQ(r.maxTokens, std::optional<int>(QwenTranslator::maxOutputTokens));
        sent << partsOf(r.user).join(u'|');
    }
    // The first half is followed down to its single sentences before the second half is sent,
    // which keeps the pieces in source order. A bar in any entry would mean that two parts had
    // shared a request.
    EXPECT_EQ(sent,
              (QStringList{paragraph, "One is here. Two is there.", "One is here.", "Two is there.",
                           "Three came. Four went.", "Three came.", "Four went."}));

    // Two paragraphs whose reply parses but stopped at the cap are asked
    // again one by one; the Markdown entry takes the same road.
    auto two = std::make_shared<FakeInferenceEngine>();
    two->setResponder([](const FakeInferenceEngine::Request& r) {
        auto reply = politeReply(r);
        // The text of the reply is complete and has all its markers, so the flag alone must be
        // enough to refuse it. Requests of one part are not flagged, which lets the call end after
        // sizes 2, 1 and 1.
        reply.atTokenLimit = partsOf(r.user).size() > 1;
        return reply;
    });
    QwenTranslator second(two);
    EXPECT_EQ(
        awaitTask(second.translate(QStringLiteral("# Title\n- Item"), std::nullopt, lang("fr"))),
        QStringLiteral("# TITLE\n- ITEM"));
    EXPECT_EQ(batchSizes(*two), (std::vector<qsizetype>{2, 1, 1}));
}

TEST(QwenTranslator, ASingleSentenceCutOffAtTheCapComesBackEmptyNotCut) {
    auto engine = std::make_shared<FakeInferenceEngine>();
    engine->setResponder([](const FakeInferenceEngine::Request& r) {
        // The model runs on and on whenever it translates that sentence.
        auto reply = politeReply(r);
        // The word is in the joint request too, so a batch holding both paragraphs is refused
        // first. Asked alone, the sentence has no inner end to halve at, so it becomes an empty
        // string instead of "ENDLESS ENDLESS", while "Fine." gets its own answer and is not lost
        // with it.
        if (r.user.contains(u"Endless")) {
            reply = FakeInferenceEngine::Reply::text(QStringLiteral("[[1]]\nENDLESS ENDLESS"));
            reply.atTokenLimit = true;
        }
        return reply;
    });
    QwenTranslator translator(engine);
    // The caller fills an empty paragraph from the draft beside it.
    EXPECT_EQ(awaitTask(translator.translateParagraphs(
                  {QStringLiteral("Endless sentence"), QStringLiteral("Fine.")}, std::nullopt,
                  lang("fr"), {})),
              (QStringList{QString(), QStringLiteral("FINE.")}));
}

TEST(QwenTranslator, ProgressRisesToTheTotal) {
    auto engine = std::make_shared<FakeInferenceEngine>();
    engine->setResponder([](const FakeInferenceEngine::Request& r) {
        const QStringList parts = partsOf(r.user);
        // Marker and text are sent as separate pieces, so the translator sees the reply grow and
        // has the chance to report parts before the reply is complete.
        QStringList pieces;
        for (qsizetype k = 0; k < parts.size(); ++k)
            pieces << QStringLiteral("[[%1]]\n").arg(k + 1) << parts[k].toUpper() + u'\n';
        return FakeInferenceEngine::Reply::inPieces(pieces);
    });
    QwenTranslator translator(engine);
    std::vector<int> reported;
    // Four lines hold words, A, b, c and d, so the total is 4; the blank lines do not count.
    const QString markdown = QStringLiteral("# A\n\n- b\n- c\n\nd");
    awaitTask(translator.translate(markdown, std::nullopt, lang("fr"),
                                   [&](int done) { reported.push_back(done); }));
    ASSERT_FALSE(reported.empty());
    // Sorted order lets the same number come twice but forbids a step back; the last report must
    // be the total.
    EXPECT_TRUE(std::is_sorted(reported.begin(), reported.end()));
    EXPECT_EQ(reported.back(), QwenTranslator::progressTotal(markdown));

    reported.clear();
    awaitTask(translator.translateParagraphs(
        {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}, std::nullopt, lang("fr"),
        [&](int done) { reported.push_back(done); }));
    // This check is stricter than the one above: exactly one report per paragraph, with none
    // repeated or skipped.
    EXPECT_EQ(reported, (std::vector<int>{1, 2, 3}));
}

TEST(QwenTranslator, StopEndsTheCallWithCancellation) {
    auto engine = std::make_shared<FakeInferenceEngine>();
    FakeInferenceEngine::Reply slow;
    // The first piece has 0 beside it and the second 5, so advance(1) below lets the first through
    // and leaves the reply unfinished when the stop comes.
    slow.pieces = {{QStringLiteral("[[1]]\nUN\n"), 0}, {QStringLiteral("[[2]]\nDEUX"), 5}};
    engine->script(slow);
    QwenTranslator translator(engine);
    std::stop_source stop;
    // The task is kept in a variable so that the test can act while the call is still open. The
    // progress callback asks for a stop too; asking twice on one stop source has no further
    // effect.
    auto task = translator.translateParagraphs(
        {QStringLiteral("one"), QStringLiteral("two")}, std::nullopt, lang("fr"),
        [&](int) { stop.request_stop(); }, stop.get_token());
    // The first piece has arrived; the stop during the reply ends the call.
    engine->advance(1);
    stop.request_stop();
    EXPECT_THROW(awaitTask(std::move(task)), CancellationError);

    // A stop before the first request sends nothing.
    std::stop_source early;
    early.request_stop();
    // The cancelled call has already left its request in the log, so the check compares with the
    // count taken here and not with zero.
    const size_t before = engine->requests().size();
    EXPECT_THROW(awaitTask(translator.translateParagraphs({QStringLiteral("x")}, std::nullopt,
                                                          lang("fr"), {}, early.get_token())),
                 CancellationError);
    EXPECT_EQ(engine->requests().size(), before);
}

TEST(QwenTranslator, EngineErrorsEndTheCall) {
    auto engine = std::make_shared<FakeInferenceEngine>();
    // The reply fails after a marker has already arrived. The error must still end the call, not
    // be handled like an unreadable reply that is asked again or left as an empty paragraph.
    // Turning failures into TranslationError is checked at the backend, so here the engine's own
    // type is expected.
    engine->script(FakeInferenceEngine::Reply::failing(
        std::make_exception_ptr(std::runtime_error("engine")), {QStringLiteral("[[1]]\n")}));
    QwenTranslator translator(engine);
    EXPECT_THROW(awaitTask(translator.translateParagraphs({QStringLiteral("x")}, std::nullopt,
                                                          lang("fr"), {})),
                 std::runtime_error);
}
