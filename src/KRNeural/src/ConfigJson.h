#pragma once

#include "KRNeural/ModelConfig.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

// Reading the config.json of a model folder, shared by every model family so
// that the same forged or unsupported values are refused the same way.
namespace kr::neural::config_json {

// The text as a JSON object; anything else is a NeuralError naming `file`.
nlohmann::json parseObject(const std::string& text, const char* file);

// A positive integer no larger than `upperBound`: the bound keeps a forged
// config from requesting absurd allocations.
int positiveInt(const nlohmann::json& config, const char* key, int upperBound);

// The "quantization" object, when present and not null, restricted to the
// bit widths and group sizes the kernels implement.
std::optional<QuantizationConfig> quantization(const nlohmann::json& config);

} // namespace kr::neural::config_json
