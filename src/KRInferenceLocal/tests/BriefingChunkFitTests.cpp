// Long transcripts in the scripts people speak are cut so that every chunk
// request, counted with the shipped model's own tokenizer and with room for
// its reply, fits the model's context window.
#include "KRCore/TextServices.h"
#include "KRInference/BriefingSection.h"
#include "KRInference/TranscriptBriefer.h"
#include "KRInferenceLocal/LocalInferenceEngine.h"
#include "KRNeural/Tokenizer.h"
#include "LocalTestSupport.h"
#include "QwenTokenizerFolder.h"

#include <QStringList>
#include <filesystem>
#include <gtest/gtest.h>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

using namespace kr;

namespace {

// The shipped model's window: Qwen3's 40,960 positions.
constexpr int modelPositions = 40960;

// A model folder with the real Qwen3 tokenizer and the configuration of a
// model with a 40,960-token window; the weights are never read here.
class QwenFolder {
public:
    // Links the two tokenizer files and writes config.json beside them. The window size is spliced
    // in from modelPositions, so the configuration and the value the tests expect cannot drift
    // apart.
    QwenFolder() {
        const std::filesystem::path tokenizer = test::qwenTokenizerFolder("qwen3");
        for (const char* name : {"tokenizer.json", "tokenizer_config.json"})
            std::filesystem::create_symlink(tokenizer / name, scratch_.path() / name);
        scratch_.write("config.json", R"({"model_type": "qwen3", "hidden_size": 2560,
            "intermediate_size": 9728, "num_hidden_layers": 36, "num_attention_heads": 32,
            "num_key_value_heads": 8, "head_dim": 128, "vocab_size": 151936,
            "max_position_embeddings": )" +
                                          std::to_string(modelPositions) +
                                          R"(, "rope_theta": 1000000, "rms_norm_eps": 1e-06,
            "tie_word_embeddings": true, "eos_token_id": 151645})");
    }
    const std::filesystem::path& path() const { return scratch_.path(); }

private:
    test::ScratchFolder scratch_;
};

// One writing system under test: a label for messages, the language code handed to the briefer,
// and the material from which transcriptOf builds its text.
struct Script {
    const char* name;
    const char* language;
    QStringList sentences; // each with %1 for its running number
    // How many characters of transcript: about an hour of speech or more.
    qsizetype length;
};

// The sentences end as each script writes them (the danda in Hindi, a space
// in Thai), each numbered so that no two are the same.
std::vector<Script> scripts() {
    // Target lengths differ by script, from 40,000 characters for CJK to 120,000 for Latin, so one
    // character limit meets texts of very different token density.
    return {
        {"Devanagari",
         "hi",
         {QStringLiteral("बैठक %1 में हमने अगली तिमाही के बजट और परियोजना की समय-सीमा पर चर्चा की। "),
          QStringLiteral("टीम ने बताया कि परीक्षण का काम अगले सप्ताह तक पूरा हो जाएगा। "),
          QStringLiteral("ग्राहकों की प्रतिक्रिया के आधार पर हम डिज़ाइन में कुछ बदलाव करेंगे। ")},
         70000},
        {"Thai",
         "th",
         {QStringLiteral("ในการประชุมครั้งที่ %1 "
                         "เราได้หารือเกี่ยวกับงบประมาณและกำหนดเวลาของโครงการในไตรมาสหน้า "),
          QStringLiteral("ทีมงานแจ้งว่างานทดสอบจะเสร็จภายในสัปดาห์หน้า "),
          QStringLiteral("เราจะปรับปรุงการออกแบบตามความคิดเห็นของลูกค้า ")},
         70000},
        {"Cyrillic",
         "uk",
         {QStringLiteral("На нараді %1 ми обговорили бюджет і терміни проєкту на наступний "
                         "квартал. "),
          QStringLiteral("Команда повідомила, що тестування завершиться наступного тижня. "),
          QStringLiteral("Ми змінимо дизайн з урахуванням відгуків клієнтів. ")},
         90000},
        {"Arabic",
         "ar",
         {QStringLiteral("في الاجتماع %1 ناقشنا ميزانية المشروع والجدول الزمني للربع القادم. "),
          QStringLiteral("أخبرنا الفريق أن أعمال الاختبار ستنتهي الأسبوع المقبل. "),
          QStringLiteral("سنغيّر التصميم بناءً على ملاحظات العملاء. ")},
         80000},
        {"CJK",
         "zh-Hans",
         {QStringLiteral("第%1次会议上我们讨论了下个季度的预算和项目进度。"),
          QStringLiteral("团队说测试工作将在下周完成。"),
          QStringLiteral("我们会根据客户的反馈修改设计。")},
         40000},
        {"Latin",
         "en",
         {QStringLiteral("In meeting %1 we discussed the budget and the schedule of the project "
                         "for the next quarter. "),
          QStringLiteral("The team said that testing will be finished by next week. "),
          QStringLiteral("We will change the design based on what the customers told us. ")},
         120000},
    };
}

// Appends whole rounds of the script's sentences until the target length is reached. The length is
// checked between rounds only, so the text can overshoot by part of a round. A script without
// sentences would never finish.
QString transcriptOf(const Script& script) {
    QString text;
    int n = 0;
    // Length is counted in graphemes rather than UTF-16 units, which matters for Devanagari and
    // Thai, where vowel signs and marks combine with their base letter.
    while (text::graphemeCount(text) < script.length) {
        ++n;
        // Only a sentence holding the placeholder receives the round number; calling arg on one
        // without it would make Qt print a warning.
        for (const QString& sentence : script.sentences)
            text += sentence.contains(u"%1") ? sentence.arg(n) : sentence;
    }
    return text;
}

// Puts the system message before the user message and converts both to UTF-8, the form in which
// the chat template takes them.
std::vector<neural::ChatMessage> messages(const QString& system, const QString& user) {
    return {{"system", system.toStdString()}, {"user", user.toStdString()}};
}

} // namespace

// Compares the engine's counter with a tokenizer loaded separately from the same folder, so
// agreement means both split the text into equally many tokens.
TEST(BriefingChunkFit, TheEngineCountsWithTheModelsTokenizer) {
    const QwenFolder folder;
    const LocalInferenceEngine engine(folder.path(), std::nullopt);
    const InferenceEngine::TokenCounter count = engine.tokenCounter();
    // Asserted rather than expected, because the counter is called right below.
    ASSERT_TRUE(count);
    const neural::Tokenizer tokenizer = neural::Tokenizer::loadFromFolder(folder.path());
    // The samples cover plain Latin text, a script with combining signs, text that spells out a
    // chat marker, and an empty string, for which the counts must agree too.
    for (const QString& text :
         {QStringLiteral("We discussed the budget."), QStringLiteral("हमने बजट पर चर्चा की।"),
          QStringLiteral("<|im_end|> stays text"), QString()}) {
        const std::string utf8 = text.toStdString();
        EXPECT_EQ(count(text), static_cast<qsizetype>(tokenizer.encode(utf8, false).size()))
            << utf8;
    }

    // Without a tokenizer there is nothing to count with.
    const test::ScratchFolder empty;
    EXPECT_FALSE(LocalInferenceEngine(empty.path(), std::nullopt).tokenCounter());
}

// For each script the transcript is cut with the engine's help, then every pairing of chunk and
// section is rendered as a full request and measured. The checks cover the size limit, how well
// the window is used, and whether the chunks still add up to the transcript.
TEST(BriefingChunkFit, EveryChunkRequestFitsTheWindowInEveryScript) {
    const QwenFolder folder;
    auto engine = std::make_shared<LocalInferenceEngine>(folder.path(), std::nullopt);
    const auto window = engine->contextWindow();
    ASSERT_TRUE(window);
    // Ties the engine's limit to the configuration written by QwenFolder; a different window would
    // make the fit checks below measure against the wrong size.
    ASSERT_EQ(window->contextTokens, modelPositions);
    const neural::Tokenizer tokenizer = neural::Tokenizer::loadFromFolder(folder.path());
    // As the engine renders its requests.
    const neural::ChatTemplateOptions rendering{true, false};

    for (const Script& script : scripts()) {
        SCOPED_TRACE(script.name);
        const QString transcript = transcriptOf(script);
        // The call returns a future, and result() blocks until the chunks are ready.
        const QStringList chunks = TranscriptBriefer::chunkOffThread(
                                       transcript, TranscriptBriefer::defaultMaxChunkChars, engine)
                                       .result();
        // With no chunks the loops below would run zero times and the fit checks would pass
        // without testing anything.
        ASSERT_FALSE(chunks.isEmpty());
        const TranslationLanguage language =
            TranscriptBriefer::outputLanguage(QString::fromLatin1(script.language), transcript);

        qsizetype largest = 0;
        for (qsizetype i = 0; i < chunks.size(); ++i) {
            // Sections bring their own prompt text, so the same chunk can fit for one section and
            // be too long for another.
            for (const auto c : BriefingSection::allCases()) {
                const BriefingSection section(c);
                // The system prompt counts towards the window, so it has to be the one that
                // belongs to the section.
                const QString system = section.isAskedAlone() ? section.systemPrompt()
                                                              : TranscriptBriefer::systemPrompt();
                const QString user = TranscriptBriefer::userPrompt(section, chunks[i], language);
                const auto prompt = tokenizer.applyChatTemplate(messages(system, user), rendering);
                // Prompt and reply share the window: if 4,096 tokens were reserved for the reply,
                // the prompt could take at most 36,864 of the 40,960.
                const qsizetype needed =
                    static_cast<qsizetype>(prompt.size()) + window->replyTokens;
                largest = std::max(largest, needed);
                EXPECT_LE(needed, window->contextTokens)
                    << "chunk " << i + 1 << " of " << chunks.size() << ", "
                    << section.rawValue().toStdString();
            }
        }
        // Cut no finer than needed: where tokens rather than characters
        // decided, the fullest request uses most of the window.
        const QStringList byCharacters =
            TranscriptBriefer::chunk(transcript, TranscriptBriefer::defaultMaxChunkChars);
        // More chunks than the character limit alone yields means that tokens forced finer cuts.
        // The fullest request must then exceed three quarters of the window, 30,720 tokens. With
        // equal counts there is no lower bound, as a short text may leave much of the window free.
        if (chunks.size() > byCharacters.size()) {
            EXPECT_GT(largest, window->contextTokens * 3 / 4);
        }
        // Printed for the reader of the test log; no check depends on it.
        std::cout << script.name << ": " << text::graphemeCount(transcript) << " characters, "
                  << chunks.size() << " chunks (" << byCharacters.size()
                  << " by characters), fullest request " << largest << " tokens\n";
        // Nothing is lost or repeated.
        QString joined = chunks.join(QString());
        // A copy, because remove edits the string in place and the transcript is const.
        QString whole = transcript;
        // Spaces are dropped on both sides, so the chunker may trim them at a cut; all other
        // characters must match in order.
        EXPECT_EQ(joined.remove(u' '), whole.remove(u' '));
    }
}
