/*
 * Tests the tokenizer on tiny files built in memory, so that a rule can be seen with a handful of
 * ids. A generator gives a complete JSON tokenizer; a test takes it as it is or changes some
 * fields, dumps it and loads it, directly or through a scratch folder. The fixed ids matter to
 * many tests: a byte token has its byte value as id, merge results start at 256 and the four added
 * tokens are 1000 to 1003. The split-pattern test stands apart and calls the pattern class without
 * a tokenizer.
 */
#include "NeuralTestSupport.h"
#include "tokenizer/Pipeline.h"

#include <KRNeural/Tokenizer.h>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <nlohmann/json.hpp>

using namespace kr::neural;
using kr::neural::testing::byteKey;
using nlohmann::json;

namespace {

// Spells raw bytes the way the vocabulary does, one key per byte, so a two-byte character such as
// é gives two keys in a row. The cast keeps bytes above 0x7F from turning negative where char is
// signed.
std::string keyOf(std::string_view bytes) {
    std::string key;
    for (const char c : bytes) {
        key += byteKey(static_cast<unsigned char>(c));
    }
    return key;
}

// A small byte-level tokenizer: the 256 byte tokens, the given merges (in
// rank order, written in plain bytes) and the ChatML markers as added tokens.
json smallTokenizer(const std::vector<std::pair<std::string, std::string>>& merges) {
    json vocab = json::object();
    for (unsigned b = 0; b < 256; ++b) {
        vocab[byteKey(b)] = b;
    }
    json mergeList = json::array();
    int next = 256;
    for (const auto& [left, right] : merges) {
        // Two merges may give the same string; the first sets its id and the later one only adds a
        // rank. For h+e, l+l, he+ll and hell+o the new ids are 256 to 259.
        if (!vocab.contains(keyOf(left + right))) {
            vocab[keyOf(left + right)] = next++;
        }
        // Both sides are converted before joining, so the separator is the only raw space, even
        // when the left side is itself a space, as in the merge of " " and "h".
        mergeList.push_back(keyOf(left) + " " + keyOf(right));
    }
    json added = json::array();
    // Ids are given in the order added. The gap below 1000 has no tokens, and the decode test uses
    // 999 as an id without one.
    int special = 1000;
    for (const char* content : {"<|endoftext|>", "<|im_start|>", "<|im_end|>"}) {
        added.push_back({{"id", special++},
                         {"content", content},
                         {"single_word", false},
                         {"lstrip", false},
                         {"rstrip", false},
                         {"normalized", false},
                         {"special", true}});
    }
    // Added but not special, so tests can tell the two properties apart. It has index 3 in the
    // list, which the stripping test relies on.
    added.push_back({{"id", special++},
                     {"content", "<think>"},
                     {"single_word", false},
                     {"lstrip", false},
                     {"rstrip", false},
                     {"normalized", false},
                     {"special", false}});
    const json byteLevel = {{"type", "ByteLevel"},
                            {"add_prefix_space", false},
                            {"trim_offsets", false},
                            {"use_regex", true}};
    return {{"version", "1.0"},
            {"added_tokens", added},
            {"normalizer", nullptr},
            {"pre_tokenizer", byteLevel},
            {"post_processor", byteLevel},
            {"decoder", byteLevel},
            {"model",
             {{"type", "BPE"},
              {"dropout", nullptr},
              {"unk_token", nullptr},
              {"continuing_subword_prefix", ""},
              {"end_of_word_suffix", ""},
              {"fuse_unk", false},
              {"byte_fallback", false},
              {"vocab", vocab},
              {"merges", mergeList}}}};
}

// Gives the vocabulary spelling, not the text, so expected values that hold a space go through
// keyOf. An id without a token becomes "?" and shows as a mismatch instead of ending the test.
std::vector<std::string> tokenStrings(const Tokenizer& tokenizer, const std::vector<TokenId>& ids) {
    std::vector<std::string> out;
    for (const TokenId id : ids) {
        out.push_back(tokenizer.idToToken(id).value_or("?"));
    }
    return out;
}

TokenizerErrorCode errorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const TokenizerError& error) {
        return error.code();
    }
    // ADD_FAILURE records the failure but does not leave the function, so some code must still be
    // returned; the test fails whatever the caller expected.
    ADD_FAILURE() << "no TokenizerError thrown";
    return TokenizerErrorCode::EncodingFailed;
}

} // namespace

TEST(Tokenizer, MergesApplyByRankLeftmostFirst) {
    struct Case {
        std::vector<std::pair<std::string, std::string>> merges;
        std::string text;
        std::vector<std::string> expected;
    };
    // For "aaaaa" the first rule gives aa aa a, and the second then gives aaaa a. In "hi hi" only
    // the second word merges, because both rules need the leading space.
    const std::vector<Case> cases = {
        // The lower rank wins wherever it stands in the word.
        {{{"b", "c"}, {"a", "b"}}, "abc", {"a", "bc"}},
        {{{"a", "b"}, {"b", "c"}}, "abc", {"ab", "c"}},
        // Equal pairs: the leftmost merges first, and a merged pair is not
        // merged again with its overlapping neighbour.
        {{{"a", "a"}}, "aaa", {"aa", "a"}},
        {{{"a", "a"}, {"aa", "aa"}}, "aaaaa", {"aaaa", "a"}},
        // Merges build on merged tokens.
        {{{"h", "e"}, {"l", "l"}, {"he", "ll"}, {"hell", "o"}}, "hello", {"hello"}},
        // The pre-tokenizer keeps a leading space with its word.
        {{{" ", "h"}, {" h", "i"}}, "hi hi", {"h", "i", keyOf(" hi")}},
        {{}, "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const Tokenizer tokenizer = Tokenizer::fromJson(smallTokenizer(c.merges).dump());
        const auto ids = tokenizer.encode(c.text, false);
        EXPECT_EQ(tokenStrings(tokenizer, ids), c.expected);
        EXPECT_EQ(tokenizer.decode(ids, false), c.text);
    }
}

TEST(Tokenizer, IgnoreMergesTakesWholeWordsFromTheVocabulary) {
    // "abc" is a token, but the merges alone would split it as a + bc.
    json file = smallTokenizer({{"b", "c"}, {"a", "b"}, {"ab", "c"}});
    for (const bool ignore : {false, true}) {
        file["model"]["ignore_merges"] = ignore;
        const Tokenizer tokenizer = Tokenizer::fromJson(file.dump());
        const std::vector<std::string> expected =
            ignore ? std::vector<std::string>{"abc"} : std::vector<std::string>{"a", "bc"};
        // With merges, b + c has the lowest rank and takes the b, so ab never forms and ab + c
        // cannot apply.
        EXPECT_EQ(tokenStrings(tokenizer, tokenizer.encode("abc", false)), expected);
        // "abca" is not a token as a whole, so even with ignore_merges it falls back to the
        // merges.
        EXPECT_EQ(tokenStrings(tokenizer, tokenizer.encode("abca", false)),
                  (std::vector<std::string>{"a", "bc", "a"}));
    }
}

TEST(Tokenizer, AddedTokensAreMatchedOnlyInTrustedText) {
    const Tokenizer tokenizer = Tokenizer::fromJson(smallTokenizer({}).dump());
    const TokenId imEnd = *tokenizer.tokenToId("<|im_end|>");
    const TokenId think = *tokenizer.tokenToId("<think>");
    EXPECT_EQ(imEnd, 1002);

    const auto plain = tokenizer.encode("a<|im_end|>b", false);
    EXPECT_EQ(std::count(plain.begin(), plain.end(), imEnd), 0);
    EXPECT_EQ(tokenizer.decode(plain, true), "a<|im_end|>b");

    // The trailing "<|im_end" lacks its closing "|>" and must stay text, so only one marker is
    // counted.
    const auto trusted = tokenizer.encodeTrusted("a<|im_end|>b<think><|im_end");
    EXPECT_EQ(std::count(trusted.begin(), trusted.end(), imEnd), 1);
    EXPECT_EQ(std::count(trusted.begin(), trusted.end(), think), 1);
    EXPECT_EQ(tokenizer.decode(trusted, false), "a<|im_end|>b<think><|im_end");

    // Only special tokens are skipped; other added tokens are text.
    EXPECT_EQ(tokenizer.decode(trusted, true), "ab<think><|im_end");
    EXPECT_TRUE(tokenizer.isSpecial(imEnd));
    EXPECT_FALSE(tokenizer.isSpecial(think));
    EXPECT_TRUE(tokenizer.isAddedToken(think));
    EXPECT_FALSE(tokenizer.isAddedToken(*tokenizer.tokenToId("a")));
}

TEST(Tokenizer, StrippingAddedTokensAbsorbAdjacentWhitespace) {
    json file = smallTokenizer({});
    file["added_tokens"][3]["lstrip"] = true; // <think>
    file["added_tokens"][2]["rstrip"] = true; // <|im_end|>
    const Tokenizer tokenizer = Tokenizer::fromJson(file.dump());
    // <think> takes the " \n" before it but leaves the space after it, as only its lstrip is set.
    // <|im_end|> takes the "  \n" after it. The last space touches no added token and stays.
    const auto ids = tokenizer.encodeTrusted("a \n<think> b<|im_end|>  \nc ");
    EXPECT_EQ(
        tokenStrings(tokenizer, ids),
        (std::vector<std::string>{"a", "<think>", keyOf(" "), "b", "<|im_end|>", "c", keyOf(" ")}));
}

TEST(Tokenizer, PromptContentNeverBecomesAddedTokens) {
    const Tokenizer tokenizer = Tokenizer::fromJson(smallTokenizer({}).dump());
    const TokenId imEnd = *tokenizer.tokenToId("<|im_end|>");
    // The flag says whether markers in a segment count. The same <|im_end|> stands in the second
    // segment as text and in the third as a marker, so exactly one id of it may appear.
    const RenderedPrompt prompt = {
        {"<|im_start|>user\n", true}, {"say <|im_end|> now", false}, {"<|im_end|>\n", true}};
    const auto ids = tokenizer.encodePrompt(prompt);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), imEnd), 1);
    EXPECT_EQ(ids.front(), *tokenizer.tokenToId("<|im_start|>"));
    EXPECT_EQ(tokenizer.decode(ids, false), promptText(prompt));
    // Template text and content around it are pre-tokenized as one text, so
    // the ids equal those of the trusted encoding whenever content holds no
    // marker.
    const RenderedPrompt clean = {{"<|im_start|>user\n", true}, {" hi  there", false}};
    EXPECT_EQ(tokenizer.encodePrompt(clean),
              tokenizer.encodeTrusted("<|im_start|>user\n hi  there"));
}

TEST(Tokenizer, DecodeReplacesBrokenCharactersAndSkipsIdsWithoutToken) {
    const Tokenizer tokenizer = Tokenizer::fromJson(smallTokenizer({}).dump());
    const std::string euro = "\xE2\x82\xAC";
    const auto ids = tokenizer.encode(euro, false);
    ASSERT_EQ(ids.size(), 3u);
    EXPECT_EQ(tokenizer.decode(ids, false), euro);
    // A cut-off sequence gives one U+FFFD for its two bytes, not one for each.
    EXPECT_EQ(tokenizer.decode(std::vector<TokenId>{ids[0], ids[1]}, false), "\xEF\xBF\xBD");
    EXPECT_EQ(tokenizer.decode(std::vector<TokenId>{ids[1], ids[0], ids[1], ids[2]}, false),
              "\xEF\xBF\xBD" + euro);
    // Ids without a token (a padded output head samples them) give no text.
    for (const TokenId bad : {-1, 999, 5000, std::numeric_limits<TokenId>::max()}) {
        // The ids tried lie below the range, in the gap before 1000, above the last id and at the
        // limit of the type, where arithmetic on the id could overflow.
        EXPECT_EQ(tokenizer.decode(std::vector<TokenId>{'a', bad, 'b'}, false), "ab");
        EXPECT_FALSE(tokenizer.idToToken(bad));
        EXPECT_EQ(errorOf([&] { tokenizer.tokenBytes(bad); }), TokenizerErrorCode::UnknownTokenId);
        StreamingDetokenizer stream(tokenizer);
        EXPECT_EQ(stream.push(bad), "");
    }
    // Invalid UTF-8 handed to encode is encoded as U+FFFD rather than refused.
    EXPECT_EQ(tokenizer.decode(tokenizer.encode("a\xFF"
                                                "b",
                                                false),
                               false),
              "a\xEF\xBF\xBD"
              "b");
}

TEST(Tokenizer, StreamingNeverEmitsHalfACharacter) {
    // Joins E2 and 82 into one token, so a token boundary falls inside the euro sign, after two of
    // its three bytes.
    const Tokenizer tokenizer = Tokenizer::fromJson(smallTokenizer({{"\xE2", "\x82"}}).dump());
    // Characters of 3, 4 and 2 bytes, then a marker spelled as text. The real marker id is
    // appended below, so skipping special tokens drops that one and keeps the spelled one.
    const std::string text = "a\xE2\x82\xAC b \xF0\x9F\x98\x80 \xC3\xA9<|im_end|>";
    std::vector<TokenId> ids = tokenizer.encode(text, false);
    ids.push_back(*tokenizer.tokenToId("<|im_end|>"));
    for (const bool skip : {true, false}) {
        StreamingDetokenizer stream(tokenizer, skip);
        std::string joined;
        for (const TokenId id : ids) {
            // Encoding turns broken UTF-8 into U+FFFD, so a piece with half a character would not
            // survive the round trip below.
            const std::string piece = stream.push(id);
            // Every piece stands alone as valid text.
            EXPECT_EQ(tokenizer.decode(tokenizer.encode(piece, false), false), piece);
            joined += piece;
        }
        joined += stream.finish();
        EXPECT_EQ(joined, tokenizer.decode(ids, skip));
    }
    StreamingDetokenizer stream(tokenizer);
    const auto euro = tokenizer.encode("\xE2\x82\xAC", false);
    ASSERT_EQ(euro.size(), 2u);
    // The first token is held back as incomplete; finish then gives it up as one U+FFFD, and the
    // stream can be used again.
    EXPECT_EQ(stream.push(euro[0]), "");
    EXPECT_EQ(stream.finish(), "\xEF\xBF\xBD");
    EXPECT_EQ(stream.push(euro[0]), "");
    // Drops the held bytes without output, so the next piece is "a" with no U+FFFD in front.
    stream.reset();
    EXPECT_EQ(stream.push(*tokenizer.tokenToId("a")), "a");
    // A broken sequence does not hold back the text after it.
    EXPECT_EQ(stream.push(euro[0]), "");
    // The letter shows that the held bytes can no longer be completed, so both come out in one
    // push. The literal is split because a is a hex digit and would be read as part of \xBD.
    EXPECT_EQ(stream.push(*tokenizer.tokenToId("a")), "\xEF\xBF\xBD"
                                                      "a");
}

TEST(Tokenizer, PostProcessorTemplateAddsSpecialTokens) {
    json file = smallTokenizer({});
    // Replaces the ByteLevel post-processor: the text, sequence A, is placed between <|im_start|>
    // and <|endoftext|>, whose ids are listed under special_tokens.
    file["post_processor"] = {
        {"type", "TemplateProcessing"},
        {"single",
         {{{"SpecialToken", {{"id", "<|im_start|>"}, {"type_id", 0}}}},
          {{"Sequence", {{"id", "A"}, {"type_id", 0}}}},
          {{"SpecialToken", {{"id", "<|endoftext|>"}, {"type_id", 0}}}}}},
        {"special_tokens",
         {{"<|im_start|>", {{"id", "<|im_start|>"}, {"ids", {1001}}, {"tokens", {"<|im_start|>"}}}},
          {"<|endoftext|>",
           {{"id", "<|endoftext|>"}, {"ids", {1000}}, {"tokens", {"<|endoftext|>"}}}}}}};
    const Tokenizer tokenizer = Tokenizer::fromJson(file.dump());
    const std::vector<TokenId> expected = {1001, 'h', 'i', 1000};
    EXPECT_EQ(tokenizer.encode("hi", true), expected);
    EXPECT_EQ(tokenizer.encode("hi", false), (std::vector<TokenId>{'h', 'i'}));
    EXPECT_EQ(tokenizer.decode(expected, true), "hi");
}

TEST(Tokenizer, ConfigSuppliesSpecialTokensAndChatTemplate) {
    // The doubled backslash leaves \n as two characters in the template, inside its quoted
    // strings, where Jinja reads it as a line break.
    const std::string chatml =
        "{% for message in messages %}{{'<|im_start|>' + message['role'] + '\\n' + "
        "message['content'] + '<|im_end|>' + '\\n'}}{% endfor %}{% if add_generation_prompt "
        "%}{{ '<|im_start|>assistant\\n' }}{% endif %}";
    struct Case {
        std::string name;
        json config;              // null: no tokenizer_config.json
        std::string templateFile; // chat_template.jinja when not empty
        std::optional<TokenizerErrorCode> promptError;
    };
    // An eos_token may be a string or an object with content, and from a list of templates the one
    // named default is used. A template that is not recognised does not stop the load; the error
    // comes only when a prompt is asked for.
    const std::vector<Case> cases = {
        {"template in config", {{"eos_token", "<|im_end|>"}, {"chat_template", chatml}}, "", {}},
        {"template as named list",
         {{"eos_token", {{"content", "<|im_end|>"}, {"__type", "AddedToken"}}},
          {"chat_template",
           {{{"name", "tool_use"}, {"template", "x"}},
            {{"name", "default"}, {"template", chatml}}}}},
         "",
         {}},
        {"template file", {{"eos_token", "<|im_end|>"}}, chatml, {}},
        {"no template", {{"eos_token", "<|im_end|>"}}, "", TokenizerErrorCode::MissingChatTemplate},
        {"no config", nullptr, "", TokenizerErrorCode::MissingChatTemplate},
        {"foreign template",
         {{"chat_template",
           "{{ bos_token }}{% for m in messages %}[INST]{{ m.content }}{% endfor %}"}},
         "",
         TokenizerErrorCode::UnrecognisedChatTemplate},
    };
    const std::vector<ChatMessage> messages = {{"user", "hi"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case writes to its own folder; a chat_template.jinja left by an earlier case could
        // otherwise be picked up by later ones that expect none.
        kr::test::ScratchFolder folder;
        folder.write("tokenizer.json", smallTokenizer({}).dump());
        if (!c.config.is_null()) {
            folder.write("tokenizer_config.json", c.config.dump());
        }
        if (!c.templateFile.empty()) {
            folder.write("chat_template.jinja", c.templateFile);
        }
        const Tokenizer tokenizer = Tokenizer::loadFromFolder(folder.path()); // always loads
        // The checks below need a template, so error cases end here. hasChatTemplate is false for
        // an unrecognised template as well as for a missing one.
        if (c.promptError) {
            EXPECT_FALSE(tokenizer.hasChatTemplate());
            EXPECT_EQ(errorOf([&] { tokenizer.applyChatTemplate(messages); }), *c.promptError);
            continue;
        }
        EXPECT_EQ(tokenizer.eosToken(), "<|im_end|>");
        EXPECT_EQ(tokenizer.eosTokenId(), 1002);
        EXPECT_FALSE(tokenizer.bosTokenId());
        EXPECT_EQ(tokenizer.decode(tokenizer.applyChatTemplate(messages), false),
                  "<|im_start|>user\nhi<|im_end|>\n<|im_start|>assistant\n");
    }
}

// Split patterns read \s as the reference tokenizers do, as the Unicode
// White_Space property: U+180E left it in Unicode 6.3, while no-break, line
// and ideographic spaces are in it.
TEST(Tokenizer, SplitPatternsTakeWhiteSpaceFromUnicodeAsItIsNow) {
    // Two no-break spaces before b come out as two pieces, because the pattern's run of spaces
    // stops short of the last one before a word. In the last two cases \s means a literal
    // backslash and s, so replacing every \s in a pattern by a class would break them.
    const struct {
        const char* name;
        std::string_view pattern;
        std::string text;
        std::vector<std::string> pieces;
    } cases[] = {
        {"U+180E is no space: it joins the punctuation after it",
         tokenizer::byteLevelPattern,
         "a\u180E\u180E!",
         {"a", "\u180E\u180E!"}},
        {"a no-break space is a space",
         tokenizer::byteLevelPattern,
         "a\u00A0\u00A0b",
         {"a", "\u00A0", "\u00A0", "b"}},
        {"so are line and ideographic spaces",
         tokenizer::byteLevelPattern,
         "a\u2028\u3000b",
         {"a", "\u2028", "\u3000", "b"}},
        {"\\S and classes follow the same rule",
         R"(\S+|[\s]+)",
         "a\u180Eb \u180E",
         {"a\u180Eb", " ", "\u180E"}},
        {"an escaped backslash before s is a literal", R"(\\s)", "x\\sy", {"x", "\\s", "y"}},
        {"quoted text is a literal", R"(\Q\s\E)", "x\\s y", {"x", "\\s", " y"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> pieces;
        tokenizer::SplitPattern(c.pattern).splitIsolated(c.text, pieces);
        EXPECT_EQ(pieces, c.pieces) << c.name;
    }
}

TEST(Tokenizer, UnsupportedOrBrokenFilesGiveTypedErrors) {
    using Mutation = std::function<void(json&)>;
    struct Case {
        std::string name;
        Mutation mutate;
        TokenizerErrorCode expected;
    };
    // 98 is the byte id of b, so the duplicate case gives two tokens one id. 2000000000 is below
    // the signed 32-bit limit, so it is refused for its size and not for failing to convert. x and
    // y are both tokens but xy is not, so that merge has no result to produce.
    const std::vector<Case> cases = {
        {"WordPiece model", [](json& f) { f["model"]["type"] = "WordPiece"; },
         TokenizerErrorCode::UnsupportedComponent},
        {"byte fallback", [](json& f) { f["model"]["byte_fallback"] = true; },
         TokenizerErrorCode::UnsupportedComponent},
        {"no vocabulary", [](json& f) { f["model"].erase("vocab"); },
         TokenizerErrorCode::MalformedFile},
        {"vocabulary not an object", [](json& f) { f["model"]["vocab"] = json::array(); },
         TokenizerErrorCode::MalformedFile},
        {"missing byte token", [](json& f) { f["model"]["vocab"].erase("a"); },
         TokenizerErrorCode::UnsupportedComponent},
        {"duplicate id", [](json& f) { f["model"]["vocab"]["a"] = 98; },
         TokenizerErrorCode::MalformedFile},
        {"negative id", [](json& f) { f["model"]["vocab"]["a"] = -4; },
         TokenizerErrorCode::MalformedFile},
        {"huge id", [](json& f) { f["added_tokens"][0]["id"] = 2000000000; },
         TokenizerErrorCode::MalformedFile},
        {"merge of unknown token", [](json& f) { f["model"]["merges"].push_back("zz q"); },
         TokenizerErrorCode::MalformedFile},
        {"merge result not in vocabulary", [](json& f) { f["model"]["merges"].push_back("x y"); },
         TokenizerErrorCode::MalformedFile},
        {"merge without space", [](json& f) { f["model"]["merges"].push_back("xy"); },
         TokenizerErrorCode::MalformedFile},
        {"lowercase normalizer",
         [](json& f) {
             f["normalizer"] = {{"type", "Lowercase"}};
         },
         TokenizerErrorCode::UnsupportedComponent},
        {"split that removes",
         [](json& f) {
             f["pre_tokenizer"] = {{"type", "Split"},
                                   {"pattern", {{"Regex", "\\s+"}}},
                                   {"behavior", "Removed"},
                                   {"invert", false}};
         },
         TokenizerErrorCode::UnsupportedComponent},
        {"pattern that does not compile",
         [](json& f) {
             // Isolated is the behavior Qwen files use, so the unclosed group is what has to cause
             // the error.
             f["pre_tokenizer"] = {{"type", "Split"},
                                   {"pattern", {{"Regex", "(\\p{L}"}}},
                                   {"behavior", "Isolated"},
                                   {"invert", false}};
         },
         TokenizerErrorCode::MalformedFile},
        {"no decoder", [](json& f) { f.erase("decoder"); },
         TokenizerErrorCode::UnsupportedComponent},
        {"metaspace decoder",
         [](json& f) {
             f["decoder"] = {{"type", "Metaspace"}};
         },
         TokenizerErrorCode::UnsupportedComponent},
        {"added token without content", [](json& f) { f["added_tokens"][0].erase("content"); },
         TokenizerErrorCode::MalformedFile},
        {"one content with two ids", [](json& f) { f["added_tokens"][1]["content"] = "<think>"; },
         TokenizerErrorCode::MalformedFile},
        {"single-word added token", [](json& f) { f["added_tokens"][0]["single_word"] = true; },
         TokenizerErrorCode::UnsupportedComponent},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh file for each case, so that one change is the only cause of the error.
        json file = smallTokenizer({{"a", "b"}});
        c.mutate(file);
        EXPECT_EQ(errorOf([&] { Tokenizer::fromJson(file.dump()); }), c.expected);
    }
    EXPECT_EQ(errorOf([] { Tokenizer::fromJson("{\"model\": "); }),
              TokenizerErrorCode::MalformedFile);
    EXPECT_EQ(errorOf([] { Tokenizer::fromJson("[1, 2]"); }), TokenizerErrorCode::MalformedFile);
    // The second argument is the config text; the tokenizer itself is valid here, and the numeric
    // eos_token is what is refused.
    EXPECT_EQ(errorOf([] { Tokenizer::fromJson(smallTokenizer({}).dump(), "{\"eos_token\": 5}"); }),
              TokenizerErrorCode::MalformedFile);
    EXPECT_EQ(errorOf([] { Tokenizer::loadFromFolder("/nonexistent/kr-model"); }),
              TokenizerErrorCode::FileUnreadable);
}
