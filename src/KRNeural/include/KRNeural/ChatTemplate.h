#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kr::neural {

struct ChatMessage {
    std::string role; // "system" or "user"
    std::string content;
};

struct ChatTemplateOptions {
    // Appends the opening of the assistant's turn that the model continues.
    bool addGenerationPrompt = true;
    // The template variable `enable_thinking`: unset leaves it undefined, as a
    // caller that passes no extra variables does. Templates without the switch
    // ignore it.
    std::optional<bool> enableThinking;
};

// One piece of a rendered prompt. Pieces written by the template may contain
// added tokens (ChatML markers); message content is never searched for them.
struct PromptPiece {
    std::string text;
    bool fromTemplate = true;
};
using RenderedPrompt = std::vector<PromptPiece>;

// Joins the pieces into the text the template describes.
std::string promptText(const RenderedPrompt& prompt);

// A chat template recognised from the Jinja source of tokenizer_config.json.
// Only the ChatML family is rendered (the template is inspected, not
// executed); any other template is refused rather than approximated.
class ChatTemplate {
public:
    // Throws TokenizerError UnrecognisedChatTemplate.
    static ChatTemplate recognise(std::string_view jinjaSource);

    // Renders system and user messages. Throws TokenizerError
    // InvalidConversation for an empty conversation or another role.
    RenderedPrompt render(std::span<const ChatMessage> messages,
                          const ChatTemplateOptions& options = {}) const;

    // The system prompt the template inserts when the conversation does not
    // start with a system message, if it has one.
    const std::optional<std::string>& defaultSystemPrompt() const { return defaultSystem_; }
    // Whether `enable_thinking = false` appends an empty think block.
    bool hasThinkingSwitch() const { return thinkingSwitch_; }

private:
    ChatTemplate() = default;
    std::optional<std::string> defaultSystem_;
    bool thinkingSwitch_ = false;
    std::string emptyThinkBlock_;
};

} // namespace kr::neural
