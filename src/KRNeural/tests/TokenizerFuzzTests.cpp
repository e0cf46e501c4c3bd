/*
 * Builds a small valid tokenizer and configuration, damages copies of them, and drives whatever
 * still loads through the public calls. Damage comes in two kinds: mutateStructure changes one
 * node of the JSON tree, so the text still parses and the loader's own checks are reached, while
 * mutateBytes edits raw text and mostly tests parsing. attempt joins loading and use and tells
 * typed errors from others. The first test shows that the undamaged files load, without which a
 * rejected mutant would mean little.
 */
#include "NeuralTestSupport.h"
#include "TokenizerVectors.h"

#include <KRNeural/Tokenizer.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iostream>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>

// Seeded random mutation of tokenizer files: whatever a corrupt or hostile
// model folder holds, loading either succeeds or throws TokenizerError, and a
// tokenizer that loads encodes, decodes and renders without crashing. Run
// under the sanitizers this also catches out-of-bounds reads.

using namespace kr::neural;
using kr::neural::testing::byteKey;
using nlohmann::json;

namespace {

// A small file in the layout of the Qwen models: NFC, a split pattern, byte
// level, some merges, ChatML added tokens and a post-processor template.
json seedTokenizer() {
    json vocab = json::object();
    // One token for each byte value, with the byte as its id, so any input can be encoded even
    // where no merge applies.
    for (unsigned b = 0; b < 256; ++b) {
        vocab[byteKey(b)] = b;
    }
    // Order matters: list position is the merge's rank, and a merge may use only tokens that exist
    // by then. Ids follow from 256: "th" is 256, "the" 257, "in" 259 and "ing" 260. In "thing",
    // t+h and i+n join first, then in+g, leaving 256 and 260.
    const std::vector<std::pair<std::string, std::string>> merges = {
        {"t", "h"}, {"th", "e"}, {byteKey(' '), "the"}, {"i", "n"}, {"in", "g"}, {"e", "r"}};
    json mergeList = json::array();
    int next = 256;
    for (const auto& [l, r] : merges) {
        vocab[l + r] = next++;
        mergeList.push_back(json::array({l, r}));
    }
    json added = json::array();
    const std::vector<std::string> contents = {"<|endoftext|>", "<|im_start|>", "<|im_end|>",
                                               "<think>"};
    for (std::size_t k = 0; k < contents.size(); ++k) {
        const bool think = contents[k] == "<think>";
        // Ids 300 to 303 lie clear of the merged tokens, which end at 261. Only <think> is
        // non-special and strips the whitespace around it, so both kinds of added token are
        // present.
        added.push_back({{"id", 300 + k},
                         {"content", contents[k]},
                         {"single_word", false},
                         {"lstrip", think},
                         {"rstrip", think},
                         {"normalized", false},
                         {"special", !think}});
    }
    const json byteLevel = {
        {"type", "ByteLevel"}, {"add_prefix_space", false}, {"use_regex", false}};
    // In nlohmann's braced lists, a list whose elements are all pairs starting with a string
    // becomes an object and anything else an array, so the brace depth decides the shape. The 301
    // in the template has to match the id given to <|im_start|> above.
    return {
        {"added_tokens", added},
        {"normalizer", {{"type", "Sequence"}, {"normalizers", {{{"type", "NFC"}}}}}},
        {"pre_tokenizer",
         {{"type", "Sequence"},
          {"pretokenizers",
           {{{"type", "Split"},
             {"pattern", {{"Regex", R"((?i:'s|'t)|[^\r\n\p{L}\p{N}]?\p{L}+|\p{N}|\s+(?!\S)|\s+)"}}},
             {"behavior", "Isolated"},
             {"invert", false}},
            byteLevel}}}},
        {"post_processor",
         {{"type", "TemplateProcessing"},
          {"single", {{{"SpecialToken", {{"id", "<|im_start|>"}}}}, {{"Sequence", {{"id", "A"}}}}}},
          {"special_tokens", {{"<|im_start|>", {{"id", "<|im_start|>"}, {"ids", {301}}}}}}}},
        {"decoder", byteLevel},
        {"model", {{"type", "BPE"}, {"vocab", vocab}, {"merges", mergeList}}}};
}

std::string seedConfig() {
    json config = kr::neural::testing::readJson(kr::neural::testing::tokenizerFixtures /
                                                "qwen3/tokenizer_config.json");
    config.erase("added_tokens_decoder"); // its ids lie outside the small vocabulary
    // 303 agrees with the tokenizer's own <think>, whereas 310 appears only here, so the loader
    // meets both a repeated and a new added token.
    config["added_tokens_decoder"] = {{"303", {{"content", "<think>"}, {"special", false}}},
                                      {"310", {{"content", "</think>"}, {"special", false}}}};
    return config.dump();
}

// Values that are wrong by type, by range or by place: -1 as an id, 1e30 beyond 64-bit integers, a
// product of up to about 2^44 that overflows 32 bits, and a valid type name where it may not
// belong. The pattern repeats a lookahead that consumes nothing, which a regex engine must not
// loop on forever.
json randomValue(std::mt19937& rng) {
    switch (rng() % 10) {
    case 0:
        return nullptr;
    case 1:
        return -1;
    case 2:
        return 1e30;
    case 3:
        return static_cast<std::int64_t>(rng()) * 4096;
    case 4:
        return "";
    case 5:
        return json::array();
    case 6:
        return json::object();
    case 7:
        return true;
    case 8:
        return "Sequence";
    default:
        return "(\\p{L}+|(?=x)*)";
    }
}

// Replaces, removes or retypes one node chosen at random.
void mutateStructure(json& node, std::mt19937& rng, int depth = 0) {
    // The root is always entered, so the whole document is never replaced at once. A deeper
    // non-empty container is entered three times in four and otherwise overwritten. Children are
    // picked evenly at each level, so the large vocabulary does not draw most of the changes away
    // from small sections.
    if ((node.is_object() || node.is_array()) && !node.empty() && (rng() % 4 != 0 || depth == 0)) {
        const std::size_t index = rng() % node.size();
        auto it = node.begin();
        std::advance(it, static_cast<std::ptrdiff_t>(index));
        if (rng() % 8 == 0) {
            node.erase(it);
            return;
        }
        mutateStructure(*it, rng, depth + 1);
        return;
    }
    node = randomValue(rng);
}

void mutateBytes(std::string& text, std::mt19937& rng) {
    // Besides JSON syntax, this holds letters that follow a backslash in escapes, a UTF-8 lead
    // byte without its continuation, and 0xFF, which never occurs in UTF-8.
    static const std::string interesting = "{}[]\",:\\0123456789-e.ntfu \xC3\xFF";
    const int edits = 1 + static_cast<int>(rng() % 4);
    // Erasing or truncating can empty the text, and the modulo below needs a non-zero size.
    for (int e = 0; e < edits && !text.empty(); ++e) {
        const std::size_t pos = rng() % text.size();
        switch (rng() % 5) {
        case 0:
            text[pos] = interesting[rng() % interesting.size()];
            break;
        case 1:
            text.insert(pos, 1, interesting[rng() % interesting.size()]);
            break;
        case 2:
            text.erase(pos, 1 + rng() % 16);
            break;
        case 3:
            text.resize(pos);
            break;
        default:
            text[pos] = static_cast<char>(text[pos] ^ (1 << (rng() % 8)));
        }
    }
}

// Everything a loaded tokenizer offers, on text that exercises each stage.
void exercise(const Tokenizer& tokenizer) {
    // The texts cover merges, an added token beside a two-byte character, mixed whitespace,
    // invalid UTF-8 and a long run of spaces. In the last, `\s+(?!\S)` takes all 300 spaces, then
    // backs off to 299 because a letter follows, leaving " a" as the next piece.
    const std::vector<std::string> texts = {"the thing", "<|im_end|> th\xC3\xA9", "  \n\t x1",
                                            "\xFF\xFE", std::string(300, ' ') + "a"};
    for (const auto& text : texts) {
        const auto ids = tokenizer.encode(text, true);
        tokenizer.decode(ids, true);
        tokenizer.encodeTrusted(text);
        StreamingDetokenizer stream(tokenizer);
        for (const TokenId id : ids) {
            stream.push(id);
        }
        stream.finish();
    }
    // Goes two ids past each end, and through any gaps that a changed vocabulary has. Decoding a
    // single id also covers tokens that are only part of a UTF-8 character.
    for (TokenId id = -2; id < static_cast<TokenId>(tokenizer.vocabularySize()) + 2; ++id) {
        tokenizer.idToToken(id);
        tokenizer.decode(std::vector<TokenId>{id}, false);
    }
    // A damaged configuration may leave no usable template. The error is absorbed here so that the
    // file still counts as loaded and the calls below still run.
    try {
        tokenizer.applyChatTemplate(std::vector<ChatMessage>{{"system", "s"}, {"user", "u"}},
                                    {true, false});
    } catch (const TokenizerError&) {
    }
    tokenizer.eosTokenId();
    tokenizer.bosTokenId();
}

// Loads and exercises; anything thrown other than TokenizerError fails.
// Returns whether the files loaded.
bool attempt(const std::string& tokenizerJson, const std::string& configJson,
             const std::string& what) {
    try {
        // A TokenizerError from exercise, not just from loading, also ends in false.
        exercise(Tokenizer::fromJson(tokenizerJson, configJson));
        return true;
    } catch (const TokenizerError&) {
    } catch (const std::exception& error) {
        ADD_FAILURE() << what << ": untyped exception " << error.what();
    }
    return false;
}

} // namespace

TEST(TokenizerFuzz, SeedFilesLoad) {
    const Tokenizer tokenizer = Tokenizer::fromJson(seedTokenizer().dump(), seedConfig());
    EXPECT_TRUE(tokenizer.hasChatTemplate());
    EXPECT_EQ(tokenizer.decode(tokenizer.encode("the thing", false), false), "the thing");
    exercise(tokenizer);
}

TEST(TokenizerFuzz, MutatedTokenizerFilesNeverCrash) {
    std::mt19937 rng(20261216);
    const json seed = seedTokenizer();
    const std::string seedText = seed.dump();
    const std::string config = seedConfig();
    int loaded = 0;
    const int rounds = 1000;
    // Both mutants start from the untouched seed each round, so damage does not build up and a
    // failure is explained by that round's edits.
    for (int i = 0; i < rounds; ++i) {
        json structural = seed;
        mutateStructure(structural, rng);
        loaded += attempt(structural.dump(), config, "structure #" + std::to_string(i));

        std::string bytes = seedText;
        mutateBytes(bytes, rng);
        loaded += attempt(bytes, config, "bytes #" + std::to_string(i));
    }
    // Mutations that still load drive the encoder through altered tables;
    // a fuzzer whose every input is rejected by the JSON parser tests nothing.
    EXPECT_GT(loaded, rounds / 10);
    // Each round makes two attempts, so the required minimum of more than 100 is out of 2000.
    std::cout << "loaded " << loaded << " of " << 2 * rounds << " mutated files\n";
}

TEST(TokenizerFuzz, MutatedConfigsAndTemplatesNeverCrash) {
    std::mt19937 rng(7);
    const std::string tokenizerJson = seedTokenizer().dump();
    const json config = json::parse(seedConfig());
    const std::string templateText = config.at("chat_template");
    for (int i = 0; i < 600; ++i) {
        json structural = config;
        mutateStructure(structural, rng);
        attempt(tokenizerJson, structural.dump(), "config structure #" + std::to_string(i));

        std::string bytes = config.dump();
        mutateBytes(bytes, rng);
        attempt(tokenizerJson, bytes, "config bytes #" + std::to_string(i));

        // Edits the template text directly, so the damage reaches the recogniser without first
        // having to survive JSON parsing.
        std::string source = templateText;
        mutateBytes(source, rng);
        // A changed template may still be recognised and rendered; if it is refused, the error
        // must carry this one code. Other exception types leave the loop and fail the test.
        try {
            ChatTemplate::recognise(source).render(std::vector<ChatMessage>{{"user", "u"}},
                                                   {true, false});
        } catch (const TokenizerError& error) {
            EXPECT_EQ(error.code(), TokenizerErrorCode::UnrecognisedChatTemplate);
        }
    }
}
