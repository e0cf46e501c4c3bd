#pragma once

#include "KRMarks/AIMarkTokenEncoder.h"

#include <KRNeural/Tokenizer.h>
#include <filesystem>

namespace kr {

// The language model's own tokenizer in the shape the AI-mark detector asks
// for: watermark scores are only meaningful over the ids the model sampled,
// and message text is encoded as plain text, never as markup.
class ModelTokenEncoder : public TokenEncoder {
public:
    explicit ModelTokenEncoder(neural::Tokenizer tokenizer) : tokenizer_(std::move(tokenizer)) {}

    // Reads the tokenizer of a model folder ("insight"); throws the runtime's
    // TokenizerError when the folder holds none that can be read.
    static ModelTokenEncoder loadFromFolder(const std::filesystem::path& folder) {
        return ModelTokenEncoder(neural::Tokenizer::loadFromFolder(folder));
    }

    std::vector<std::int32_t> encode(const QString& text) const override {
        const QByteArray utf8 = text.toUtf8();
        return tokenizer_.encode(std::string_view(utf8.constData(), utf8.size()), false);
    }

private:
    neural::Tokenizer tokenizer_;
};

} // namespace kr
