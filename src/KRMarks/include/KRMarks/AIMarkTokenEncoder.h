#pragma once

#include <QString>
#include <cstdint>
#include <vector>

namespace kr {

// What the detector needs of a tokenizer: text to token identifiers. For a
// meaningful watermark score it is the tokenizer of the model that generated
// the text; the runtime's tokenizer is adapted to it where the two meet.
class TokenEncoder {
public:
    virtual ~TokenEncoder() = default;
    virtual std::vector<std::int32_t> encode(const QString& text) const = 0;
};

} // namespace kr
