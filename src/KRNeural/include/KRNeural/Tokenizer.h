#pragma once

#include <KRNeural/ChatTemplate.h>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kr::neural {

using TokenId = std::int32_t;

enum class TokenizerErrorCode {
    // tokenizer.json (or tokenizer_config.json) cannot be opened or read.
    FileUnreadable,
    // The file is not valid JSON, or a required entry is missing, has the
    // wrong type or contradicts another entry.
    MalformedFile,
    // A well-formed file asks for a tokenizer component this runtime does not
    // implement (a WordPiece model, an unknown normalizer, ...). Refusing is
    // safer than encoding text differently from what the model was trained on.
    UnsupportedComponent,
    // The model folder has no chat template; the tokenizer itself still works.
    MissingChatTemplate,
    // The chat template is not one whose output this runtime can reproduce.
    UnrecognisedChatTemplate,
    // The conversation cannot be rendered by the recognised template (an
    // empty conversation, or a role the template family is not rendered for).
    InvalidConversation,
    // A token id outside the vocabulary was asked for its bytes.
    UnknownTokenId,
    // The pre-tokenizer pattern failed at match time (for example a PCRE2
    // resource limit on pathological input).
    EncodingFailed,
};

const char* tokenizerErrorCodeName(TokenizerErrorCode code);

class TokenizerError : public std::runtime_error {
public:
    TokenizerError(TokenizerErrorCode code, const std::string& detail);
    TokenizerErrorCode code() const noexcept { return code_; }

private:
    TokenizerErrorCode code_;
};

// A token the tokenizer file adds on top of the BPE vocabulary (ChatML markers,
// Whisper's language, task and timestamp tokens, ...). Added tokens are never
// produced by BPE; they are only matched in trusted template text.
struct AddedToken {
    TokenId id = 0;
    std::string content;
    bool special = false;
    bool lstrip = false;
    bool rstrip = false;
};

// A byte-level BPE tokenizer read from a model folder's tokenizer.json, with
// the special tokens and chat template of its tokenizer_config.json.
//
// Immutable once loaded: all operations are const and safe to call from
// several threads at once. Copies share the loaded tables.
class Tokenizer {
public:
    // Reads <folder>/tokenizer.json and, when present, <folder>/tokenizer_config.json
    // (special tokens, chat template; a chat_template.jinja file beside them is
    // used when the config has no template). Throws TokenizerError.
    static Tokenizer loadFromFolder(const std::filesystem::path& folder);
    // The same from file contents already in memory; `configJson` empty means
    // there is no tokenizer_config.json.
    static Tokenizer fromJson(std::string_view tokenizerJson, std::string_view configJson = {});

    // Encodes text as plain text: added and special tokens written in the text
    // are NOT recognised ("<|im_end|>" inside a transcript stays seven
    // ordinary tokens). With addSpecialTokens the tokens of the file's
    // post-processor template are placed around the text (Whisper's
    // start-of-transcript prefix, for example; nothing for Qwen models).
    // Invalid UTF-8 in text is replaced by U+FFFD before encoding.
    std::vector<TokenId> encode(std::string_view text, bool addSpecialTokens) const;

    // Encodes text written by the system itself (a rendered template, a
    // decoder prompt) in which every added token's content is matched and
    // becomes that token.
    std::vector<TokenId> encodeTrusted(std::string_view text) const;

    // Encodes a rendered chat prompt: added tokens are matched in the
    // template's own pieces only, never in message content.
    std::vector<TokenId> encodePrompt(const RenderedPrompt& prompt) const;

    // Renders the messages with the folder's chat template and encodes them.
    // Throws TokenizerError MissingChatTemplate when the folder has none and
    // UnrecognisedChatTemplate when its template is not supported.
    std::vector<TokenId> applyChatTemplate(std::span<const ChatMessage> messages,
                                           const ChatTemplateOptions& options = {}) const;
    // The recognised chat template; throws as applyChatTemplate does.
    const ChatTemplate& chatTemplate() const;
    bool hasChatTemplate() const;

    // Joins the tokens' bytes into text. Byte sequences that are not valid
    // UTF-8 (an id list cut inside a character) become U+FFFD. Ids without a
    // token (the padding rows of a model's output head) give no text.
    std::string decode(std::span<const TokenId> ids, bool skipSpecialTokens) const;

    // The raw bytes a token stands for: the decoded bytes of a BPE token, the
    // content of an added token. Throws UnknownTokenId.
    std::string tokenBytes(TokenId id) const;

    // Lookup by the token's string as written in tokenizer.json (byte-level
    // alphabet for BPE tokens, e.g. "Ġthe"; the content for added tokens).
    std::optional<TokenId> tokenToId(std::string_view token) const;
    std::optional<std::string> idToToken(TokenId id) const;

    std::optional<std::string> bosToken() const;
    std::optional<std::string> eosToken() const;
    std::optional<std::string> unknownToken() const;
    std::optional<std::string> padToken() const;
    std::optional<TokenId> bosTokenId() const;
    std::optional<TokenId> eosTokenId() const;

    bool isSpecial(TokenId id) const;
    bool isAddedToken(TokenId id) const;
    const std::vector<AddedToken>& addedTokens() const;
    // One past the largest id of the vocabulary and the added tokens.
    std::size_t vocabularySize() const;

    struct Data;

private:
    explicit Tokenizer(std::shared_ptr<const Data> data);
    std::shared_ptr<const Data> d_;
};

// Turns generated token ids into text as they arrive. A character whose
// bytes are spread over several tokens is held back until it is complete, so
// every returned piece is valid UTF-8 and the pieces concatenate to decode().
class StreamingDetokenizer {
public:
    explicit StreamingDetokenizer(const Tokenizer& tokenizer, bool skipSpecialTokens = true);

    // The text that became complete with this token (possibly empty).
    std::string push(TokenId id);
    // Ends the stream: bytes of an unfinished character come out as U+FFFD.
    std::string finish();
    void reset();

private:
    Tokenizer tokenizer_;
    bool skipSpecial_;
    std::string pending_;
};

} // namespace kr::neural
