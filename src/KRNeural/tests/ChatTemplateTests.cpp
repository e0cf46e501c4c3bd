/*
 * Checks that chat templates are either recognised as a ChatML form that can be reproduced
 * exactly, or refused with a specific error code. Recognition is tested on templates from the
 * tokenizer fixtures and on small handwritten ones, then rendering is compared character by
 * character with the expected prompt. Rendering also has to keep message content apart from the
 * template's own text, piece by piece. The tests are tables of cases, each traced by name so that
 * a failure shows which row it belongs to.
 */
#include "TokenizerVectors.h"

#include <KRNeural/ChatTemplate.h>
#include <KRNeural/Tokenizer.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sstream>

using namespace kr::neural;

namespace {

// Reads the template from the variant's fixture folder. A missing key makes at() throw, so a
// broken fixture fails the test instead of passing on an empty template.
std::string shippedTemplate(const std::string& variant) {
    return kr::neural::testing::readJson(kr::neural::testing::tokenizerFixtures / variant /
                                         "tokenizer_config.json")
        .at("chat_template")
        .get<std::string>();
}

// The smallest accepted form: a loop over the messages and a guarded generation prompt. The
// doubled backslashes leave a backslash and an n in the source, which the template language turns
// into a line break itself. Other cases add text before or after it, so changing it changes them
// too.
const std::string minimalChatml =
    "{% for message in messages %}{{'<|im_start|>' + message['role'] + '\\n' + "
    "message['content'] + '<|im_end|>' + '\\n'}}{% endfor %}{% if add_generation_prompt "
    "%}{{ '<|im_start|>assistant\\n' }}{% endif %}";

// Has to match the text inside the qwen2 fixture exactly, since it is compared with the extracted
// prompt and also built into expected renderings.
const std::string qwen2Default =
    "You are Qwen, created by Alibaba Cloud. You are a helpful assistant.";

} // namespace

TEST(ChatTemplate, RecognisesTheChatmlFamily) {
    struct Case {
        std::string name;
        std::string source;
        // Empty when the template adds no system turn of its own, which differs from a default
        // prompt that is an empty string.
        std::optional<std::string> defaultSystem;
        bool thinkingSwitch;
    };
    const std::vector<Case> cases = {
        {"Qwen2.5", shippedTemplate("qwen2"), qwen2Default, false},
        {"Qwen3", shippedTemplate("qwen3"), std::nullopt, true},
        {"minimal", minimalChatml, std::nullopt, false},
        // Block tags on lines of their own: the environment's block trimming
        // removes the line breaks they leave.
        {"block tags on own lines",
         "{% for message in messages %}\n  {{- '<|im_start|>' + message.role + \"\\n\" + "
         "message.content + \"<|im_end|>\\n\" -}}\n{% endfor %}\n{% if add_generation_prompt "
         "%}\n{{- '<|im_start|>assistant\\n' -}}\n{% endif %}\n",
         std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ChatTemplate t = ChatTemplate::recognise(c.source);
        EXPECT_EQ(t.defaultSystemPrompt(), c.defaultSystem);
        EXPECT_EQ(t.hasThinkingSwitch(), c.thinkingSwitch);
    }
}

// Most rows stay close to an accepted template and change one trait, such as a line break moved
// outside the tags or left out of the generation prompt. Accepting one of them would mean
// rendering a prompt that differs from what the template itself outputs.
TEST(ChatTemplate, RefusesWhatItCannotReproduce) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Llama 3 headers",
         "{{ bos_token }}{% for message in messages %}{{ '<|start_header_id|>' + message['role'] + "
         "'<|end_header_id|>\\n\\n' + message['content'] + '<|eot_id|>' }}{% endfor %}"},
        {"Gemma turns",
         "{% for message in messages %}{{ '<start_of_turn>' + message['role'] + '\\n' + "
         "message['content'] + '<end_of_turn>\\n' }}{% endfor %}"},
        {"ChatML behind a BOS token", "{{ bos_token }}" + minimalChatml},
        // A line break outside the tags is output after every message.
        {"stray output text",
         "{% for message in messages %}{{'<|im_start|>' + message['role'] + '\\n' + "
         "message['content'] + '<|im_end|>' + '\\n'}}\n{% endfor %}{% if add_generation_prompt "
         "%}{{ '<|im_start|>assistant\\n' }}{% endif %}"},
        {"no generation prompt",
         "{% for message in messages %}{{'<|im_start|>' + message['role'] + '\\n' + "
         "message['content'] + '<|im_end|>' + '\\n'}}{% endfor %}"},
        {"generation prompt without line break",
         "{% for message in messages %}{{'<|im_start|>' + message['role'] + '\\n' + "
         "message['content'] + '<|im_end|>' + '\\n'}}{% endfor %}{% if add_generation_prompt "
         "%}{{ '<|im_start|>assistant' }}{% endif %}"},
        {"thinking switch of another shape",
         minimalChatml + "{% if enable_thinking %}{{ '<think>\\n' }}{% endif %}"},
        {"default system prompt in an unknown form",
         "{% if messages[0]['role'] != 'system' %}{{ '<|im_start|>system\\nBe brief.<|im_end|>\\n' "
         "}}{% endif %}" +
             minimalChatml},
        {"unterminated tag", "{% for message in messages %}{{'<|im_start|>'"},
        {"empty", ""},
    };
    for (const auto& [name, source] : cases) {
        SCOPED_TRACE(name);
        // A plain EXPECT_THROW would check the type but not the error code. ADD_FAILURE records
        // the missing exception and lets the remaining rows run.
        try {
            ChatTemplate::recognise(source);
            ADD_FAILURE() << "recognised";
        } catch (const TokenizerError& error) {
            EXPECT_EQ(error.code(), TokenizerErrorCode::UnrecognisedChatTemplate);
        }
    }
}

TEST(ChatTemplate, RendersSystemAndUserTurns) {
    const ChatTemplate qwen2 = ChatTemplate::recognise(shippedTemplate("qwen2"));
    const ChatTemplate qwen3 = ChatTemplate::recognise(shippedTemplate("qwen3"));
    const std::vector<ChatMessage> withSystem = {{"system", "S"}, {"user", "U"}};
    const std::vector<ChatMessage> userOnly = {{"user", "U"}};
    // The system turn is not the first message here, so Qwen2.5 still puts its default prompt in
    // front and renders the later turn in its place.
    const std::vector<ChatMessage> systemLater = {{"user", "U"}, {"system", "S"}};
    struct Case {
        std::string name;
        // A reference, so both templates have to be declared before the table and outlive it.
        const ChatTemplate& tmpl;
        std::vector<ChatMessage> messages;
        // The first option asks for the generation prompt, the second is the thinking switch. Left
        // at {}, the options still produce the opening of the assistant turn. Switching thinking
        // off adds an empty think block after that opening, so without a generation prompt it
        // changes nothing.
        ChatTemplateOptions options;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"Qwen2.5 with system",
         qwen2,
         withSystem,
         {},
         "<|im_start|>system\nS<|im_end|>\n<|im_start|>user\nU<|im_end|>\n<|im_start|>assistant\n"},
        {"Qwen2.5 default system",
         qwen2,
         userOnly,
         {},
         "<|im_start|>system\n" + qwen2Default +
             "<|im_end|>\n<|im_start|>user\nU<|im_end|>\n<|im_start|>assistant\n"},
        {"Qwen2.5 later system turn",
         qwen2,
         systemLater,
         {false, {}},
         "<|im_start|>system\n" + qwen2Default +
             "<|im_end|>\n<|im_start|>user\nU<|im_end|>\n<|im_start|>system\nS<|im_end|>\n"},
        {"Qwen2.5 ignores enable_thinking",
         qwen2,
         withSystem,
         {true, false},
         "<|im_start|>system\nS<|im_end|>\n<|im_start|>user\nU<|im_end|>\n<|im_start|>assistant\n"},
        {"Qwen3 user only",
         qwen3,
         userOnly,
         {},
         "<|im_start|>user\nU<|im_end|>\n<|im_start|>assistant\n"},
        {"Qwen3 thinking on",
         qwen3,
         userOnly,
         {true, true},
         "<|im_start|>user\nU<|im_end|>\n<|im_start|>assistant\n"},
        {"Qwen3 thinking off",
         qwen3,
         withSystem,
         {true, false},
         "<|im_start|>system\nS<|im_end|>\n<|im_start|>user\nU<|im_end|>\n<|im_start|>assistant\n"
         "<think>\n\n</think>\n\n"},
        {"Qwen3 thinking off without generation prompt",
         qwen3,
         userOnly,
         {false, false},
         "<|im_start|>user\nU<|im_end|>\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RenderedPrompt prompt = c.tmpl.render(c.messages, c.options);
        EXPECT_EQ(promptText(prompt), c.expected);
        // Message content, and only that, is marked as not the template's.
        std::vector<std::string> content;
        // The default system prompt belongs to the template, so it must not show up here: for the
        // user-only Qwen2.5 row the list is just "U".
        for (const auto& piece : prompt) {
            if (!piece.fromTemplate) {
                content.push_back(piece.text);
            }
        }
        std::vector<std::string> expectedContent;
        for (const auto& message : c.messages) {
            expectedContent.push_back(message.content);
        }
        // Comparing the lists also fixes the order and requires exactly one piece per message,
        // neither split nor merged with its neighbours.
        EXPECT_EQ(content, expectedContent);
    }
}

// The template itself is valid, so the error has to come from render(): for an empty conversation,
// for one holding an assistant turn and for a tool message.
TEST(ChatTemplate, RejectsConversationsItDoesNotRender) {
    const ChatTemplate t = ChatTemplate::recognise(minimalChatml);
    const std::vector<std::vector<ChatMessage>> cases = {
        {},
        {{"user", "U"}, {"assistant", "A"}},
        {{"tool", "{}"}},
    };
    for (const auto& messages : cases) {
        try {
            t.render(messages);
            ADD_FAILURE() << "rendered " << messages.size() << " messages";
        } catch (const TokenizerError& error) {
            // A different code from the one for an unknown template, so callers can tell a bad
            // conversation from a bad model folder.
            EXPECT_EQ(error.code(), TokenizerErrorCode::InvalidConversation);
        }
    }
}
