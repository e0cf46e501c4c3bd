/*
 * Compares encoding and decoding with ids recorded from other implementations, using three
 * tokenizers that are each loaded once and then shared by the tests. Two come straight from
 * fixture folders; the third is derived from a rank table, written to the build directory as a
 * tokenizer.json and loaded like the others. Small readers turn the recorded files into one common
 * vector type, and the tests loop over those vectors in both directions. Recorded ids that carry a
 * special prefix and suffix are cut down before they are compared with plain encoding.
 */
#include "NeuralTestSupport.h"
#include "TokenizerVectors.h"

#include <KRNeural/TokenizerWhisper.h>
#include <array>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <unistd.h>
#include <unordered_map>

// Whisper's real tokenizer files and the GPT-2 vocabulary (the English-only
// Whisper one), against ids computed by the reference implementations.

using namespace kr::neural;
using namespace kr::neural::testing;
using nlohmann::json;

namespace {

// The function-local static loads the files on the first call and keeps them for the whole
// process, so tests may hold references to the result.
const Tokenizer& whisperTiny() {
    static const Tokenizer t =
        Tokenizer::loadFromFolder(tokenizerFixtures / "whisper/hf-whisper-tiny");
    return t;
}

const Tokenizer& whisperLargeV3() {
    static const Tokenizer t =
        Tokenizer::loadFromFolder(tokenizerFixtures / "whisper/hf-whisper-large-v3");
    return t;
}

// Collects six bits per character and emits a byte whenever eight are pending. "SGk=" gives 18, 6,
// 36: after two characters 12 bits hold 1158, and 1158 >> 4 is 72 ('H'); the third leaves 10 bits,
// whose upper eight are 105 ('i'). The last two bits are dropped.
std::string base64Decode(std::string_view text) {
    std::string out;
    unsigned buffer = 0;
    int bits = 0;
    for (const char c : text) {
        int value = -1;
        if (c >= 'A' && c <= 'Z') {
            value = c - 'A';
        } else if (c >= 'a' && c <= 'z') {
            value = c - 'a' + 26;
        } else if (c >= '0' && c <= '9') {
            value = c - '0' + 52;
        } else if (c == '+') {
            value = 62;
        } else if (c == '/') {
            value = 63;
        } else {
            // Padding and any other character outside the alphabet is skipped and adds no bits.
            continue;
        }
        // Bytes already emitted are not cleared from the buffer. They move up and fall off the
        // unsigned value, and the 0xFF mask below hides what is left of them.
        buffer = (buffer << 6) | static_cast<unsigned>(value);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<char>((buffer >> bits) & 0xFF));
        }
    }
    return out;
}

// The GPT-2 vocabulary exists here only as tiktoken ranks. A rank table is a
// BPE whose merge for each token is the split that rank-ordered merging of
// its bytes ends in, so the tokenizer.json is derived from it.
std::string gpt2TokenizerJson() {
    std::vector<std::string> byRank;
    std::unordered_map<std::string, int> ranks;
    std::istringstream lines(readText(tokenizerFixtures / "whisper/gpt2.tiktoken"));
    for (std::string line; std::getline(lines, line);) {
        const auto space = line.find(' ');
        const std::string bytes = base64Decode(line.substr(0, space));
        const int rank = std::stoi(line.substr(space + 1));
        // Growing the table to fit the rank lets the lines come in any order.
        if (static_cast<int>(byRank.size()) <= rank) {
            byRank.resize(static_cast<std::size_t>(rank) + 1);
        }
        // Both directions are kept: the vector is walked in rank order to write the merges, the
        // map answers whether two joined parts are a token.
        byRank[static_cast<std::size_t>(rank)] = bytes;
        ranks[bytes] = rank;
    }
    std::array<std::string, 256> keys;
    for (unsigned b = 0; b < 256; ++b) {
        keys[b] = byteKey(static_cast<unsigned char>(b));
    }
    // Spells raw bytes in the printable form that vocabulary and merges use, one table entry per
    // byte. The cast to unsigned char matters because a plain char may be negative and would index
    // outside the table.
    const auto keyOf = [&](const std::string& bytes) {
        std::string key;
        for (const char c : bytes) {
            key += keys[static_cast<unsigned char>(c)];
        }
        return key;
    };
    json vocab = json::object();
    json merges = json::array();
    // The walk must go up in rank, since the position of an entry in the merges list is its
    // priority when encoding.
    for (std::size_t rank = 0; rank < byRank.size(); ++rank) {
        const std::string& token = byRank[rank];
        vocab[keyOf(token)] = rank;
        // Single bytes are the starting symbols of the merging, so they get a vocabulary entry but
        // no merge.
        if (token.size() < 2) {
            continue;
        }
        std::vector<std::string> parts;
        for (const char c : token) {
            parts.emplace_back(1, c);
        }
        // Replays the merging on the token's own bytes until two parts are left. With "ab" at rank
        // 260, "bc" at 270 and "abc" at 300, the parts a, b, c become "ab", "c", so the merge
        // written for "abc" is "ab c".
        while (parts.size() > 2) {
            std::size_t best = parts.size();
            // Starting from the token's own rank admits only pairs that were ranked before it. The
            // strict comparison below makes the leftmost of equal pairs win.
            int bestRank = static_cast<int>(rank);
            for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
                const auto it = ranks.find(parts[i] + parts[i + 1]);
                if (it != ranks.end() && it->second < bestRank) {
                    best = i;
                    bestRank = it->second;
                }
            }
            // No pair can be joined any more. More than two parts remain, so the token stays in
            // the vocabulary without a merge.
            if (best == parts.size()) {
                break;
            }
            // The right part is appended before it is erased; the other way round its bytes would
            // be lost.
            parts[best] += parts[best + 1];
            parts.erase(parts.begin() + static_cast<std::ptrdiff_t>(best) + 1);
        }
        if (parts.size() == 2) {
            merges.push_back(keyOf(parts[0]) + " " + keyOf(parts[1]));
        }
    }
    // One object serves as pre-tokenizer, post-processor and decoder. Without a prefix space, text
    // is encoded as given, which the exact round trip in the tests relies on.
    const json byteLevel = {{"type", "ByteLevel"},
                            {"add_prefix_space", false},
                            {"trim_offsets", true},
                            {"use_regex", true}};
    // The extra braces around the added token make it an array with one object in it.
    const json file = {{"version", "1.0"},
                       {"added_tokens",
                        {{{"id", 50256},
                          {"content", "<|endoftext|>"},
                          {"single_word", false},
                          {"lstrip", false},
                          {"rstrip", false},
                          {"normalized", true},
                          {"special", true}}}},
                       {"normalizer", nullptr},
                       {"pre_tokenizer", byteLevel},
                       {"post_processor", byteLevel},
                       {"decoder", byteLevel},
                       {"model", {{"type", "BPE"}, {"vocab", vocab}, {"merges", merges}}}};
    return file.dump();
}

const Tokenizer& gpt2() {
    static const Tokenizer t = [] {
        // The folder survives between runs and is reused when its tokenizer.json exists. A change
        // to the generated JSON therefore shows only after the folder is deleted or its name is
        // changed.
        const std::filesystem::path folder =
            std::filesystem::path(KR_BINARY_DIR) / "test-fixtures" / "tokenizer-gpt2-v1";
        if (!std::filesystem::exists(folder / "tokenizer.json")) {
            // The process id gives each test process its own staging folder, so parallel runs do
            // not write into the same file.
            const std::filesystem::path staging =
                folder.string() + ".tmp" + std::to_string(::getpid());
            std::filesystem::create_directories(staging);
            // The temporary stream is closed at the end of this statement, so the file is complete
            // before the folder is renamed.
            std::ofstream(staging / "tokenizer.json", std::ios::binary) << gpt2TokenizerJson();
            std::error_code ec;
            // Renaming the whole folder publishes it in one step, so no process sees a
            // half-written file. The error-code form does not throw when the target is already
            // there, and the loser then loads the winner's copy.
            std::filesystem::rename(staging, folder, ec);
            if (ec) { // another process was first
                std::filesystem::remove_all(staging);
            }
        }
        return Tokenizer::loadFromFolder(folder);
    }();
    return t;
}

// Every vector carries the model's name, so a failure is told apart by its text. A model that is
// not in the file throws from at().
std::vector<TokenizerVector> testFileVectors(const std::string& model) {
    std::vector<TokenizerVector> out;
    const json all =
        readJson(tokenizerFixtures / "vectors/swift-transformers/main/tokenizer_tests.json");
    for (const json& c : all.at(model)) {
        out.push_back({model, c.at("input"), c.at("encoded").at("input_ids"), {}});
    }
    return out;
}

TokenizerVector paragraph(const std::string& file) {
    const json v = readJson(tokenizerFixtures / "vectors/swift-transformers/main" / file);
    return {file, v.at("text"), v.at("token_ids"), {}};
}

// Removes two ids in front and one at the end, so the input needs at least three: {50258, 50363,
// x, 50257} becomes {x}.
std::vector<TokenId> stripped(const std::vector<TokenId>& ids) {
    // Start-of-transcript, no-timestamps ... end-of-text.
    return {ids.begin() + 2, ids.end() - 1};
}

} // namespace

TEST(TokenizerWhisper, MultilingualIdsWithAndWithoutSpecialTokens) {
    auto vectors = testFileVectors("openai/whisper-large-v2");
    vectors.push_back(paragraph("whisper_large_v2_encoded.json"));
    // Guards against passing on a loop that had next to nothing to check.
    ASSERT_GT(vectors.size(), 10u);
    for (const auto& v : vectors) {
        SCOPED_TRACE(v.name + ": " + v.text);
        // tiny and large-v2 share the multilingual layout; its post-processor
        // adds the same prefix and suffix as the reference did.
        EXPECT_EQ(whisperTiny().encode(v.text, true), v.ids);
        EXPECT_EQ(whisperTiny().encode(v.text, false), stripped(v.ids));
        // large-v3 has the same text vocabulary, its specials moved by one.
        EXPECT_EQ(whisperLargeV3().encode(v.text, false), stripped(v.ids));
        // The recorded decoded text has had the reference's space clean-up
        // (" !" to "!") applied; decoding itself gives the text back.
        EXPECT_EQ(whisperTiny().decode(v.ids, true), v.text);
        EXPECT_EQ(whisperTiny().decode(v.ids, false),
                  "<|startoftranscript|><|notimestamps|>" + v.text + "<|endoftext|>");
    }
}

TEST(TokenizerWhisper, SpecialTokenLayoutIsReadFromTheFile) {
    struct Case {
        std::string name;
        // The references point at the function-local statics, which outlive this table.
        const Tokenizer& tokenizer;
        TokenId translate, transcribe, noSpeech, noTimestamps, timestampBegin;
        std::size_t languageCount;
    };
    // The languages start at 50259, so 99 of them put the next token at 50259 + 99 = 50358 and 100
    // put it at 50359. That one extra language moves every later id in the second row by one.
    const std::vector<Case> cases = {
        {"tiny", whisperTiny(), 50358, 50359, 50362, 50363, 50364, 99},
        {"large-v3", whisperLargeV3(), 50359, 50360, 50363, 50364, 50365, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto t = WhisperSpecialTokens::read(c.tokenizer);
        EXPECT_EQ(t.endOfText, 50257);
        EXPECT_EQ(t.startOfTranscript, 50258);
        EXPECT_EQ(t.translate, c.translate);
        EXPECT_EQ(t.transcribe, c.transcribe);
        EXPECT_EQ(t.startOfPrevious, c.transcribe + 2);
        EXPECT_EQ(t.noSpeech, c.noSpeech);
        EXPECT_EQ(t.noTimestamps, c.noTimestamps);
        EXPECT_EQ(t.timestampBegin, c.timestampBegin);
        // 1500 steps of 0.02 s cover the 30 s window, with both ends included.
        EXPECT_EQ(t.timestampEnd, c.timestampBegin + 1500);
        EXPECT_EQ(t.languages.size(), c.languageCount);
        EXPECT_EQ(t.languageToken("en"), 50259);
        EXPECT_EQ(t.languageCode(50261), "de");
        EXPECT_FALSE(t.languageToken("xx"));
        // 150 steps of 0.02 s are 3 s.
        EXPECT_DOUBLE_EQ(t.timestampSeconds(c.timestampBegin + 150), 3.0);
        EXPECT_FALSE(t.isTimestamp(c.noTimestamps));
        EXPECT_TRUE(t.isTimestamp(t.timestampEnd));
        EXPECT_EQ(c.tokenizer.eosTokenId(), 50257);

        // Timestamps are added but not special tokens: skipping specials
        // keeps them, and they come out as their text.
        const auto hello = c.tokenizer.encode(" Hello", false);
        ASSERT_EQ(hello.size(), 1u);
        const std::vector<TokenId> segment = {t.startOfTranscript,
                                              *t.languageToken("en"),
                                              t.transcribe,
                                              t.timestampBegin,
                                              hello[0],
                                              t.timestampBegin + 50,
                                              t.endOfText};
        EXPECT_EQ(c.tokenizer.decode(segment, true), "<|0.00|> Hello<|1.00|>");
        // Here the special tokens are written out in the text and must come back as their single
        // ids, the first four of the segment.
        EXPECT_EQ(c.tokenizer.encodeTrusted("<|startoftranscript|><|en|><|transcribe|><|0.00|>"),
                  (std::vector<TokenId>{segment.begin(), segment.begin() + 4}));
    }
    // The hundredth language takes 50259 + 99 = 50358, the id that means translate in the smaller
    // layout.
    EXPECT_EQ(whisperLargeV3().tokenToId("<|yue|>"), 50358);
    // A tokenizer without Whisper's tokens is refused by name.
    EXPECT_THROW(WhisperSpecialTokens::read(gpt2()), TokenizerError);
}

TEST(TokenizerWhisper, Gpt2VocabularyReproducesReferenceIds) {
    std::vector<TokenizerVector> vectors = llamaCppVectors("gpt-2");
    // The recorded decoded text is not requested, because decoding is compared with the input text
    // itself.
    for (auto& v : conformanceVectors("pr357-multilingual-conformance",
                                      "openai-community__gpt2.json", false)) {
        vectors.push_back(std::move(v));
    }
    for (auto& v :
         conformanceVectors("pr360-multilingual-conformance", "gpt2_multilingual.json", false)) {
        vectors.push_back(std::move(v));
    }
    for (auto& v : testFileVectors("distilgpt2")) {
        vectors.push_back(std::move(v));
    }
    vectors.push_back(paragraph("gpt2_encoded_tokens.json"));
    // The English-only Whisper models use this vocabulary with their own
    // special tokens around it.
    for (auto v : testFileVectors("openai/whisper-tiny.en")) {
        v.ids = stripped(v.ids);
        vectors.push_back(std::move(v));
    }
    auto paragraphEn = paragraph("whisper_tiny_en_encoded.json");
    paragraphEn.ids = stripped(paragraphEn.ids);
    vectors.push_back(paragraphEn);

    ASSERT_GT(vectors.size(), 150u);
    for (const auto& v : vectors) {
        SCOPED_TRACE(v.name + ": " + v.text);
        // Encoding without special tokens is what makes the differently wrapped sources
        // comparable.
        EXPECT_EQ(gpt2().encode(v.text, false), v.ids);
        EXPECT_EQ(gpt2().decode(v.ids, false), v.text);
    }
}
