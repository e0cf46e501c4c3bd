/*
 * Turns a conversation into a ChatML prompt, after checking that a Jinja template has the form
 * this renderer reproduces. recognise reduces the template source to one canonical string through
 * canonicalForm and canonicalTag, then searches it for fixed fragments, and either throws or
 * returns a ChatTemplate holding what varies: a default system prompt and the empty think block.
 * render works from those stored values, not from the Jinja source, and builds a list of pieces
 * whose flag separates template text from message text. The fragments in recognise must be spelled
 * exactly as canonicalTag writes them, so the two have to change together.
 */
#include "KRNeural/ChatTemplate.h"

#include "KRNeural/Tokenizer.h"

#include <array>
#include <cctype>

namespace kr::neural {

namespace {

// The template is recognised, not executed: its Jinja source is brought into
// a canonical form (whitespace outside string literals dropped, trim markers
// removed, quotes unified, adjacent literals joined, item access written as
// attribute access) in which the constructs of the ChatML family appear as
// fixed strings. Anything that would make the output differ from what the
// renderer below produces makes recognition fail.

struct Token {
    // Keeps a quoted '+' or '[' apart from the operator with the same text; the joining and
    // attribute rewrites below depend on that.
    bool literal = false;
    std::string text; // a literal's value, or one source character
};

// Writes a value back with one spelling per character, so "a" and 'a' both come out as 'a', and a
// real line break becomes the two characters \n that the search strings in recognise contain.
// Double quotes stay bare because the delimiter is a single quote.
std::string escapeLiteral(std::string_view value) {
    std::string out = "'";
    for (const char c : value) {
        switch (c) {
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\'':
            out += "\\'";
            break;
        default:
            out.push_back(c);
        }
    }
    out.push_back('\'');
    return out;
}

// Does not return, so code after a call can rely on the condition that was just checked.
[[noreturn]] void unrecognised(const std::string& why) {
    throw TokenizerError(TokenizerErrorCode::UnrecognisedChatTemplate, why);
}

// Decides whether a key can be written after a dot: x['role'] may become x.role, while an empty
// key or one with a leading digit, such as x['0a'], keeps its brackets. The casts are needed
// because the character functions are undefined for negative char values.
bool isIdentifier(std::string_view s) {
    if (s.empty() || std::isdigit(static_cast<unsigned char>(s[0]))) {
        return false;
    }
    for (const char c : s) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') {
            return false;
        }
    }
    return true;
}

// Lexes the inside of one tag and writes it in canonical form.
std::string canonicalTag(std::string_view body) {
    std::vector<Token> tokens;
    std::size_t i = 0;
    while (i < body.size()) {
        const char c = body[i];
        if (c == '\'' || c == '"') {
            std::string value;
            std::size_t j = i + 1;
            bool closed = false;
            while (j < body.size()) {
                const char k = body[j];
                if (k == c) {
                    closed = true;
                    break;
                }
                // A backslash takes the next character with it, so an escaped quote does not close
                // the literal. A backslash at the very end of the tag has no partner and is kept
                // as it is; the literal then counts as unterminated.
                if (k == '\\' && j + 1 < body.size()) {
                    const char e = body[j + 1];
                    switch (e) {
                    case 'n':
                        value.push_back('\n');
                        break;
                    case 't':
                        value.push_back('\t');
                        break;
                    case 'r':
                        value.push_back('\r');
                        break;
                    case '\\':
                    case '\'':
                    case '"':
                        value.push_back(e);
                        break;
                    default:
                        // An unknown escape keeps its backslash: '\d' stays two characters here,
                        // and escapeLiteral later writes it as '\\d'.
                        value.push_back('\\');
                        value.push_back(e);
                    }
                    j += 2;
                    continue;
                }
                value.push_back(k);
                ++j;
            }
            if (!closed) {
                unrecognised("unterminated string literal");
            }
            // 'a' + 'b' is one literal.
            if (tokens.size() >= 2 && tokens.back().text == "+" && !tokens.back().literal &&
                tokens[tokens.size() - 2].literal) {
                // The literal before the plus absorbs the new one, so a chain collapses from the
                // left: 'a' + 'b' + 'c' becomes 'ab' and then 'abc'. A plus next to a variable
                // stays a token.
                tokens.pop_back();
                tokens.back().text += value;
            } else {
                tokens.push_back({true, std::move(value)});
            }
            i = j + 1;
            continue;
        }
        if (!std::isspace(static_cast<unsigned char>(c))) {
            // Operators and names are stored one character per token and grow together again on
            // output, which is why "for message in messages" ends up as "formessageinmessages".
            tokens.push_back({false, std::string(1, c)});
        }
        ++i;
    }
    std::string out;
    for (std::size_t t = 0; t < tokens.size(); ++t) {
        // x['name'] is x.name
        if (!tokens[t].literal && tokens[t].text == "[" && t + 2 < tokens.size() &&
            tokens[t + 1].literal && isIdentifier(tokens[t + 1].text) && !tokens[t + 2].literal &&
            tokens[t + 2].text == "]") {
            // message['role'] becomes message.role. The index moves by two here and by one in the
            // loop header, which passes the bracket, the key and the closing bracket. messages[0]
            // is left alone because its index is not a literal.
            out += "." + tokens[t + 1].text;
            t += 2;
            continue;
        }
        out += tokens[t].literal ? escapeLiteral(tokens[t].text) : tokens[t].text;
    }
    return out;
}

// Applies the whitespace control of the environment chat templates are
// rendered in (blocks trimmed, blocks left-stripped) and of the '-' markers.
std::string canonicalForm(std::string_view source) {
    // A stretch of the template: either one tag or the text between two tags. Text parts have kind
    // 0 and no trim flags; the flags of the neighbouring tags decide how text is trimmed.
    struct Part {
        bool tag;
        char kind; // '%', '{' or '#' for tags
        bool trimBefore;
        bool trimAfter;
        std::string text;
    };
    std::vector<Part> parts;
    std::size_t pos = 0;
    while (pos < source.size()) {
        const std::size_t open = source.find('{', pos);
        std::size_t tagStart = std::string_view::npos;
        // A lone brace is ordinary text, so the search goes on until a brace is followed by one of
        // the three tag characters.
        for (std::size_t at = open; at != std::string_view::npos && at + 1 < source.size();
             at = source.find('{', at + 1)) {
            const char n = source[at + 1];
            if (n == '%' || n == '{' || n == '#') {
                tagStart = at;
                break;
            }
        }
        if (tagStart == std::string_view::npos) {
            parts.push_back({false, 0, false, false, std::string(source.substr(pos))});
            break;
        }
        if (tagStart > pos) {
            parts.push_back(
                {false, 0, false, false, std::string(source.substr(pos, tagStart - pos))});
        }
        const char kind = source[tagStart + 1];
        const std::string closing = kind == '{' ? "}}" : std::string(1, kind) + "}";
        const std::size_t close = source.find(closing, tagStart + 2);
        if (close == std::string_view::npos) {
            unrecognised("unterminated tag");
        }
        std::string_view body = source.substr(tagStart + 2, close - tagStart - 2);
        Part part{true, kind, false, false, {}};
        // The markers are taken off before lexing so that "{%- if" and "{% if" give the same
        // canonical tag; a dash survives only as a trim flag.
        if (!body.empty() && (body.front() == '-' || body.front() == '+')) {
            part.trimBefore = body.front() == '-';
            body.remove_prefix(1);
        }
        // Emptiness is tested again because the first marker may have been the whole body, and a
        // single dash must not count at both ends.
        if (!body.empty() && (body.back() == '-' || body.back() == '+')) {
            part.trimAfter = body.back() == '-';
            body.remove_suffix(1);
        }
        part.text = canonicalTag(body);
        parts.push_back(std::move(part));
        pos = close + closing.size();
    }

    std::string out;
    for (std::size_t p = 0; p < parts.size(); ++p) {
        const Part& part = parts[p];
        if (part.tag) {
            // Comment tags match neither branch and write nothing, but they stay in the list
            // because they still affect the trimming of the text beside them.
            if (part.kind == '%') {
                out += "{%" + part.text + "%}";
            } else if (part.kind == '{') {
                out += "{{" + part.text + "}}";
            }
            continue;
        }
        std::string text = part.text;
        // A run of text reaches to the next tag, so two text parts are never neighbours and these
        // pointers, when set, refer to tags.
        const Part* before = p > 0 ? &parts[p - 1] : nullptr;
        const Part* after = p + 1 < parts.size() ? &parts[p + 1] : nullptr;
        if (before && (before->trimAfter)) {
            // If the text is nothing but whitespace the search yields npos, and the erase empties
            // the string.
            text.erase(0, text.find_first_not_of(" \t\r\n"));
        } else if (before && before->kind != '{' && !text.empty() && text.front() == '\n') {
            // Just one line break goes after a block or comment tag. With "\n\n" between two
            // blocks that have no dash markers, the second break remains and recognition fails
            // below.
            text.erase(0, 1);
        }
        if (after && after->trimBefore) {
            const auto last = text.find_last_not_of(" \t\r\n");
            text.erase(last == std::string::npos ? 0 : last + 1);
        } else if (after && after->kind != '{') {
            // Indentation in front of a block or comment tag is removed back to the last line
            // break, which itself stays: "\n  " becomes "\n".
            const auto lineStart = text.find_last_of('\n');
            const auto tail = lineStart == std::string::npos ? 0 : lineStart + 1;
            if (text.find_first_not_of(" \t", tail) == std::string::npos) {
                text.erase(tail);
            }
        }
        // ChatML templates write every character through expressions; text
        // left between tags would be output in places this renderer does not
        // know of.
        if (!text.empty()) {
            unrecognised("the template writes text outside its tags");
        }
    }
    return out;
}

// Reverses escapeLiteral. An escape other than n, t or r stands for the character itself, which
// covers the escaped quote and the doubled backslash.
std::string unescapeLiteral(std::string_view escaped) {
    std::string out;
    for (std::size_t i = 0; i < escaped.size(); ++i) {
        if (escaped[i] == '\\' && i + 1 < escaped.size()) {
            const char e = escaped[++i];
            out.push_back(e == 'n' ? '\n' : e == 't' ? '\t' : e == 'r' ? '\r' : e);
        } else {
            out.push_back(escaped[i]);
        }
    }
    return out;
}

// Where a literal that starts at `from` (just after its opening quote) ends.
std::size_t literalEnd(std::string_view text, std::size_t from) {
    for (std::size_t i = from; i < text.size(); ++i) {
        // Stepping over the escaped character keeps \' from ending the literal: for a\'b' searched
        // from 0 the result is 4, not 2.
        if (text[i] == '\\') {
            ++i;
        } else if (text[i] == '\'') {
            return i;
        }
    }
    return std::string_view::npos;
}

bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

constexpr std::string_view imStart = "<|im_start|>";
constexpr std::string_view imEnd = "<|im_end|>";

} // namespace

// Joins the pieces in order and drops their flags, so the result no longer shows which text came
// from a message.
std::string promptText(const RenderedPrompt& prompt) {
    std::string text;
    for (const auto& piece : prompt) {
        text += piece.text;
    }
    return text;
}

// Works by refusal: a check that does not find what it expects throws, and a result is returned
// only after the last check. The cheap marker test comes first, so an unrelated template gets the
// plainest error message.
ChatTemplate ChatTemplate::recognise(std::string_view jinjaSource) {
    const std::string canon = canonicalForm(jinjaSource);

    if (!contains(canon, imStart) || !contains(canon, imEnd)) {
        unrecognised("not a ChatML template (no <|im_start|>/<|im_end|> markers)");
    }
    for (const std::string_view foreign :
         {"bos_token", "eos_token", "strftime_now", "date_string"}) {
        if (contains(canon, foreign)) {
            unrecognised("the template uses \"" + std::string(foreign) +
                         "\", which ChatML rendering does not reproduce");
        }
    }
    if (!contains(canon, "{%formessageinmessages%}")) {
        unrecognised("no loop over the messages");
    }
    // Both spellings of a turn are accepted, with the content read from the message or from a
    // variable called content. The role and the line break must sit in one output expression with
    // the markers.
    const bool messageLine =
        contains(canon, R"({{'<|im_start|>'+message.role+'\n'+message.content+'<|im_end|>\n'}})") ||
        contains(canon, R"({{'<|im_start|>'+message.role+'\n'+content+'<|im_end|>\n'}})");
    if (!messageLine) {
        unrecognised("messages are not written as ChatML turns");
    }
    constexpr std::string_view generation =
        R"({%ifadd_generation_prompt%}{{'<|im_start|>assistant\n'}})";
    const auto generationAt = canon.find(generation);
    if (generationAt == std::string::npos) {
        unrecognised("no ChatML generation prompt");
    }

    ChatTemplate result;
    // What directly follows the generation prompt decides between two accepted endings: the think
    // block with its own condition, or the plain end of the if.
    const std::string_view afterGeneration =
        std::string_view(canon).substr(generationAt + generation.size());
    constexpr std::string_view thinking =
        R"({%ifenable_thinkingisdefinedandenable_thinkingisfalse%}{{'<think>\n\n</think>\n\n'}}{%endif%}{%endif%})";
    if (afterGeneration.starts_with(thinking)) {
        result.thinkingSwitch_ = true;
        result.emptyThinkBlock_ = "<think>\n\n</think>\n\n";
    } else if (!afterGeneration.starts_with("{%endif%}")) {
        unrecognised("the generation prompt is followed by text this renderer does not write");
    }
    // Without the known think block, a use of this variable elsewhere would make the output depend
    // on an option that render would ignore.
    if (!result.thinkingSwitch_ && contains(canon, "enable_thinking")) {
        unrecognised("enable_thinking is used in an unknown way");
    }

    // Every system turn the template writes must be one of: the first message
    // when it is a system message, the opening of the tools header (not
    // rendered here), or a fixed default system prompt.
    constexpr std::string_view systemOpen = R"('<|im_start|>system\n)";
    constexpr std::string_view firstSystem =
        R"({%ifmessages[0].role=='system'%}{{'<|im_start|>system\n'+messages[0].content+'<|im_end|>\n'}})";
    for (auto at = canon.find(systemOpen); at != std::string::npos;
         at = canon.find(systemOpen, at + 1)) {
        const std::string_view rest = std::string_view(canon).substr(at + systemOpen.size());
        if (rest.starts_with(R"('+messages[0].content+'<|im_end|>\n'}})") ||
            rest.starts_with("'}}")) {
            continue;
        }
        // For a default prompt, rest looks like Be brief.<|im_end|>\n'}}{%endif%} and body is the
        // part before the quote. The text in front must end with the first-system branch and its
        // else, because render writes the default exactly when the first message is not a system
        // message.
        const auto end = literalEnd(rest, 0);
        const std::string_view body = rest.substr(0, end == std::string_view::npos ? 0 : end);
        const std::string_view prefix = std::string_view(canon).substr(0, at);
        const bool isDefault = end != std::string_view::npos && body.ends_with(R"(<|im_end|>\n)") &&
                               rest.substr(end).starts_with("'}}{%endif%}") &&
                               prefix.ends_with(std::string(firstSystem) + "{%else%}{{");
        // There is room for one default, so a second one is refused instead of replacing the
        // first.
        if (!isDefault || result.defaultSystem_) {
            unrecognised("the template writes a system turn this renderer does not reproduce");
        }
        // The end marker is cut off while the text is still escaped, where its line break counts
        // as two characters; unescaping comes afterwards.
        result.defaultSystem_ = unescapeLiteral(
            body.substr(0, body.size() - std::string_view(R"(<|im_end|>\n)").size()));
    }
    return result;
}

// Emits three pieces per turn: opening marker with role, content, closing marker. Throws on an
// empty conversation or an unsupported role; the prompt is local, so a caller does not receive a
// partial one.
RenderedPrompt ChatTemplate::render(std::span<const ChatMessage> messages,
                                    const ChatTemplateOptions& options) const {
    if (messages.empty()) {
        throw TokenizerError(TokenizerErrorCode::InvalidConversation, "no messages to render");
    }
    RenderedPrompt prompt;
    // The flag is true for text the template supplies and false for message content, so content
    // that happens to spell a marker can still be told apart from a real one.
    const auto turn = [&](std::string_view role, std::string_view content, bool fromTemplate) {
        prompt.push_back({std::string(imStart) + std::string(role) + "\n", true});
        prompt.push_back({std::string(content), fromTemplate});
        prompt.push_back({std::string(imEnd) + "\n", true});
    };
    // A system message in first place replaces the default. One that comes later does not, and is
    // then written as a turn of its own after the default.
    if (defaultSystem_ && messages.front().role != "system") {
        turn("system", *defaultSystem_, true);
    }
    for (const auto& message : messages) {
        if (message.role != "system" && message.role != "user") {
            throw TokenizerError(TokenizerErrorCode::InvalidConversation,
                                 "role \"" + message.role + "\" is not rendered");
        }
        turn(message.role, message.content, false);
    }
    if (options.addGenerationPrompt) {
        std::string opening = std::string(imStart) + "assistant\n";
        // The empty think block joins the assistant opening in a single piece, and needs both a
        // template that has the switch and the option set to false.
        if (thinkingSwitch_ && options.enableThinking == false) {
            opening += emptyThinkBlock_;
        }
        prompt.push_back({std::move(opening), true});
    }
    return prompt;
}

} // namespace kr::neural
