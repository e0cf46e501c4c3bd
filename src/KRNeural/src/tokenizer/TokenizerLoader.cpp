/*
 * Builds the tokenizer tables from the contents of tokenizer.json and tokenizer_config.json, and
 * refuses component types it does not know. Each section is checked while it is read, through
 * small helpers that throw with the place in the file, and the results go into one shared data
 * object. The order matters: the vocabulary comes first because merges and added tokens are
 * checked against it, the config's added tokens come before the post-processor that may name them,
 * and the index of added tokens is built once their list is complete. A chat template that is not
 * recognised is stored as an error, not thrown.
 */
#include "KRCore/JsonNesting.h"
#include "tokenizer/TokenizerData.h"
#include "tokenizer/Utf8.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace kr::neural::tokenizer {

namespace {

using nlohmann::json;

// Ids beyond this are taken as corruption rather than allocated for.
constexpr std::int64_t maxTokenId = 1 << 24;

[[noreturn]] void malformed(const std::string& what) {
    throw TokenizerError(TokenizerErrorCode::MalformedFile, what);
}

[[noreturn]] void unsupported(const std::string& what) {
    throw TokenizerError(TokenizerErrorCode::UnsupportedComponent, what);
}

// The depth is checked on the raw text, before a parse tree exists. With exceptions turned off,
// json::parse returns a discarded value for bad input, which is turned into an error naming the
// file.
json parseJson(std::string_view text, const char* file) {
    if (json_nesting::nestsDeeperThan(text)) {
        malformed(std::string(file) + " nests deeper than " +
                  std::to_string(json_nesting::maxDepth) + " levels");
    }
    json parsed = json::parse(text.begin(), text.end(), nullptr, false);
    if (parsed.is_discarded()) {
        malformed(std::string(file) + " is not valid JSON");
    }
    if (!parsed.is_object()) {
        malformed(std::string(file) + " is not a JSON object");
    }
    return parsed;
}

// Treats a missing key, a null value and a non-object alike as nullptr, so callers can look into a
// value without checking its type first. The pointer leads into object and is valid only as long
// as that is.
const json* find(const json& object, const char* key) {
    if (!object.is_object()) {
        return nullptr;
    }
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) {
        return nullptr;
    }
    return &*it;
}

const json& require(const json& object, const char* key, const std::string& where) {
    const json* value = find(object, key);
    if (value == nullptr) {
        malformed(where + " has no \"" + key + "\"");
    }
    return *value;
}

std::string stringOf(const json& value, const std::string& where) {
    if (!value.is_string()) {
        malformed(where + " is not a string");
    }
    return value.get<std::string>();
}

// An absent or null flag takes the fallback, but a value of another type is refused: the string
// "false", for example, must not pass for the default.
bool flag(const json& object, const char* key, bool fallback, const std::string& where) {
    const json* value = find(object, key);
    if (value == nullptr) {
        return fallback;
    }
    if (!value->is_boolean()) {
        malformed(where + "." + key + " is not a boolean");
    }
    return value->get<bool>();
}

// Accepts 0 to 16777215, as the limit 1 << 24 is exclusive. An unsigned JSON integer too large for
// int64 turns negative in the conversion, so the same range check catches it.
TokenId idOf(const json& value, const std::string& where) {
    if (!value.is_number_integer()) {
        malformed(where + " is not an integer id");
    }
    const auto id = value.get<std::int64_t>();
    if (id < 0 || id >= maxTokenId) {
        malformed(where + " is out of range: " + std::to_string(id));
    }
    return static_cast<TokenId>(id);
}

// Sequences of components nest; a hostile file must not exhaust the stack.
constexpr int maxNesting = 16;

// The outermost component has depth 0, so depth 16 still passes and 17 is refused. The recursive
// readers call this before they do anything else.
void checkNesting(int depth, const std::string& where) {
    if (depth > maxNesting) {
        malformed(where + " nests sequences too deeply");
    }
}

std::string typeOf(const json& component, const std::string& where) {
    return stringOf(require(component, "type", where), where + ".type");
}

// GPT-2's reversible map of bytes to printable code points: printable Latin-1
// bytes stand for themselves, the others are moved to U+0100 and up.
std::array<char32_t, 256> byteToCodePoint() {
    std::array<char32_t, 256> table{};
    char32_t shifted = 256;
    // 68 bytes are not printable and take 256, 257 and so on in byte order. Bytes 0 to 32 come
    // first, so the space, byte 32, gets 256 + 32 = 288 = U+0120; byte 0xAD is the last and gets
    // 256 + 67 = 323 = U+0143, which is why ByteAlphabet has 0x144 entries.
    for (int b = 0; b < 256; ++b) {
        const bool printable =
            (b >= '!' && b <= '~') || (b >= 0xA1 && b <= 0xAC) || (b >= 0xAE && b <= 0xFF);
        table[static_cast<std::size_t>(b)] = printable ? static_cast<char32_t>(b) : shifted++;
    }
    return table;
}

// The bytes a byte-level token string stands for. A string with a character
// outside the byte alphabet stands for its own UTF-8, as the decoder treats it.
// The byte alphabet ends below U+0144; -1 marks code points outside it.
using ByteAlphabet = std::array<int, 0x144>;

// back is the inverse of byteToCodePoint. U+0120 followed by "a" gives the bytes 0x20 0x61, but a
// key with a plain space is returned unchanged, since U+0020 is outside the alphabet. One such
// character discards what was converted so far: a key is never translated in part.
std::string tokenStringBytes(std::string_view key, const ByteAlphabet& back) {
    std::string out;
    out.reserve(key.size());
    std::size_t pos = 0;
    while (pos < key.size()) {
        const char32_t cp = utf8::next(key, pos);
        if (cp >= back.size() || back[cp] < 0) {
            return std::string(key);
        }
        out.push_back(static_cast<char>(back[cp]));
    }
    return out;
}

// Grows kinds, keys and bytes together and never shrinks them. Readers check an id against kinds
// alone and then index the other two, so the lengths must stay equal. Ids that are skipped keep
// the kind None.
void ensureSize(Tokenizer::Data& d, TokenId id) {
    const auto needed = static_cast<std::size_t>(id) + 1;
    if (d.kinds.size() < needed) {
        d.kinds.resize(needed, Tokenizer::Data::Kind::None);
        d.keys.resize(needed);
        d.bytes.resize(needed);
    }
}

// The tables are filled in order of dependency: the vocabulary, then the token of each byte, then
// the merges, which look their tokens up by string. Options that would change the resulting ids
// are refused first; a missing type is taken as BPE.
void readModel(const json& model, Tokenizer::Data& d) {
    const json* type = find(model, "type");
    if (type != nullptr && stringOf(*type, "model.type") != "BPE") {
        unsupported("tokenizer model \"" + type->get<std::string>() + "\" (only BPE is supported)");
    }
    if (flag(model, "byte_fallback", false, "model")) {
        unsupported("BPE byte fallback");
    }
    for (const char* affix : {"continuing_subword_prefix", "end_of_word_suffix"}) {
        const json* value = find(model, affix);
        if (value != nullptr && !stringOf(*value, std::string("model.") + affix).empty()) {
            unsupported(std::string("BPE ") + affix);
        }
    }
    if (const json* dropout = find(model, "dropout")) {
        if (!dropout->is_number() || dropout->get<double>() != 0.0) {
            unsupported("BPE dropout");
        }
    }
    d.ignoreMerges = flag(model, "ignore_merges", false, "model");

    const json& vocab = require(model, "vocab", "model");
    if (!vocab.is_object()) {
        malformed("model.vocab is not an object");
    }
    const auto table = byteToCodePoint();
    ByteAlphabet back;
    back.fill(-1);
    for (std::size_t b = 0; b < 256; ++b) {
        back[table[b]] = static_cast<int>(b);
    }
    d.vocabulary.reserve(vocab.size());
    for (const auto& [key, value] : vocab.items()) {
        // The range test is repeated here so that the message with the key is built only for a
        // value that fails; idOf then throws, as it applies the same test.
        const TokenId id = value.is_number_integer() && value.get<std::int64_t>() >= 0 &&
                                   value.get<std::int64_t>() < maxTokenId
                               ? value.get<TokenId>()
                               : idOf(value, "model.vocab[\"" + key + "\"]");
        ensureSize(d, id);
        if (d.kinds[static_cast<std::size_t>(id)] != Tokenizer::Data::Kind::None) {
            malformed("model.vocab gives id " + std::to_string(id) + " twice");
        }
        if (!utf8::isValid(key)) {
            malformed("model.vocab has a token that is not valid UTF-8");
        }
        d.kinds[static_cast<std::size_t>(id)] = Tokenizer::Data::Kind::Vocabulary;
        d.keys[static_cast<std::size_t>(id)] = key;
        d.bytes[static_cast<std::size_t>(id)] = tokenStringBytes(key, back);
        d.vocabulary.emplace(key, id);
    }
    // Each byte must have a token of its own. bytePairEncode starts from these ids without a
    // check, and this is what lets it encode any input without an unknown token.
    for (std::size_t b = 0; b < 256; ++b) {
        std::string key;
        utf8::append(key, table[b]);
        const auto it = d.vocabulary.find(key);
        if (it == d.vocabulary.end()) {
            unsupported("vocabulary has no token for byte " + std::to_string(b) +
                        " (not a byte-level BPE)");
        }
        d.byteTokens[b] = it->second;
        d.byteKeys[b] = key;
    }

    const json& merges = require(model, "merges", "model");
    if (!merges.is_array()) {
        malformed("model.merges is not an array");
    }
    d.merges.reserve(merges.size());
    std::uint32_t rank = 0;
    for (const json& merge : merges) {
        const auto where = [rank] { return "model.merges[" + std::to_string(rank) + "]"; };
        std::string left;
        std::string right;
        // Two spellings are read: the string "a b" and the array ["a", "b"]. The string form must
        // hold exactly one space, as with two the border between the tokens would be unclear; the
        // byte alphabet writes a space inside a token as U+0120.
        if (merge.is_string()) {
            const std::string text = merge.get<std::string>();
            const auto space = text.find(' ');
            if (space == std::string::npos || text.find(' ', space + 1) != std::string::npos) {
                malformed(where() + " is not two tokens separated by a space");
            }
            left = text.substr(0, space);
            right = text.substr(space + 1);
        } else if (merge.is_array() && merge.size() == 2) {
            left = stringOf(merge[0], where());
            right = stringOf(merge[1], where());
        } else {
            malformed(where() + " is neither \"a b\" nor [a, b]");
        }
        // The joined string must be a token as well, since merging replaces the pair by that id:
        // "th" and "e" need "the".
        const auto l = d.vocabulary.find(left);
        const auto r = d.vocabulary.find(right);
        const auto m = d.vocabulary.find(left + right);
        if (l == d.vocabulary.end() || r == d.vocabulary.end() || m == d.vocabulary.end()) {
            malformed(where() + " names a token that is not in the vocabulary");
        }
        // The first occurrence of a pair holds its rank.
        d.merges.emplace(Tokenizer::Data::pairKey(l->second, r->second),
                         Tokenizer::Data::Merge{rank, m->second});
        // Counts repeated pairs too, so a rank stays equal to the position in the list, and no two
        // pairs share one. bytePairEncode depends on that to recognise stale candidates.
        ++rank;
    }
}

AddedToken readAddedToken(const json& entry, TokenId id, const std::string& where) {
    if (!entry.is_object()) {
        malformed(where + " is not an object");
    }
    AddedToken token;
    token.id = id;
    token.content = stringOf(require(entry, "content", where), where + ".content");
    // An empty content would match everywhere without moving splitAtAddedTokens forward, and
    // indexAddedTokens reads its first byte.
    if (token.content.empty() || !utf8::isValid(token.content)) {
        malformed(where + ".content is empty or not valid UTF-8");
    }
    token.special = flag(entry, "special", false, where);
    token.lstrip = flag(entry, "lstrip", false, where);
    token.rstrip = flag(entry, "rstrip", false, where);
    if (flag(entry, "single_word", false, where)) {
        unsupported(where + ": single_word added tokens");
    }
    return token;
}

// Registers the token in the id tables and in both lookup maps. An id may belong to the vocabulary
// already if the string is the same; it then changes kind from Vocabulary to Added, and its bytes
// become the content as written, not decoded through the byte alphabet.
void addAddedToken(Tokenizer::Data& d, AddedToken token) {
    if (d.addedIndexById.contains(token.id)) {
        return; // tokenizer.json is read first and is authoritative
    }
    ensureSize(d, token.id);
    const auto index = static_cast<std::size_t>(token.id);
    if (d.kinds[index] == Tokenizer::Data::Kind::Vocabulary && d.keys[index] != token.content) {
        malformed("added token \"" + token.content + "\" reuses the id of vocabulary token \"" +
                  d.keys[index] + "\"");
    }
    if (d.addedByContent.contains(token.content)) {
        malformed("added token \"" + token.content + "\" appears with two ids");
    }
    d.kinds[index] = Tokenizer::Data::Kind::Added;
    d.keys[index] = token.content;
    d.bytes[index] = token.content;
    d.addedByContent.emplace(token.content, token.id);
    // added.size() is the position the token is about to take, so this has to run before
    // push_back, and the move has to come last.
    d.addedIndexById.emplace(token.id, d.added.size());
    d.added.push_back(std::move(token));
}

// Flattens nested sequences into one list in file order, which is the order encodePlain applies
// them in. An unknown type is refused because leaving it out could give other ids for the same
// text.
void readNormalizer(const json& normalizer, Tokenizer::Data& d, const std::string& where,
                    int depth = 0) {
    checkNesting(depth, where);
    const std::string type = typeOf(normalizer, where);
    if (type == "Sequence") {
        const json& list = require(normalizer, "normalizers", where);
        if (!list.is_array()) {
            malformed(where + ".normalizers is not an array");
        }
        for (const json& item : list) {
            readNormalizer(item, d, where + ".normalizers[]", depth + 1);
        }
    } else if (type == "NFC") {
        d.normalizers.push_back(NormalForm::NFC);
    } else if (type == "NFD") {
        d.normalizers.push_back(NormalForm::NFD);
    } else if (type == "NFKC") {
        d.normalizers.push_back(NormalForm::NFKC);
    } else if (type == "NFKD") {
        d.normalizers.push_back(NormalForm::NFKD);
    } else {
        unsupported("normalizer \"" + type + "\"");
    }
}

void readPreTokenizer(const json& pre, Tokenizer::Data& d, const std::string& where,
                      int depth = 0) {
    checkNesting(depth, where);
    const std::string type = typeOf(pre, where);
    if (type == "Sequence") {
        const json& list = require(pre, "pretokenizers", where);
        if (!list.is_array()) {
            malformed(where + ".pretokenizers is not an array");
        }
        for (const json& item : list) {
            readPreTokenizer(item, d, where + ".pretokenizers[]", depth + 1);
        }
    } else if (type == "Split") {
        const json& pattern = require(pre, "pattern", where);
        std::string source;
        if (const json* regex = find(pattern, "Regex")) {
            source = stringOf(*regex, where + ".pattern.Regex");
        } else if (const json* literal = find(pattern, "String")) {
            // A step holds nothing but a compiled pattern, so a literal is quoted into one that
            // matches it as written.
            source = quoteLiteral(stringOf(*literal, where + ".pattern.String"));
        } else {
            malformed(where + ".pattern is neither Regex nor String");
        }
        const std::string behavior = stringOf(require(pre, "behavior", where), where + ".behavior");
        if (behavior != "Isolated") {
            unsupported("split behaviour \"" + behavior + "\"");
        }
        if (flag(pre, "invert", false, where)) {
            unsupported("inverted split pattern");
        }
        d.preTokenizers.push_back({std::make_shared<SplitPattern>(source), false});
    } else if (type == "ByteLevel") {
        // The byte-to-unicode step itself is part of how the vocabulary is
        // stored; only the optional split and prefix space change the text.
        Tokenizer::Data::PreTokenizerStep step;
        // Both settings count as true when the file leaves them out. With use_regex false the
        // pattern stays null and the step does no splitting.
        step.addPrefixSpace = flag(pre, "add_prefix_space", true, where);
        if (flag(pre, "use_regex", true, where)) {
            step.pattern = std::make_shared<SplitPattern>(byteLevelPattern);
        }
        d.preTokenizers.push_back(std::move(step));
    } else {
        unsupported("pre-tokenizer \"" + type + "\"");
    }
}

// Stores nothing: decoding is always the joining of the tokens' bytes, so this only makes sure
// that the file asks for no other kind.
void readDecoder(const json& decoder, const std::string& where, int depth = 0) {
    checkNesting(depth, where);
    const std::string type = typeOf(decoder, where);
    if (type == "Sequence") {
        const json& list = require(decoder, "decoders", where);
        if (!list.is_array()) {
            malformed(where + ".decoders is not an array");
        }
        for (const json& item : list) {
            readDecoder(item, where + ".decoders[]", depth + 1);
        }
    } else if (type != "ByteLevel") {
        unsupported("decoder \"" + type + "\"");
    }
}

// The id is checked against the tables because encode inserts it without a further look. A special
// token standing for several ids is refused, as each template entry yields one.
TokenId specialTokenId(const json& specials, const std::string& name, const Tokenizer::Data& d) {
    const std::string where = "post_processor.special_tokens[\"" + name + "\"]";
    const json& entry = require(specials, name.c_str(), "post_processor.special_tokens");
    const json& ids = require(entry, "ids", where);
    if (!ids.is_array() || ids.size() != 1) {
        unsupported(where + " with other than one id");
    }
    const TokenId id = idOf(ids[0], where + ".ids[0]");
    if (static_cast<std::size_t>(id) >= d.kinds.size() ||
        d.kinds[static_cast<std::size_t>(id)] == Tokenizer::Data::Kind::None) {
        malformed(where + " names an id that is not in the vocabulary");
    }
    return id;
}

// Turns the template for a single text into the ids that encode puts before and after it. Special
// token A, the sequence, special token B gives the prefix [A] and the suffix [B]; afterSequence is
// the switch between the two lists.
void readPostProcessor(const json& post, Tokenizer::Data& d, const std::string& where,
                       int depth = 0) {
    checkNesting(depth, where);
    const std::string type = typeOf(post, where);
    if (type == "Sequence") {
        const json& list = require(post, "processors", where);
        if (!list.is_array()) {
            malformed(where + ".processors is not an array");
        }
        for (const json& item : list) {
            readPostProcessor(item, d, where + ".processors[]", depth + 1);
        }
    } else if (type == "TemplateProcessing") {
        const json& single = require(post, "single", where);
        if (!single.is_array()) {
            malformed(where + ".single is not an array");
        }
        const json& specials = require(post, "special_tokens", where);
        bool afterSequence = false;
        for (const json& piece : single) {
            if (find(piece, "Sequence") != nullptr) {
                if (afterSequence) {
                    malformed(where + ".single holds the sequence twice");
                }
                afterSequence = true;
            } else if (const json* special = find(piece, "SpecialToken")) {
                const std::string name =
                    stringOf(require(*special, "id", where + ".single[]"), where + ".single[].id");
                const TokenId id = specialTokenId(specials, name, d);
                (afterSequence ? d.specialSuffix : d.specialPrefix).push_back(id);
            } else {
                malformed(where + ".single has an entry that is neither Sequence nor SpecialToken");
            }
        }
        // Without a sequence, every id would have landed in the prefix and the place of the text
        // would be unknown.
        if (!afterSequence) {
            malformed(where + ".single has no sequence");
        }
    } else if (type != "ByteLevel") {
        unsupported("post-processor \"" + type + "\"");
    }
}

// tokenizer_config.json writes a special token as a string or as an object
// with its content.
std::optional<std::string> configToken(const json& config, const char* key) {
    const json* value = find(config, key);
    if (value == nullptr) {
        return std::nullopt;
    }
    if (value->is_string()) {
        return value->get<std::string>();
    }
    if (value->is_object()) {
        return stringOf(require(*value, "content", key), std::string(key) + ".content");
    }
    malformed(std::string("tokenizer_config.json ") + key + " is neither a string nor a token");
}

std::optional<std::string> configTemplate(const json& config) {
    const json* value = find(config, "chat_template");
    if (value == nullptr) {
        return std::nullopt;
    }
    if (value->is_string()) {
        return value->get<std::string>();
    }
    // Several named templates: the one for plain chat is "default".
    if (value->is_array()) {
        // A list without a "default" entry counts as no template, and the templates under other
        // names are not examined.
        for (const json& entry : *value) {
            const json* name = find(entry, "name");
            if (name != nullptr && name->is_string() && name->get<std::string>() == "default") {
                return stringOf(require(entry, "template", "chat_template[]"),
                                "chat_template[].template");
            }
        }
        return std::nullopt;
    }
    malformed("tokenizer_config.json chat_template is neither a string nor a list");
}

void readConfig(const json& config, Tokenizer::Data& d,
                std::optional<std::string>& templateSource) {
    if (const json* decoderTable = find(config, "added_tokens_decoder")) {
        if (!decoderTable->is_object()) {
            malformed("tokenizer_config.json added_tokens_decoder is not an object");
        }
        for (const auto& [key, entry] : decoderTable->items()) {
            std::size_t used = 0;
            long long id = -1;
            try {
                // stoll stops at the first character that does not belong to the number, so "12x"
                // leaves used at 2 against a size of 3 and is refused. For an empty key it throws;
                // used and the size are then both 0, and the key is refused because id is still
                // -1.
                id = std::stoll(key, &used);
            } catch (const std::exception&) {
                used = 0;
            }
            if (used != key.size() || id < 0 || id >= maxTokenId) {
                malformed("tokenizer_config.json added_tokens_decoder key \"" + key +
                          "\" is not an id");
            }
            // The entry is checked even if its id is known from tokenizer.json; addAddedToken then
            // leaves the earlier token in place.
            addAddedToken(d, readAddedToken(entry, static_cast<TokenId>(id),
                                            "added_tokens_decoder[" + key + "]"));
        }
    }
    d.bos = configToken(config, "bos_token");
    d.eos = configToken(config, "eos_token");
    d.unk = configToken(config, "unk_token");
    d.pad = configToken(config, "pad_token");
    if (auto source = configTemplate(config)) {
        templateSource = std::move(source);
    }
}

// Buckets hold positions in d.added, so this runs after the last token is added. With "<a>" and
// "<a>b" both in the bucket of '<', the longer one is tried first; otherwise "<a>b" could never
// match. Of two different contents of equal length at most one can match, so their order does not
// matter.
void indexAddedTokens(Tokenizer::Data& d) {
    for (std::size_t i = 0; i < d.added.size(); ++i) {
        const auto first = static_cast<unsigned char>(d.added[i].content.front());
        d.addedByFirstByte[first].push_back(i);
    }
    for (auto& bucket : d.addedByFirstByte) {
        std::stable_sort(bucket.begin(), bucket.end(), [&](std::size_t a, std::size_t b) {
            return d.added[a].content.size() > d.added[b].content.size();
        });
    }
}

} // namespace

std::shared_ptr<Tokenizer::Data> loadTokenizerData(std::string_view tokenizerJson,
                                                   std::string_view configJson,
                                                   std::optional<std::string> templateFile) {
    auto d = std::make_shared<Tokenizer::Data>();
    try {
        const json root = parseJson(tokenizerJson, "tokenizer.json");
        readModel(require(root, "model", "tokenizer.json"), *d);
        if (const json* added = find(root, "added_tokens")) {
            if (!added->is_array()) {
                malformed("tokenizer.json added_tokens is not an array");
            }
            for (const json& entry : *added) {
                const TokenId id =
                    idOf(require(entry, "id", "added_tokens[]"), "added_tokens[].id");
                addAddedToken(
                    *d, readAddedToken(entry, id, "added_tokens[" + std::to_string(id) + "]"));
            }
        }
        if (const json* normalizer = find(root, "normalizer")) {
            readNormalizer(*normalizer, *d, "normalizer");
        }
        if (const json* pre = find(root, "pre_tokenizer")) {
            readPreTokenizer(*pre, *d, "pre_tokenizer");
        }
        if (const json* decoder = find(root, "decoder")) {
            readDecoder(*decoder, "decoder");
        } else {
            // decode joins raw token bytes, which is what a ByteLevel decoder does, so a file that
            // names no decoder is refused rather than decoded differently.
            unsupported("a byte-level BPE without a ByteLevel decoder");
        }

        std::optional<std::string> templateSource;
        if (!configJson.empty()) {
            const json config = parseJson(configJson, "tokenizer_config.json");
            readConfig(config, *d, templateSource);
        }
        // Read after the config so that special tokens it declares can be
        // named by the post-processor template.
        if (const json* post = find(root, "post_processor")) {
            readPostProcessor(*post, *d, "post_processor");
        }
        if (!templateSource) {
            templateSource = std::move(templateFile);
        }
        indexAddedTokens(*d);

        // A folder without a usable chat template still loads: the tokenizer
        // serves decoding and plain encoding, and prompting reports the cause.
        if (!templateSource) {
            d->chatTemplateError = TokenizerError(TokenizerErrorCode::MissingChatTemplate,
                                                  "the model folder has no chat template");
        } else {
            try {
                d->chatTemplate = ChatTemplate::recognise(*templateSource);
            } catch (const TokenizerError& error) {
                // Kept for Tokenizer::chatTemplate to throw, so exactly one of the two optionals
                // is set when loading succeeds.
                d->chatTemplateError = error;
            }
        }
    } catch (const nlohmann::json::exception& error) {
        // An error raised inside the JSON library reaches the caller as a TokenizerError too;
        // errors already of that type pass through unchanged.
        malformed(std::string("tokenizer file: ") + error.what());
    }
    return d;
}

} // namespace kr::neural::tokenizer
