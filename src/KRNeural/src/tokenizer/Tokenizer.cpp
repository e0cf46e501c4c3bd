/*
 * Turns text into token ids and back with a byte-level BPE, working on tables that the loader has
 * filled and that are only read here. Encoding makes the text valid UTF-8, normalizes it, cuts it
 * into pieces with the pre-tokenizer steps and merges the bytes of each piece into tokens. The
 * trusted and prompt paths first cut text into segments at added tokens, so that only the runs
 * between them go through BPE. Decoding joins the stored bytes of the ids before repairing the
 * UTF-8, and the streaming variant carries bytes over from call to call.
 */
#include "KRNeural/Tokenizer.h"

#include "ReadFile.h"
#include "tokenizer/TokenizerData.h"
#include "tokenizer/Utf8.h"

#include <queue>

namespace kr::neural {

namespace {

using Data = Tokenizer::Data;

// An optional file that is absent gives nullopt, but one that exists and cannot be read still
// throws. The error_code overload makes a failed status query count as absent instead of throwing
// a filesystem_error.
std::optional<std::string> readFile(const std::filesystem::path& path, bool required) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        if (required) {
            throw TokenizerError(TokenizerErrorCode::FileUnreadable,
                                 "missing file " + path.string());
        }
        return std::nullopt;
    }
    // The largest vocabularies in use come to tens of megabytes.
    try {
        return readWholeFile(path, 512u << 20);
    } catch (const NeuralError& e) {
        throw TokenizerError(TokenizerErrorCode::FileUnreadable, e.what());
    }
}

bool isWhitespaceByte(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Byte-pair merging of one pre-tokenized piece: the adjacent pair with the
// lowest merge rank is merged first, the leftmost among equals, until no pair
// of the merge table is left.
void bytePairEncode(const Data& d, std::string_view piece, std::vector<TokenId>& out) {
    if (piece.empty()) {
        return;
    }
    // One byte has no pair to merge, and the loader guarantees a token for each of the 256 bytes.
    // The cast to unsigned char keeps bytes from 0x80 up from becoming negative indexes where char
    // is signed.
    if (piece.size() == 1) {
        out.push_back(d.byteTokens[static_cast<unsigned char>(piece[0])]);
        return;
    }
    if (d.ignoreMerges) {
        // A piece that is a token of its own is taken whole, merges unused.
        std::string key;
        // Vocabulary keys are written in the byte alphabet, so the raw bytes are translated before
        // the lookup; a space, for instance, is stored as U+0120. A piece that is not found falls
        // through to the merges.
        for (const char c : piece) {
            key += d.byteKeys[static_cast<unsigned char>(c)];
        }
        if (const auto it = d.vocabulary.find(key); it != d.vocabulary.end()) {
            out.push_back(it->second);
            return;
        }
    }
    // The piece as a doubly linked list laid over a vector: prev and next are positions in it, -1
    // at either end. A merge rewrites the left symbol and unlinks the right one, so positions
    // never shift and queued candidates can go on naming them.
    struct Symbol {
        TokenId id;
        int prev;
        int next;
        bool alive;
    };
    std::vector<Symbol> symbols;
    symbols.reserve(piece.size());
    for (std::size_t i = 0; i < piece.size(); ++i) {
        symbols.push_back({d.byteTokens[static_cast<unsigned char>(piece[i])],
                           static_cast<int>(i) - 1,
                           i + 1 < piece.size() ? static_cast<int>(i) + 1 : -1, true});
    }
    struct Candidate {
        std::uint32_t rank;
        int pos;
        bool operator>(const Candidate& other) const {
            return rank != other.rank ? rank > other.rank : pos > other.pos;
        }
    };
    std::priority_queue<Candidate, std::vector<Candidate>, std::greater<>> queue;
    // Queues the pair that starts at left if the merge table has it. Entries are not removed when
    // a pair changes; the main loop checks each one again as it comes up.
    const auto consider = [&](int left) {
        const int right = symbols[static_cast<std::size_t>(left)].next;
        if (right < 0) {
            return;
        }
        const auto it = d.merges.find(Data::pairKey(symbols[static_cast<std::size_t>(left)].id,
                                                    symbols[static_cast<std::size_t>(right)].id));
        if (it != d.merges.end()) {
            queue.push({it->second.rank, left});
        }
    };
    for (int i = 0; i + 1 < static_cast<int>(symbols.size()); ++i) {
        consider(i);
    }
    // Take symbols a b c with merges b+c at rank 0, a+bc at rank 1 and a+b at rank 2. The queue
    // starts with b+c and a+b; merging b+c makes the pair a+bc, which is queued at rank 1 and
    // merged next. The old a+b entry then comes up at position 0, finds no right neighbour and is
    // dropped.
    while (!queue.empty()) {
        const Candidate top = queue.top();
        queue.pop();
        Symbol& left = symbols[static_cast<std::size_t>(top.pos)];
        if (!left.alive || left.next < 0) {
            continue;
        }
        Symbol& right = symbols[static_cast<std::size_t>(left.next)];
        // Each pair in the table has a rank of its own, so an equal rank means that the same pair
        // stands here as when the entry was queued, even if the symbols around it have changed.
        const auto it = d.merges.find(Data::pairKey(left.id, right.id));
        // A stale candidate: one of its symbols was merged into another pair
        // since it was queued.
        if (it == d.merges.end() || it->second.rank != top.rank) {
            continue;
        }
        left.id = it->second.result;
        right.alive = false;
        left.next = right.next;
        if (left.next >= 0) {
            symbols[static_cast<std::size_t>(left.next)].prev = top.pos;
        }
        if (left.prev >= 0) {
            consider(left.prev);
        }
        consider(top.pos);
    }
    // A merge keeps its left symbol, so position 0 is never unlinked and the walk from it meets
    // the remaining symbols in text order.
    for (int i = 0; i >= 0; i = symbols[static_cast<std::size_t>(i)].next) {
        out.push_back(symbols[static_cast<std::size_t>(i)].id);
    }
}

// Normalization, pre-tokenization and BPE of text that holds no added tokens.
void encodePlain(const Data& d, std::string_view text, std::vector<TokenId>& out) {
    if (text.empty()) {
        return;
    }
    std::string normalized(text);
    for (const auto form : d.normalizers) {
        normalized = tokenizer::normalize(normalized, form);
    }
    std::vector<std::string> pieces{std::move(normalized)};
    std::vector<std::string> next;
    for (const auto& step : d.preTokenizers) {
        next.clear();
        // Each step works on the pieces the step before it left, so a prefix space goes before
        // every non-empty piece that lacks one, not just the first.
        for (auto& piece : pieces) {
            if (step.addPrefixSpace && !piece.empty() && piece.front() != ' ') {
                piece.insert(piece.begin(), ' ');
            }
            if (step.pattern) {
                step.pattern->splitIsolated(piece, next);
            } else {
                next.push_back(std::move(piece));
            }
        }
        pieces.swap(next);
    }
    for (const auto& piece : pieces) {
        bytePairEncode(d, piece, out);
    }
}

// Splits trusted text at added tokens: the text runs between them go to
// `text`, each match ends the current run and adds its id.
struct Segment {
    std::string text;
    std::optional<TokenId> token;
};

void splitAtAddedTokens(const Data& d, std::string_view text, std::vector<Segment>& segments) {
    std::size_t runStart = 0;
    std::size_t pos = 0;
    // Keeps two text segments from standing side by side: a run that follows text is appended to
    // it. Encoded apart, the two halves could not share a piece and might get other ids than the
    // joined text.
    const auto appendText = [&](std::string_view run) {
        if (run.empty()) {
            return;
        }
        if (segments.empty() || segments.back().token) {
            segments.push_back({std::string(run), std::nullopt});
        } else {
            segments.back().text.append(run);
        }
    };
    while (pos < text.size()) {
        const auto& bucket = d.addedByFirstByte[static_cast<unsigned char>(text[pos])];
        const AddedToken* match = nullptr;
        // The bucket is sorted longest first, so the first hit is the longest token starting here.
        // compare clamps its length at the end of the text, so a token that would run past it
        // simply does not match.
        for (const std::size_t index : bucket) {
            const AddedToken& candidate = d.added[index];
            if (text.compare(pos, candidate.content.size(), candidate.content) == 0) {
                match = &candidate;
                break;
            }
        }
        if (match == nullptr) {
            ++pos;
            continue;
        }
        std::size_t runEnd = pos;
        // lstrip and rstrip drop the blanks beside the token from the text. With both set, "hi
        // <x> yo" matches at 4, runEnd goes back to 2 and the run is "hi"; pos then moves to 7,
        // skips the blank to 8, and the next run starts with "yo".
        if (match->lstrip) {
            while (runEnd > runStart && isWhitespaceByte(text[runEnd - 1])) {
                --runEnd;
            }
        }
        appendText(text.substr(runStart, runEnd - runStart));
        segments.push_back({{}, match->id});
        pos += match->content.size();
        if (match->rstrip) {
            while (pos < text.size() && isWhitespaceByte(text[pos])) {
                ++pos;
            }
        }
        runStart = pos;
    }
    appendText(text.substr(runStart));
}

void encodeSegments(const Data& d, const std::vector<Segment>& segments,
                    std::vector<TokenId>& out) {
    for (const auto& segment : segments) {
        if (segment.token) {
            out.push_back(*segment.token);
        } else {
            encodePlain(d, segment.text, out);
        }
    }
}

// Null means that the id is negative, past the end of the tables or in a gap between known ids.
// Callers rely on this before indexing bytes or keys, which the loader keeps at the same length as
// kinds.
const Data::Kind* kindOf(const Data& d, TokenId id) {
    if (id < 0 || static_cast<std::size_t>(id) >= d.kinds.size() ||
        d.kinds[static_cast<std::size_t>(id)] == Data::Kind::None) {
        return nullptr;
    }
    return &d.kinds[static_cast<std::size_t>(id)];
}

[[noreturn]] void unknownId(TokenId id) {
    throw TokenizerError(TokenizerErrorCode::UnknownTokenId,
                         "token id " + std::to_string(id) + " is not in the vocabulary");
}

} // namespace

const char* tokenizerErrorCodeName(TokenizerErrorCode code) {
    switch (code) {
    case TokenizerErrorCode::FileUnreadable:
        return "file unreadable";
    case TokenizerErrorCode::MalformedFile:
        return "malformed tokenizer file";
    case TokenizerErrorCode::UnsupportedComponent:
        return "unsupported tokenizer";
    case TokenizerErrorCode::MissingChatTemplate:
        return "missing chat template";
    case TokenizerErrorCode::UnrecognisedChatTemplate:
        return "unrecognised chat template";
    case TokenizerErrorCode::InvalidConversation:
        return "invalid conversation";
    case TokenizerErrorCode::UnknownTokenId:
        return "unknown token id";
    case TokenizerErrorCode::EncodingFailed:
        return "encoding failed";
    }
    return "tokenizer error";
}

TokenizerError::TokenizerError(TokenizerErrorCode code, const std::string& detail)
    : std::runtime_error(std::string(tokenizerErrorCodeName(code)) + ": " + detail), code_(code) {}

Tokenizer::Tokenizer(std::shared_ptr<const Data> data) : d_(std::move(data)) {}

Tokenizer Tokenizer::loadFromFolder(const std::filesystem::path& folder) {
    const auto tokenizerJson = readFile(folder / "tokenizer.json", true);
    const auto configJson = readFile(folder / "tokenizer_config.json", false);
    auto templateFile = readFile(folder / "chat_template.jinja", false);
    return Tokenizer(tokenizer::loadTokenizerData(*tokenizerJson, configJson.value_or(""),
                                                  std::move(templateFile)));
}

Tokenizer Tokenizer::fromJson(std::string_view tokenizerJson, std::string_view configJson) {
    return Tokenizer(tokenizer::loadTokenizerData(tokenizerJson, configJson, std::nullopt));
}

// Does not look for added tokens: text that spells one goes through normalization and BPE like any
// other. The special ids come from the post-processor template and are added even when the text is
// empty.
std::vector<TokenId> Tokenizer::encode(std::string_view text, bool addSpecialTokens) const {
    std::vector<TokenId> out;
    if (addSpecialTokens) {
        out = d_->specialPrefix;
    }
    if (utf8::isValid(text)) {
        encodePlain(*d_, text, out);
    } else {
        encodePlain(*d_, utf8::makeValid(text), out);
    }
    if (addSpecialTokens) {
        out.insert(out.end(), d_->specialSuffix.begin(), d_->specialSuffix.end());
    }
    return out;
}

std::vector<TokenId> Tokenizer::encodeTrusted(std::string_view text) const {
    const std::string valid = utf8::makeValid(text);
    std::vector<Segment> segments;
    splitAtAddedTokens(*d_, valid, segments);
    std::vector<TokenId> out;
    encodeSegments(*d_, segments, out);
    return out;
}

std::vector<TokenId> Tokenizer::encodePrompt(const RenderedPrompt& prompt) const {
    // Content joins the template text around it before pre-tokenization, so
    // the ids are those of the whole rendered text; only the search for added
    // tokens is confined to the template's pieces.
    std::vector<Segment> segments;
    // Template pieces "<x>user: " and "<y>" around the content "hi" give three segments if <x> and
    // <y> are added tokens: the id of <x>, the text "user: hi" and the id of <y>.
    for (const auto& piece : prompt) {
        const std::string valid = utf8::makeValid(piece.text);
        if (piece.fromTemplate) {
            splitAtAddedTokens(*d_, valid, segments);
        } else if (!valid.empty()) {
            if (segments.empty() || segments.back().token) {
                segments.push_back({valid, std::nullopt});
            } else {
                segments.back().text += valid;
            }
        }
    }
    std::vector<TokenId> out;
    encodeSegments(*d_, segments, out);
    return out;
}

std::vector<TokenId> Tokenizer::applyChatTemplate(std::span<const ChatMessage> messages,
                                                  const ChatTemplateOptions& options) const {
    return encodePrompt(chatTemplate().render(messages, options));
}

// The loader sets exactly one of chatTemplate and chatTemplateError, so the error is there to
// dereference. Throwing copies it, and later calls report the same cause.
const ChatTemplate& Tokenizer::chatTemplate() const {
    if (!d_->chatTemplate) {
        throw *d_->chatTemplateError;
    }
    return *d_->chatTemplate;
}

bool Tokenizer::hasChatTemplate() const {
    return d_->chatTemplate.has_value();
}

// A character may be spread over several tokens, so the bytes are joined first and made valid
// UTF-8 once at the end; doing it token by token would damage such characters.
std::string Tokenizer::decode(std::span<const TokenId> ids, bool skipSpecialTokens) const {
    std::string bytes;
    for (const TokenId id : ids) {
        const Data::Kind* kind = kindOf(*d_, id);
        if (kind == nullptr) {
            // Model heads are padded beyond the vocabulary; an id there has
            // no text.
            continue;
        }
        if (skipSpecialTokens && *kind == Data::Kind::Added && isSpecial(id)) {
            continue;
        }
        bytes += d_->bytes[static_cast<std::size_t>(id)];
    }
    return utf8::makeValid(bytes);
}

std::string Tokenizer::tokenBytes(TokenId id) const {
    if (kindOf(*d_, id) == nullptr) {
        unknownId(id);
    }
    return d_->bytes[static_cast<std::size_t>(id)];
}

// Added tokens are looked up by their plain content, and before the vocabulary, whose keys are in
// the byte alphabet: a vocabulary token for " the" is found as U+0120 followed by "the".
std::optional<TokenId> Tokenizer::tokenToId(std::string_view token) const {
    const std::string key(token);
    if (const auto it = d_->addedByContent.find(key); it != d_->addedByContent.end()) {
        return it->second;
    }
    if (const auto it = d_->vocabulary.find(key); it != d_->vocabulary.end()) {
        return it->second;
    }
    return std::nullopt;
}

std::optional<std::string> Tokenizer::idToToken(TokenId id) const {
    if (kindOf(*d_, id) == nullptr) {
        return std::nullopt;
    }
    return d_->keys[static_cast<std::size_t>(id)];
}

std::optional<std::string> Tokenizer::bosToken() const {
    return d_->bos;
}
std::optional<std::string> Tokenizer::eosToken() const {
    return d_->eos;
}
std::optional<std::string> Tokenizer::unknownToken() const {
    return d_->unk;
}
std::optional<std::string> Tokenizer::padToken() const {
    return d_->pad;
}

std::optional<TokenId> Tokenizer::bosTokenId() const {
    return d_->bos ? tokenToId(*d_->bos) : std::nullopt;
}

std::optional<TokenId> Tokenizer::eosTokenId() const {
    return d_->eos ? tokenToId(*d_->eos) : std::nullopt;
}

bool Tokenizer::isSpecial(TokenId id) const {
    const auto it = d_->addedIndexById.find(id);
    return it != d_->addedIndexById.end() && d_->added[it->second].special;
}

bool Tokenizer::isAddedToken(TokenId id) const {
    return d_->addedIndexById.contains(id);
}

const std::vector<AddedToken>& Tokenizer::addedTokens() const {
    return d_->added;
}

// One more than the highest id, gaps included: ids 0, 1 and 5 give 6.
std::size_t Tokenizer::vocabularySize() const {
    return d_->kinds.size();
}

StreamingDetokenizer::StreamingDetokenizer(const Tokenizer& tokenizer, bool skipSpecialTokens)
    : tokenizer_(tokenizer), skipSpecial_(skipSpecialTokens) {}

// Skipped and unknown ids leave the pending bytes as they are. The idToToken check has to come
// first because tokenBytes throws on an unknown id.
std::string StreamingDetokenizer::push(TokenId id) {
    if ((skipSpecial_ && tokenizer_.isSpecial(id)) || !tokenizer_.idToToken(id)) {
        return {};
    }
    pending_ += tokenizer_.tokenBytes(id);
    return utf8::takeComplete(pending_);
}

// No later token will complete the held bytes, so they are made valid as they stand. Clearing them
// leaves the object ready for another text.
std::string StreamingDetokenizer::finish() {
    std::string rest = utf8::makeValid(pending_);
    pending_.clear();
    return rest;
}

void StreamingDetokenizer::reset() {
    pending_.clear();
}

} // namespace kr::neural
