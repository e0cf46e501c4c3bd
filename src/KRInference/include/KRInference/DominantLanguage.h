#pragma once

#include <QString>
#include <optional>

namespace kr {

// The code of the dominant language of a text ("en", "de", "zh", "zh-Hant", ...),
// or none when the recognizer finds none. Safe on any text and from any thread.
std::optional<QString> dominantLanguageCode(const QString& text);

} // namespace kr
